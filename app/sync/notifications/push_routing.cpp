/*
 * Turns the link of an opened message into one of the app's own locations. routeForLink parses the
 * link, looks its path up in a table with one target for owners and one for others, then tries it
 * as a member's page, with isLinkRecordId vetting the id.
 */
#include "app/sync/notifications/push_routing.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace korvane::sync {

bool isLinkRecordId(const QString& id)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9-]{1,64}$"));
    return plain.match(id).hasMatch();
}

QString routeForLink(const std::optional<QString>& link, bool owner)
{
    const QString checkin = QStringLiteral("/checkin");
    if (!link) {
        return checkin;
    }
    const QUrl url(link->trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !url.scheme().isEmpty() || !url.authority().isEmpty()) {
        return checkin;
    }
    // Joining the non-empty segments gives one spelling per path: "/reports//expiring/" becomes
    // "/reports/expiring", which leads an owner to "/accounts/expiring" and others to "/members".
    const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString path = QLatin1Char('/') + segments.join(QLatin1Char('/'));

    struct Row {
        const char* path;
        const char* owner;
        const char* others;
    };
    static constexpr Row rows[] = {
        {"/reports/expiring", "/accounts/expiring", "/members"},
        {"/reports", "/accounts", "/checkin"},
        {"/settings/whatsapp", "/settings/whatsapp", "/checkin"},
        {"/settings/devices", "/settings", "/checkin"},
        {"/members", "/members", "/members"},
        {"/sync", "/checkin", "/checkin"},
    };
    for (const Row& row : rows) {
        if (path == QLatin1String(row.path)) {
            return QString::fromLatin1(owner ? row.owner : row.others);
        }
    }
    // "new" would pass isLinkRecordId, so it is excluded by name and "/members/new" falls through
    // to check-in.
    if (segments.size() == 2 && segments[0] == QLatin1String("members") && segments[1] != QLatin1String("new")
        && isLinkRecordId(segments[1])) {
        return QStringLiteral("/members/") + segments[1];
    }
    return checkin;
}

}  // namespace korvane::sync
