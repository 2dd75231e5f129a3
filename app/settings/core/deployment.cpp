#include "app/settings/core/deployment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>

namespace korvane::settings {

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress address;
    if (!address.setAddress(host)) return false;
    return address.isLoopback();
}

bool isAcceptedServerUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

namespace {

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

QString DeploymentSettings::installerDownloadUrl() const
{
    QUrl url = webBaseUrl;
    url.setPath(QStringLiteral("/download/korvane-setup.exe"));
    return url.toString();
}

DeploymentSettings DeploymentSettings::fromIni(const QString& iniPath, const std::optional<QString>& apiOverride)
{
    QString api;
    QString web;
    if (!iniPath.isEmpty() && QFileInfo::exists(iniPath)) {
        QSettings ini(iniPath, QSettings::IniFormat);
        api = ini.value(QStringLiteral("api_base_url")).toString().trimmed();
        web = ini.value(QStringLiteral("web_base_url")).toString().trimmed();
    }
    if (apiOverride && !apiOverride->trimmed().isEmpty()) api = apiOverride->trimmed();
    if (api.isEmpty()) api = QString::fromLatin1(kDefaultDevServerUrl);

    DeploymentSettings s;
    const QUrl apiUrl(api, QUrl::StrictMode);
    if (isAcceptedServerUrl(apiUrl)) {
        s.apiBaseUrl = apiBaseOf(apiUrl);
    } else {
        s.problem = QStringLiteral("api_base_url refused: https is required, http only for loopback hosts");
    }
    const QUrl webUrl(web, QUrl::StrictMode);
    if (!web.isEmpty() && isAcceptedServerUrl(webUrl)) {
        s.webBaseUrl = originOf(webUrl);
    } else {
        if (!web.isEmpty()) s.problem += QStringLiteral("; web_base_url refused");
        s.webBaseUrl = s.apiBaseUrl.isValid() ? originOf(s.apiBaseUrl) : QUrl();
    }
    return s;
}

DeploymentSettings DeploymentSettings::load()
{
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    std::optional<QString> override;
    if (qEnvironmentVariableIsSet("KORVANE_API_BASE_URL")) override = qEnvironmentVariable("KORVANE_API_BASE_URL");
    return fromIni(QDir(dir).filePath(QStringLiteral("deployment.ini")), override);
}

}  // namespace korvane::settings
