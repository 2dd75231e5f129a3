/*
 * Turns the support details, the typed deletion note and the export answer into what the account
 * pages send or open. requestExportLink posts a fixed body and gives the answer to exportLinkOf;
 * contactChannelsOf builds its rows with the three link helpers. Blank text gives no value or no
 * row, while an exception from the request passes through to the caller.
 */
#include "app/settings/data/account_actions.h"

#include "app/frame/gym_context.h"
#include "app/sync/core/sync_state.h"
#include "app/sync/engine/sync_bindings.h"

namespace korvane::settings {

std::optional<QString> deletionNoteOf(const QString& typed)
{
    const QString note = typed.trimmed();
    if (note.isEmpty()) return std::nullopt;
    return note;
}

std::optional<QUrl> exportLinkOf(const QJsonObject& answer)
{
    const QJsonValue url = server::unwrapData(answer).value(QStringLiteral("url"));
    // A missing key is turned away here too, since value() then gives an undefined value, which is
    // no string.
    if (!url.isString() || url.toString().trimmed().isEmpty()) return std::nullopt;
    const QUrl address(url.toString().trimmed(), QUrl::StrictMode);
    // A relative text such as "files/a.xlsx" is a valid QUrl, so the scheme needs its own test.
    if (!address.isValid() || address.scheme().isEmpty()) return std::nullopt;
    return address;
}

QCoro::Task<std::optional<QUrl>> requestExportLink(server::ApiClient& api)
{
    QJsonObject body;
    body.insert(QStringLiteral("dataset"), QStringLiteral("all"));
    body.insert(QStringLiteral("format"), QStringLiteral("xlsx"));
    const QJsonObject answer = co_await api.apiRequest("POST", QStringLiteral("/gym/export-link"), body);
    co_return exportLinkOf(answer);
}

bool exportOffline(frame::ProviderContainer& c)
{
    return c.read(sync::offlineProvider).value();
}

QUrl whatsAppChatUri(const QUrl& chatBase, const QString& number)
{
    QString digits;
    // Everything but digits is dropped, a leading "+" included: "+49 (30) 12" gives "493012".
    for (const QChar ch : frame::toWesternDigits(number)) {
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) digits += ch;
    }
    return QUrl(chatBase.toString() + QLatin1Char('/') + digits, QUrl::StrictMode);
}

QUrl telUri(const QString& number)
{
    // Set from parts instead of parsed, so the trimmed number goes in as the path: " 0123 " gives
    // "tel:0123".
    QUrl u;
    u.setScheme(QStringLiteral("tel"));
    u.setPath(number.trimmed());
    return u;
}

QUrl mailtoUri(const QString& address)
{
    QUrl u;
    u.setScheme(QStringLiteral("mailto"));
    u.setPath(address.trimmed());
    return u;
}

QList<ContactChannel> contactChannelsOf(const server::SupportInfo& support, const QUrl& chatBase)
{
    const auto present = [](const std::optional<QString>& v) { return v && !v->trimmed().isEmpty(); };
    QList<ContactChannel> out;
    if (present(support.whatsapp)) {
        // The row keeps the value as it came, untrimmed; only the link is cleaned.
        out.append({QStringLiteral("whatsapp"), QStringLiteral("whatsapp"), *support.whatsapp,
                    whatsAppChatUri(chatBase, *support.whatsapp)});
    }
    if (present(support.phone)) {
        out.append({QStringLiteral("phone"), QStringLiteral("phone"), *support.phone, telUri(*support.phone)});
    }
    if (present(support.email)) {
        out.append({QStringLiteral("email"), QStringLiteral("send"), *support.email, mailtoUri(*support.email)});
    }
    return out;
}

}  // namespace korvane::settings
