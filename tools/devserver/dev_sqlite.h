/*
 * Wraps a SQLite prepared statement in an object that owns it, and writes instants as the text the
 * store keeps. A statement is prepared by the constructor, filled through the bind calls
 * (parameters count from 1), advanced with step and read by column (columns count from 0). Failing
 * to prepare or to step throws std::runtime_error with SQLite's message, so a caller's transaction
 * can roll back.
 */
#pragma once
// SQLite statements and times as the development server stores them.
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <string>

namespace korvane::devserver {

// One prepared statement; every value is bound, never spliced into the text.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) : m_db(db)
    {
        // On failure SQLite leaves m_stmt null, so throwing here, which skips the destructor,
        // leaks nothing.
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("sql: ") + sqlite3_errmsg(db));
    }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt& bind(int i, const std::string& v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary may be bound and be gone
        // before step().
        sqlite3_bind_text(m_stmt, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& bind(int i, long long v)
    {
        sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    Stmt& bindNull(int i)
    {
        sqlite3_bind_null(m_stmt, i);
        return *this;
    }
    Stmt& bindOpt(int i, const std::string& v) { return v.empty() ? bindNull(i) : bind(i, v); }
    Stmt& bindBlob(int i, const std::string& bytes)
    {
        sqlite3_bind_blob(m_stmt, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    std::string blob(int c) const
    {
        // SQLite gives a null pointer for NULL and for an empty blob; both come back as an empty
        // string.
        const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, c));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, c))) : std::string();
    }
    // True while a row is there to read; false once the statement has finished, which is the
    // normal end of a write.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("sql: ") + sqlite3_errmsg(m_db));
    }
    std::string text(int c) const
    {
        // NULL reads as an empty string; use isNull or textOrNull where the two must differ.
        const auto* p = sqlite3_column_text(m_stmt, c);
        return p ? reinterpret_cast<const char*>(p) : std::string();
    }
    bool isNull(int c) const { return sqlite3_column_type(m_stmt, c) == SQLITE_NULL; }
    long long integer(int c) const { return sqlite3_column_int64(m_stmt, c); }
    nlohmann::json textOrNull(int c) const { return isNull(c) ? nlohmann::json(nullptr) : nlohmann::json(text(c)); }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// An instant as ISO-8601 UTC text with milliseconds ("2026-12-16T10:24:09.123Z").
inline std::string isoAt(std::chrono::system_clock::time_point at)
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(at.time_since_epoch()).count() % 1000;
    const std::time_t t = system_clock::to_time_t(at);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    char out[48];
    // The padding keeps three digits, so 7 ms is written ".007".
    std::snprintf(out, sizeof out, "%s.%03lldZ", buf, static_cast<long long>(ms));
    return out;
}

inline std::string nowIso()
{
    return isoAt(std::chrono::system_clock::now());
}

}  // namespace korvane::devserver
