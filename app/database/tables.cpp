#include "app/database/tables.h"

namespace korvane::db {

QString orderedJsonText(const OrderedJson& object)
{
    // QJsonObject sorts its keys, so the object is written by hand, each value compactly.
    QString out = QStringLiteral("{");
    bool first = true;
    for (const auto& [key, value] : object) {
        if (!first) {
            out += QLatin1Char(',');
        }
        first = false;
        const QByteArray k = QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact);
        const QByteArray v = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        out += QString::fromUtf8(k.mid(1, k.size() - 2)) + QLatin1Char(':') + QString::fromUtf8(v.mid(1, v.size() - 2));
    }
    return out + QLatin1Char('}');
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
    throw DbError(DbError::Kind::InvalidData,
                  QStringLiteral("Sorry, ") + valueSetText + QStringLiteral(" cannot be used for that because: \n") + failures);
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
