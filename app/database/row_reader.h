#pragma once
// Reading the current row of a running statement in place, on the database worker:
// cells decode straight into the caller's values, with no intermediate row object.
// A reader is valid only inside the callback that receives it.
#include "app/database/date_time.h"
#include "app/database/sql_value.h"

#include <QByteArrayView>

#include <optional>
#include <vector>

struct sqlite3_stmt;

namespace korvane::db {

class RowReader {
public:
    explicit RowReader(sqlite3_stmt* stmt) : stmt_(stmt) {}

    int columnCount() const;
    QString columnName(int i) const;
    // The index of the column labelled `label`, or -1.
    int columnIndex(QStringView label) const;

    bool isNull(int i) const;
    bool isText(int i) const;
    // INTEGER as it is; REAL and TEXT converted as SQLite converts them; NULL is 0.
    qint64 integer(int i) const;
    double real(int i) const;
    // The cell's UTF-8 bytes as SQLite holds them, valid until the next step; for NULL a
    // view without data (an empty text has data of size 0).
    QByteArrayView utf8(int i) const;
    // The cell's text (numbers written out as SQLite does); NULL is the empty text.
    QString text(int i) const;
    std::optional<QString> optionalText(int i) const;
    QByteArray blob(int i) const;
    // An instant in either stored form. Throws DbError for NULL or a text that does not parse.
    DateTime instant(int i) const;
    std::optional<DateTime> optionalInstant(int i) const;
    // The cell as a value of its own storage class, as ResultRow holds it.
    SqlValue value(int i) const;
    // For column indexes out of range (a label the statement does not have): NULL.
    SqlValue valueOrNull(int i) const { return i >= 0 && i < columnCount() ? value(i) : SqlValue{}; }

private:
    sqlite3_stmt* stmt_;
};

}  // namespace korvane::db
