#pragma once
// A large gym's data written straight into a database file that already has the
// app's schema: members, their subscriptions (an ended one and a current one, some
// frozen), a payment for each subscription, and a year of check-ins.
#include <QString>
#include <QtGlobal>

#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace korvane::bench {

constexpr qint64 kSecond = 1'000'000;
constexpr qint64 kDay = 86'400 * kSecond;
// 2025-03-10 09:00:00 UTC, a Monday morning at the desk: "now" for the generated data.
constexpr qint64 kDeskNow = 1'741'597'200'000'000LL;

struct LargeDataSize {
    int members = 50'000;
    int checkins = 1'000'000;  // spread over the members at random
    qint64 now = kDeskNow;     // the data's "now", in microseconds since the epoch
};

// The generated member `i`'s id (its card code); its subscriptions are id + "-s1"
// (ended) and id + "-s2" (current).
std::string memberId(int i);
// An instant in the database's text form.
std::string instantText(qint64 micros);

// Bare SQLite for the generators: each aborts with a message on any failure.
void must(int rc, const char* what, sqlite3* db);
sqlite3_stmt* prepare(sqlite3* db, const char* sql);
void bindText(sqlite3_stmt* s, int i, const std::string& t);
void step(sqlite3* db, sqlite3_stmt* s, const char* what);

// Fills `file` through one bare connection, performed by user 1. Aborts with a message
// on any SQLite failure: a half-built file is of no use to a benchmark.
void writeLargeData(const QString& file, const LargeDataSize& size);

}  // namespace korvane::bench
