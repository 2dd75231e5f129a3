/*
 * Decides whether a link may leave the app by its scheme: https, tel and mailto each have their
 * own conditions, and other schemes are refused.
 */
#include "platform/plugins/url_launcher/safe_url.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace korvane::platform {

bool isSafeExternalUrl(const QUrl& url)
{
    if (!url.isValid()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        // Text before an "@" can pass for the host while the link goes elsewhere, so user info is
        // refused.
        if (url.host().isEmpty() || !url.userInfo().isEmpty()) {
            return false;
        }
        const QString host = url.host().toLower();
        if (host == QLatin1String("wa.me")) {
            // "/123456" passes with six digits; "/12345" and "/123456/x" do not.
            static const QRegularExpression chat(QStringLiteral("^/[0-9]{6,15}/?$"));
            return chat.match(url.path()).hasMatch();
        }
        return true;
    }
    if (scheme == QLatin1String("tel")) {
        static const QRegularExpression tel(QStringLiteral("^\\+?[0-9]{3,15}$"));
        return tel.match(url.path()).hasMatch() && !url.hasQuery() && !url.hasFragment();
    }
    if (scheme == QLatin1String("mailto")) {
        static const QRegularExpression mail(QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}$"));
        if (!mail.match(url.path()).hasMatch()) {
            return false;
        }
        // A subject and a body only: no extra recipients.
        const QUrlQuery query(url);
        // Names must match exactly, so "cc" is refused; a link without a query passes.
        for (const auto& item : query.queryItems()) {
            if (item.first != QLatin1String("subject") && item.first != QLatin1String("body")) {
                return false;
            }
        }
        return true;
    }
    return false;
}

}  // namespace korvane::platform
