#pragma once
// The account pages' requests and links: the deletion note, the export link of all the
// gym's data, the offline rule of the export, and the support channels' addresses.
#include "app/frame/provider.h"
#include "app/server/api_client.h"
#include "app/server/models.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace korvane::settings {

// The note as sent: trimmed, none when nothing is left.
std::optional<QString> deletionNoteOf(const QString& typed);

// The export file's address in an answer of POST "/gym/export-link": none when its data
// holds no "url" text or the text is no address; a "data" that is not an object is a
// format error.
std::optional<QUrl> exportLinkOf(const QJsonObject& answer);
// POST "/gym/export-link" with {"dataset": "all", "format": "xlsx"}.
QCoro::Task<std::optional<QUrl>> requestExportLink(server::ApiClient& api);

// Offline, as the sync bar tells it: no connection, or the last pass failed for want of
// one.
bool exportOffline(frame::ProviderContainer& c);

// WhatsApp's click-to-chat address, "/", and the number's digits alone.
QUrl whatsAppChatUri(const QUrl& chatBase, const QString& number);
QUrl telUri(const QString& number);
QUrl mailtoUri(const QString& address);

// One row of the contact page.
struct ContactChannel {
    QString key{};   // whatsapp, phone, email
    QString icon{};  // from the app's icon family
    QString value{};
    QUrl link{};
};
// The rows in their order, each only when its value is there and not empty.
QList<ContactChannel> contactChannelsOf(const server::SupportInfo& support, const QUrl& chatBase);

}  // namespace korvane::settings
