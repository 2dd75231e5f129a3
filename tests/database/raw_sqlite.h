#pragma once
// Direct sqlite3 access for tests: building fixture files and reading back what the
// database layer left in them, without going through the layer itself.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QFile>
#include <QString>
#include <QStringList>

#include <ctime>
#include <mutex>
#include <stdexcept>
#include <string>

namespace korvane::test {

// Set while the test opens its own connections, which the statement log leaves out.
inline bool& openingRawConnection()
{
    static thread_local bool flag = false;
    return flag;
}

class RawDb {
public:
    explicit RawDb(const QString& path)
    {
        openingRawConnection() = true;
        const int rc =
            sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        openingRawConnection() = false;
        if (rc != SQLITE_OK) {
            throw std::runtime_error("cannot open test database");
        }
    }
    ~RawDb() { sqlite3_close_v2(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Runs one or more statements; returns the error text, empty on success.
    QString exec(const QString& sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(err ? err : "error");
            sqlite3_free(err);
            return msg;
        }
        return {};
    }

    // Each result row as its cells joined by "|" (NULL as an empty cell).
    QStringList rows(const QString& sql)
    {
        QStringList out;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList cells;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto* text = sqlite3_column_text(stmt, c);
                cells << (text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString());
            }
            out << cells.join(u'|');
        }
        sqlite3_finalize(stmt);
        return out;
    }

    QString single(const QString& sql)
    {
        const QStringList r = rows(sql);
        return r.isEmpty() ? QString() : r.first();
    }

    qint64 userVersion() { return single(QStringLiteral("PRAGMA user_version")).toLongLong(); }

    // Column names of a table in their stored order.
    QStringList columns(const QString& table)
    {
        QStringList names;
        for (const QString& r :
             rows(QStringLiteral("SELECT name FROM pragma_table_info('%1') ORDER BY cid").arg(table))) {
            names << r;
        }
        return names;
    }

private:
    sqlite3* db_ = nullptr;
};

// Sets the process time zone (a POSIX TZ text such as "AST-3") until destroyed.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (had_) {
            qputenv("TZ", old_);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool had_;
    QByteArray old_;
};

inline QString readFixture(const QString& relative)
{
    QFile f(QStringLiteral(KORVANE_TEST_FIXTURES "/") + relative);
    if (!f.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("missing fixture");
    }
    return QString::fromUtf8(f.readAll());
}

// Every statement that any connection of the process starts, in order. Connections
// opened by RawDb are left out, so the log shows what the database layer ran.
class StatementLog {
public:
    static StatementLog& instance()
    {
        static StatementLog log;
        return log;
    }

    void clear()
    {
        std::lock_guard lock(mutex_);
        statements_.clear();
    }
    QStringList statements()
    {
        std::lock_guard lock(mutex_);
        return statements_;
    }

private:
    StatementLog() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&StatementLog::onConnection)); }

    static int onConnection(sqlite3* db, const char**, const sqlite3_api_routines*)
    {
        if (!openingRawConnection()) {
            sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &StatementLog::onTrace, nullptr);
        }
        return SQLITE_OK;
    }

    static int onTrace(unsigned, void*, void* stmt, void*)
    {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        StatementLog& log = instance();
        std::lock_guard lock(log.mutex_);
        log.statements_ << QString::fromUtf8(sql ? sql : "");
        return 0;
    }

    std::mutex mutex_;
    QStringList statements_;
};

}  // namespace korvane::test
