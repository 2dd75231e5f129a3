/*
 * Turns values into compact JSON text and checks column maps before they are written. The JSON
 * functions build on each other: the ordered forms assemble an object by hand from single values
 * rendered one at a time. The integrity check gathers all failures of a map into one text, and an
 * empty text is the signal that the map passes.
 */
#include "app/database/tables.h"

namespace korvane::db {

// QJsonDocument takes only an object or array as its root, hence the wrapping. The number 5
// becomes [5], three bytes, and mid(1, 1) leaves 5.
QString compactJsonText(const QJsonValue& value)
{
    // A lone value is written as the only element of an array, brackets cut off.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// Keeps the order of the list, where QJsonObject would sort the keys. Keys are quoted and escaped
// here, but values are inserted verbatim and must already be JSON text: a with 1 and b with [2]
// give {"a":1,"b":[2]}. An empty list gives {}.
QString orderedJsonText(const OrderedJsonTexts& object)
{
    QString out = QStringLiteral("{");
    for (qsizetype i = 0; i < object.size(); ++i) {
        if (i > 0) {
            out += QLatin1Char(',');
        }
        out += compactJsonText(QJsonValue(object[i].first)) + QLatin1Char(':') + object[i].second;
    }
    return out + QLatin1Char('}');
}

QString orderedJsonText(const OrderedJson& object)
{
    OrderedJsonTexts texts;
    texts.reserve(object.size());
    for (const auto& [key, value] : object) {
        texts.append({key, compactJsonText(value)});
    }
    return orderedJsonText(texts);
}

const ColumnDef* TableObject::column(QStringView fieldName) const
{
    for (const ColumnDef& c : def().columns) {
        if (QLatin1StringView(c.field) == fieldName) {
            return &c;
        }
    }
    return nullptr;
}

void TableObject::checkColumns(const ColumnMap& map, bool isInserting, const QString& valueSetText) const
{
    const QString failures = integrityFailures(map, isInserting);
    if (!failures.isEmpty()) {
        refuse(valueSetText, failures);
    }
}

void TableObject::refuse(const QString& valueSetText, const QString& failures)
{
    throw DbError(DbError::Kind::InvalidData, QStringLiteral("Sorry, ") + valueSetText
                                                  + QStringLiteral(" cannot be used for that because: \n") + failures);
}

QString TableObject::integrityFailures(const ColumnMap& map, bool isInserting) const
{
    static const QString notNullable = QStringLiteral(
        "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.");
    static const QString missing = QStringLiteral("This value was required, but isn't present");
    const TableDef& t = def();
    QStringList lines;
    // Column maps are in column order, so one walk over both finds every present column.
    qsizetype next = 0;
    for (const ColumnDef& c : t.columns) {
        const SqlValue* value = nullptr;
        // A column that is not found leaves next where it was. With columns a, b, c and a map of
        // a, c, the search for b fails from index 1 and c is then found at that same index. An
        // entry out of column order would be passed over and count as absent.
        for (qsizetype j = next; j < map.size(); ++j) {
            if (QLatin1StringView(c.name) == map[j].first) {
                value = &map[j].second;
                next = j + 1;
                break;
            }
        }
        if (c.kind == ColumnKind::Enum) {
            continue;
        }
        // A present NULL is refused for inserts and updates alike, while an absent column matters
        // only when inserting.
        if (value) {
            if (!c.nullable && isNull(*value)) {
                lines << QStringLiteral("• ") + c.fieldName() + QStringLiteral(": ") + notNullable + QLatin1Char('\n');
            }
        } else if (isInserting && t.requiredOnInsert(c)) {
            lines << QStringLiteral("• ") + c.fieldName() + QStringLiteral(": ") + missing + QLatin1Char('\n');
        }
    }
    return lines.join(QString());
}

}  // namespace korvane::db
