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

}  // namespace korvane::db
