/*
 * Reads the current row of a SQLite statement through the sqlite3_column calls, holding nothing
 * but the statement pointer. The optional getters test for NULL first and then hand over to the
 * plain ones. Instants go through utf8 to the parser that RawRows uses too, so both ways of
 * reading accept the same forms.
 */
#include "app/database/row_reader.h"

#include "app/database/db_error.h"
#include "app/database/raw_rows.h"

#include <sqlite3.h>
#include <QAnyStringView>

namespace korvane::db {

int RowReader::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

QString RowReader::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(stmt_, i));
}

// The match is case-sensitive, and of two columns with the same label the first wins.
int RowReader::columnIndex(QStringView label) const
{
    const int n = columnCount();
    // Compared as they are: a row's fields are found by name once per statement, and a
    // string made of each column name for each field weighed on every check-in.
    for (int i = 0; i < n; ++i) {
        if (QAnyStringView::equal(QUtf8StringView(sqlite3_column_name(stmt_, i)), label)) {
            return i;
        }
    }
    return -1;
}

bool RowReader::isNull(int i) const
{
    return sqlite3_column_type(stmt_, i) == SQLITE_NULL;
}

bool RowReader::isText(int i) const
{
    return sqlite3_column_type(stmt_, i) == SQLITE_TEXT;
}

qint64 RowReader::integer(int i) const
{
    return sqlite3_column_int64(stmt_, i);
}

double RowReader::real(int i) const
{
    return sqlite3_column_double(stmt_, i);
}

QByteArrayView RowReader::utf8(int i) const
{
    // The text call must come first: it may convert the cell, and the byte count then refers to
    // the converted text.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return bytes ? QByteArrayView(bytes, sqlite3_column_bytes(stmt_, i)) : QByteArrayView();
}

QString RowReader::text(int i) const
{
    // The file's encoding is UTF-8: read the bytes as stored, with no conversion inside SQLite.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(stmt_, i)) : QString();
}

std::optional<QString> RowReader::optionalText(int i) const
{
    if (isNull(i)) {
        return std::nullopt;
    }
    return text(i);
}

QByteArray RowReader::blob(int i) const
{
    // SQLite gives a null pointer for NULL and for a zero-length blob, so both come back as an
    // empty array.
    const void* data = sqlite3_column_blob(stmt_, i);
    const int bytes = sqlite3_column_bytes(stmt_, i);
    return data ? QByteArray(static_cast<const char*>(data), bytes) : QByteArray();
}

DateTime RowReader::instant(int i) const
{
    // Tested before utf8 is called, since SQLite leaves a cell's type undefined once the cell has
    // been converted.
    if (isNull(i)) {
        throw DbError(DbError::Kind::NullValue,
                      QStringLiteral("Null value in the NOT NULL column %1").arg(columnName(i)), columnName(i));
    }
    return instantFromUtf8(utf8(i));
}

std::optional<DateTime> RowReader::optionalInstant(int i) const
{
    if (isNull(i)) {
        return std::nullopt;
    }
    return instant(i);
}

SqlValue RowReader::value(int i) const
{
    // This is the type of the stored cell, not the declared type of its column, so one column can
    // give different kinds of value from row to row.
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(stmt_, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt_, i);
    case SQLITE_TEXT:
        return text(i);
    case SQLITE_BLOB:
        return blob(i);
    default:
        return SqlValue{};
    }
}

}  // namespace korvane::db
