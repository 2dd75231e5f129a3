/*
 * Turns the ini file and the environment into the three addresses the app uses. Each value passes
 * the same stages: read from the file, replaced by a non-blank override, checked by
 * isAcceptedServerUrl, then trimmed to the form its users expect. A refused address never stops
 * loading; it is noted in `problem`, and the web and chat addresses get a fallback while the API
 * address stays empty.
 */
#include "app/settings/core/deployment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>

#include "platform/plugins/api/safe_link.h"

namespace korvane::settings {

// Works on the text alone, with no name lookup: "localhost" in any case, or a literal address such
// as 127.0.0.1. Another name that resolves to loopback is not accepted.
bool isLoopbackHost(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress address;
    if (!address.setAddress(host)) return false;
    return address.isLoopback();
}

bool isAcceptedServerUrl(const QUrl& url)
{
    // An address carrying a user name or password is refused even with https.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

namespace {

// Drops path, query, fragment and user info. A missing port is -1 and stays unset.
QUrl originOf(const QUrl& url)
{
    QUrl origin;
    origin.setScheme(url.scheme().toLower());
    origin.setHost(url.host());
    origin.setPort(url.port());
    return origin;
}

QUrl apiBaseOf(const QUrl& configured)
{
    QUrl base = originOf(configured);
    QString path = configured.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    if (!path.endsWith(QLatin1String("/api/v1"))) path += QStringLiteral("/api/v1");
    base.setPath(path);
    return base;
}

}  // namespace

// setPath replaces the whole path, which suits webBaseUrl because it holds only an origin.
QString DeploymentSettings::installerDownloadUrl() const
{
    QUrl url = webBaseUrl;
    url.setPath(QStringLiteral("/download/korvane-setup.exe"));
    return url.toString();
}

QString DeploymentSettings::accountDeletionUrl() const
{
    QUrl url = webBaseUrl;
    url.setPath(QStringLiteral("/delete-account"));
    return url.toString();
}

DeploymentSettings DeploymentSettings::fromIni(const QString& iniPath, const std::optional<QString>& apiOverride)
{
    return fromIni(iniPath, Overrides{.api = apiOverride});
}

DeploymentSettings DeploymentSettings::fromIni(const QString& iniPath, const Overrides& overrides)
{
    QString api;
    QString web;
    QString chat;
    if (!iniPath.isEmpty() && QFileInfo::exists(iniPath)) {
        QSettings ini(iniPath, QSettings::IniFormat);
        api = ini.value(QStringLiteral("api_base_url")).toString().trimmed();
        web = ini.value(QStringLiteral("web_base_url")).toString().trimmed();
        chat = ini.value(QStringLiteral("whatsapp_chat_url")).toString().trimmed();
    }
    // A blank override counts as absent, so an empty environment variable cannot erase the file's
    // value.
    const auto take = [](QString& value, const std::optional<QString>& override) {
        if (override && !override->trimmed().isEmpty()) value = override->trimmed();
    };
    take(api, overrides.api);
    take(web, overrides.web);
    take(chat, overrides.whatsAppChat);
    // Applied after the overrides, so the development address is used only when neither source
    // names one.
    if (api.isEmpty()) api = QString::fromLatin1(kDefaultDevServerUrl);

    DeploymentSettings s;
    const QUrl apiUrl(api, QUrl::StrictMode);
    if (isAcceptedServerUrl(apiUrl)) {
        s.apiBaseUrl = apiBaseOf(apiUrl);
    } else {
        s.problem = QStringLiteral("api_base_url refused: https is required, http only for loopback hosts");
    }
    const QUrl webUrl(web, QUrl::StrictMode);
    // A missing web address is normal and falls back to the API's origin silently; a refused one
    // falls back too but is reported.
    if (!web.isEmpty() && isAcceptedServerUrl(webUrl)) {
        s.webBaseUrl = originOf(webUrl);
    } else {
        if (!web.isEmpty()) s.problem += QStringLiteral("; web_base_url refused");
        s.webBaseUrl = s.apiBaseUrl.isValid() ? originOf(s.apiBaseUrl) : QUrl();
    }
    const QString defaultChat = QString::fromLatin1(platform::kDefaultWhatsAppChat);
    QUrl chatUrl(chat.isEmpty() ? defaultChat : chat, QUrl::StrictMode);
    if (!isAcceptedServerUrl(chatUrl)) {
        s.problem += QStringLiteral("; whatsapp_chat_url refused");
        chatUrl = QUrl(defaultChat);
    }
    // supportWhatsAppUri adds its own "/" and "?text=", so trailing slashes, query and fragment
    // are removed here.
    QString chatPath = chatUrl.path();
    while (chatPath.endsWith(QLatin1Char('/'))) chatPath.chop(1);
    chatUrl.setPath(chatPath);
    chatUrl.setQuery(QString());
    chatUrl.setFragment(QString());
    s.whatsAppChatUrl = chatUrl;
    return s;
}

DeploymentSettings DeploymentSettings::load()
{
    // applicationDirPath needs an application object; without one the current directory is
    // searched.
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    const auto env = [](const char* name) -> std::optional<QString> {
        if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
        return qEnvironmentVariable(name);
    };
    return fromIni(QDir(dir).filePath(QStringLiteral("deployment.ini")),
                   Overrides{.api = env("KORVANE_API_BASE_URL"),
                             .web = env("KORVANE_WEB_BASE_URL"),
                             .whatsAppChat = env("KORVANE_WHATSAPP_CHAT_URL")});
}

}  // namespace korvane::settings
