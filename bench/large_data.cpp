/*
 * Fills an existing schema with generated rows through plain SQLite calls. writeLargeData opens
 * the file, prepares one insert per table and runs everything in a single transaction, using the
 * small helpers for binding, stepping and error checks. Members come first, each with two
 * subscriptions and their payments, and check-ins follow, pointing at members and subscriptions
 * already written. All times are counted back or forward from the given "now", and all random
 * choices come from one generator.
 */
#include "bench/large_data.h"

#include "app/database/date_time.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <random>

namespace korvane::bench {

// Prints the connection's own message, which describes its latest call, so it must be called
// before anything else uses `db`.
void must(int rc, const char* what, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::abort();
    }
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* s = nullptr;
    must(sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr), sql, db);
    return s;
}

// SQLITE_TRANSIENT makes SQLite copy the text, so callers may pass temporaries such as the result
// of instantText.
void bindText(sqlite3_stmt* s, int i, const std::string& t)
{
    sqlite3_bind_text(s, i, t.c_str(), int(t.size()), SQLITE_TRANSIENT);
}

// The reset keeps the old bindings, so a caller has to bind every parameter again for each row or
// the last row's value is stored.
void step(sqlite3* db, sqlite3_stmt* s, const char* what)
{
    must(sqlite3_step(s), what, db);
    sqlite3_reset(s);
}

namespace {

const char* const kFirst[] = {"Ahmad", "Sara", "Omar", "Lina", "Khaled", "Huda", "Rami", "Noor", "Yousef", "Maya",
                              "أحمد",  "سارة", "عمر",  "لينا", "خالد",   "هدى",  "رامي", "نور",  "يوسف",   "مايا"};
const char* const kLast[] = {"Haddad",  "Khoury", "Nasser", "Saleh", "Hamdan",
                             "Darwish", "حداد",   "خوري",   "ناصر",  "صالح"};

}  // namespace

std::string memberId(int i)
{
    // The id takes 36 characters and the final zero, which fits in 40.
    char buf[40];
    std::snprintf(buf, sizeof buf, "00000000-0000-4000-8000-%012d", i);
    return buf;
}

std::string instantText(qint64 micros)
{
    return db::DateTime::fromMicrosUtc(micros).toSqlText().toStdString();
}

