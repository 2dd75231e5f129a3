#pragma once
// Bounding a stored instant column in time order.
#include "app/database/date_time.h"
#include "app/database/sql_value.h"

#include <QList>
#include <QString>

namespace korvane::db {

// Stored UTC instants carry 3 fraction digits, or 6 when the sub-millisecond part is not
// zero, so as text "….000Z" sorts after "….000500Z" though it is earlier. A query that
// bounds an instant column uses this condition instead of a plain ">=": the column's text
// is widened to 6 digits before it is compared, and a plain text bound (the bound's
// millisecond, which every stored form of that millisecond sorts after) keeps the column's
// index usable. The condition takes the numbered parameters `firstParam` and
// `firstParam + 1`, given in that order by instantAtOrAfterArgs.
QString instantAtOrAfterSql(const QString& column, int firstParam);
QList<SqlValue> instantAtOrAfterArgs(const DateTime& bound);

}  // namespace korvane::db
