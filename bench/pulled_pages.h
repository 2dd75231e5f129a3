#pragma once
// Pulled member rows as the server sends them, shared by the sync benchmarks.
#include <QJsonObject>
#include <QList>
#include <QString>

namespace korvane::bench {

// The member rows first .. first + count - 1, each with its own id, number and phone.
inline QList<QJsonObject> pulledMemberRows(int first, int count)
{
    QList<QJsonObject> rows;
    rows.reserve(count);
    for (int i = first; i < first + count; ++i) {
        rows << QJsonObject{{"id", QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'))},
                            {"membership_number", QString::number(1000 + i)},
                            {"name", QStringLiteral("Member %1").arg(i)},
                            {"phone", QStringLiteral("+9639%1").arg(i, 8, 10, QLatin1Char('0'))},
                            {"gender", "f"},
                            {"joined_at", "2026-03-01T08:00:00.000Z"},
                            {"updated_at", "2026-03-01T08:00:00.000Z"}};
    }
    return rows;
}

}  // namespace korvane::bench
