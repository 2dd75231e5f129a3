#pragma once
// Deployment settings: "deployment.ini" beside the program. api_base_url,
// web_base_url and whatsapp_chat_url may be overridden by KORVANE_API_BASE_URL,
// KORVANE_WEB_BASE_URL and KORVANE_WHATSAPP_CHAT_URL. Addresses must be https; plain
// http is accepted only for loopback hosts (the development server).
#include <QString>
#include <QUrl>
#include <optional>

namespace korvane::settings {

bool isLoopbackHost(const QString& host);
// https anywhere, http only to a loopback host; nothing else.
bool isAcceptedServerUrl(const QUrl& url);

struct DeploymentSettings {
    // Origin of the gym's server with the path "/api/v1".
    QUrl apiBaseUrl;
    // Origin of the product's web host (download addresses).
    QUrl webBaseUrl;
    // WhatsApp's click-to-chat address; a chat link is this address, "/" and digits.
    QUrl whatsAppChatUrl;
    // Why a configured address was refused, empty when all is well.
    QString problem;

    QString installerDownloadUrl() const;
    // The account-deletion page on the web host.
    QString accountDeletionUrl() const;

    // Values from the environment that win over the file.
    struct Overrides {
        std::optional<QString> api{};
        std::optional<QString> web{};
        std::optional<QString> whatsAppChat{};
    };
    // From an ini file (may be absent) and an optional override of api_base_url.
    static DeploymentSettings fromIni(const QString& iniPath, const std::optional<QString>& apiOverride);
    static DeploymentSettings fromIni(const QString& iniPath, const Overrides& overrides);
    // deployment.ini beside the running program, and the environment.
    static DeploymentSettings load();
};

// The development server's address when nothing else is configured.
inline constexpr const char* kDefaultDevServerUrl = "http://127.0.0.1:8787";

}  // namespace korvane::settings
