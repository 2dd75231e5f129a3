#pragma once
// The one failure type of the local database layer.
#include <QString>
#include <exception>

namespace korvane::db {

class DbError : public std::exception {
public:
    enum class Kind {
        InvalidData,      // a value set refused by the integrity check
        InvalidArgument,  // an unknown enum name, a bad offset, an unknown migration
        NullValue,        // a NOT NULL column read as NULL
        Format,           // a stored text that cannot be parsed
        State,            // a refused downgrade, a closed database
        Sqlite,           // the database engine refused a statement
        Open,             // the database could not be prepared or opened
    };

    DbError(Kind kind, QString message, QString argument = {}, int sqliteCode = 0)
        : kind_(kind), message_(std::move(message)), argument_(std::move(argument)), sqliteCode_(sqliteCode),
          utf8_(message_.toUtf8())
    {
    }

    Kind kind() const { return kind_; }
    const QString& message() const { return message_; }
    // For InvalidArgument: the offending value (the stored text, the version).
    const QString& argument() const { return argument_; }
    int sqliteCode() const { return sqliteCode_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    Kind kind_;
    QString message_;
    QString argument_;
    int sqliteCode_;
    QByteArray utf8_;
};

// A database file this desk cannot work with, and why. Once the start-up check has found
// one, every later statement of the same database object fails with it, so nothing is
// written into the file.
class DbUnusable : public DbError {
public:
    enum class Reason {
        newerVersion,   // written by a newer version of the app
        notDatabase,    // not a database file at all
        damaged,        // some of its pages do not read back whole
        noWriteAccess,  // the file, or the folder that holds it, cannot be written
        cannotOpen,     // anything else that keeps it from opening (a folder in its place, no read access)
    };

    DbUnusable(Reason reason, const DbError& cause, QString path)
        : DbError(cause.kind(), cause.message(), cause.argument(), cause.sqliteCode()), reason_(reason),
          path_(std::move(path))
    {
    }

    Reason reason() const { return reason_; }
    // The database file, empty when its place is not known.
    const QString& path() const { return path_; }

private:
    Reason reason_;
    QString path_;
};

}  // namespace korvane::db
