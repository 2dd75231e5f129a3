#include "app/database/instant_order.h"

namespace korvane::db {

namespace {

// "YYYY-MM-DDTHH:MM:SS.fffZ" is 24 characters; its 6-digit form is 27.
QString widenedInstantSql(const QString& column)
{
    return QStringLiteral(
               "(CASE WHEN length(%1) = 24 AND substr(%1, 24, 1) = 'Z' THEN substr(%1, 1, 23) || '000Z' "
               "ELSE %1 END)")
        .arg(column);
}

}  // namespace

QString instantAtOrAfterSql(const QString& column, int firstParam)
{
    return QStringLiteral("(%1 >= ?%2 AND %3 >= ?%4)")
        .arg(column)
        .arg(firstParam)
        .arg(widenedInstantSql(column))
        .arg(firstParam + 1);
}

QList<SqlValue> instantAtOrAfterArgs(const DateTime& bound)
{
    const QString text = bound.toUtc().toSqlText();
    // The millisecond's own text without its zone letter sorts before every stored form
    // of that millisecond and after every earlier one.
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    const QString millisecond = text.left(dot + 4);
    const QString micros = text.mid(dot + 4, text.size() - dot - 5);
    const QString widened = millisecond + (micros.isEmpty() ? QStringLiteral("000") : micros) + QLatin1Char('Z');
    return {SqlValue(millisecond), SqlValue(widened)};
}

}  // namespace korvane::db
