/*
 * Judges a link by its form alone; nothing is looked up or opened. isSafeExternalUrl branches on
 * the scheme, and a web link on the chat address's origin gets the stricter chat rule before the
 * general web rule can accept it. A scheme without a branch of its own falls through to the
 * refusal at the end.
 */
#include "platform/plugins/api/safe_link.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrlQuery>

namespace korvane::platform {

namespace {

QString chatPrefix(const QUrl& chat)
{
    QString path = chat.path();
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    return path + QLatin1Char('/');
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port() == b.port();
}

// On the chat host only "<prefix><digits>" (a "?text=" is fine) is a chat link.
bool isChatLink(const QUrl& url, const QUrl& chat)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{6,15}/?$"));
    const QString prefix = chatPrefix(chat);
    const QString path = url.path();
    return path.startsWith(prefix) && digits.match(path.mid(prefix.size())).hasMatch() && !url.hasFragment();
}

}  // namespace

bool isLoopbackLinkHost(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    // setAddress parses only literal addresses and fails on a name, so no DNS query is made here.
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

bool isSafeExternalUrl(const QUrl& url, const QUrl& whatsAppChat)
{
    if (!url.isValid()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("http")) {
        if (url.host().isEmpty() || !url.userInfo().isEmpty()) {
            return false;
        }
        // This has to come before the general rule, which would accept any https path on the chat
        // host. A chat address that is invalid or has no host switches the chat rule off.
        if (whatsAppChat.isValid() && !whatsAppChat.host().isEmpty() && sameOrigin(url, whatsAppChat)) {
            return isChatLink(url, whatsAppChat);
        }
        return scheme == QLatin1String("https") || isLoopbackLinkHost(url.host());
    }
    if (scheme == QLatin1String("tel")) {
        static const QRegularExpression tel(QStringLiteral("^\\+?[0-9]{3,15}$"));
        return tel.match(url.path()).hasMatch() && !url.hasQuery() && !url.hasFragment();
    }
    if (scheme == QLatin1String("mailto")) {
        static const QRegularExpression mail(QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}$"));
        if (!mail.match(url.path()).hasMatch() || url.hasFragment()) {
            return false;
        }
        // A subject and a body only: no extra recipients.
        const QUrlQuery query(url);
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