// One bare connection with one transaction: far faster than going row by row through
// the layer, and the layer reads the same texts it would have written.
void writeLargeData(const QString& file, const LargeDataSize& size)
{
    sqlite3* db = nullptr;
    must(sqlite3_open(file.toUtf8().constData(), &db), "open", db);
    must(sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr), "begin", db);
    sqlite3_stmt* m = prepare(db,
                              "INSERT INTO members (id, membership_number, name, phone, gender, joined_at, created_at, "
                              "updated_at, synced_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    sqlite3_stmt* s =
        prepare(db,
                "INSERT INTO subscriptions (id, member_id, plan_id, price_paid, list_price, currency, "
                "starts_at, ends_at, status, performed_by) VALUES (?, ?, 1, 100000, 100000, 'SYP', ?, ?, ?, 1)");
    sqlite3_stmt* p =
        prepare(db,
                "INSERT INTO payments (id, member_id, subscription_id, amount, method, currency, paid_at, "
                "performed_by, created_at, synced_at) VALUES (?, ?, ?, 100000, 'cash', 'SYP', ?, 1, ?, ?)");
    sqlite3_stmt* f = prepare(db,
                              "INSERT INTO subscription_freezes (id, subscription_id, frozen_at, performed_by) "
                              "VALUES (?, ?, ?, 1)");
    sqlite3_stmt* c = prepare(db,
                              "INSERT INTO checkins (id, member_id, subscription_id, checked_in_at, method, result, "
                              "performed_by, created_at) VALUES (?, ?, ?, ?, 'qr', ?, 1, ?)");
    // The fixed seed makes runs of the same program with the same counts draw the same values. An
    // added or removed draw shifts all later ones.
    std::mt19937_64 rng(42);
    const std::string joined = instantText(size.now - 400 * kDay);
    for (int i = 0; i < size.members; ++i) {
        const std::string id = memberId(i);
        // 20 and 10 are the lengths of the name tables and must follow them. The index at the end
        // keeps every name distinct.
        const std::string name = std::string(kFirst[rng() % 20]) + " " + kLast[rng() % 10] + " " + std::to_string(i);
        char phone[24];
        std::snprintf(phone, sizeof phone, "+9639%08d", int(rng() % 100'000'000));
        bindText(m, 1, id);
        bindText(m, 2, std::to_string(i + 1));
        bindText(m, 3, name);
        bindText(m, 4, phone);
        bindText(m, 5, (i % 3 == 2) ? "f" : "m");
        bindText(m, 6, joined);
        bindText(m, 7, joined);
        bindText(m, 8, joined);
        bindText(m, 9, joined);
        step(db, m, "member");
        // An older subscription that ended, and a current one: most running, some ended.
        const qint64 currentEnd = size.now + (qint64(rng() % 40) - 8) * kDay + qint64(rng() % 86400) * kSecond;
        // The end drawn above lies between 8 days before "now" and just under 32 days after it.
        // Draws 0 to 7 of the 40 fall in the past, so about one current subscription in five has
        // ended.
        const qint64 currentStart = currentEnd - 30 * kDay;
        const qint64 ends[2] = {currentStart, currentEnd};
        // The older subscription ends at the instant the current one starts, with no gap or
        // overlap.
        const qint64 starts[2] = {currentStart - 30 * kDay, currentStart};
        for (int k = 0; k < 2; ++k) {
            const std::string sid = id + (k ? "-s2" : "-s1");
            bindText(s, 1, sid);
            bindText(s, 2, id);
            bindText(s, 3, instantText(starts[k]));
            bindText(s, 4, instantText(ends[k]));
            bindText(s, 5, ends[k] > size.now ? "active" : "expired");
            step(db, s, "subscription");
            // Paid in full at the sale, and already on the server.
            const std::string paid = instantText(starts[k]);
            bindText(p, 1, sid + "-p");
            bindText(p, 2, id);
            bindText(p, 3, sid);
            bindText(p, 4, paid);
            bindText(p, 5, paid);
            bindText(p, 6, paid);
            step(db, p, "payment");
        }
        // Picks members 7, 107, 207 and so on, one in a hundred, and freezes their current
        // subscription.
        if (i % 100 == 7) {
            bindText(f, 1, id + "-f");
            bindText(f, 2, id + "-s2");
            bindText(f, 3, instantText(size.now - 2 * kDay));
            step(db, f, "freeze");
        }
    }
    for (int i = 0; i < size.checkins; ++i) {
        // Needs at least one member, as the remainder by zero is undefined.
        const int member = int(rng() % size.members);
        // The hour taken off the range keeps the newest check-in more than an hour before "now".
        const qint64 at = size.now - 365 * kDay + qint64(rng() % (365 * 86400 - 3600)) * kSecond;
        const std::string id = "c-" + std::to_string(i);
        const std::string when = instantText(at);
        bindText(c, 1, id);
        bindText(c, 2, memberId(member));
        bindText(c, 3, memberId(member) + "-s2");
        bindText(c, 4, when);
        // One draw in ten is 0, so about a tenth of the check-ins are refused as expired.
        bindText(c, 5, (rng() % 10) ? "allowed" : "expired");
        bindText(c, 6, when);
        step(db, c, "checkin");
    }
    // sqlite3_close refuses to close a connection that still has unfinalized statements.
    for (sqlite3_stmt* st : {m, s, p, f, c}) {
        sqlite3_finalize(st);
    }
    // ANALYZE runs once the rows are in, so the query planner gets statistics that reflect the
    // full tables.
    must(sqlite3_exec(db, "COMMIT; ANALYZE", nullptr, nullptr, nullptr), "commit", db);
    sqlite3_close(db);
}

}  // namespace korvane::bench
