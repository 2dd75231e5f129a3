/*
 * Splits the compiled-in version text into version and build number and joins them with the
 * platform name and host name in one plain value.
 */
#include "app/frame/device_info.h"

#include <QSysInfo>

#ifndef KORVANE_VERSION_TEXT
#define KORVANE_VERSION_TEXT "0.0.0"
#endif

namespace korvane::frame {

QString AppDeviceInfo::programVersionText()
{
    return QStringLiteral(KORVANE_VERSION_TEXT);
}

AppDeviceInfo AppDeviceInfo::fromVersionText(const QString& versionText, const QString& deviceName)
{
    AppDeviceInfo info;
    // The first "+" splits, so "2.1+3+4" gives version "2.1" and build number "3+4".
    const qsizetype plus = versionText.indexOf(QLatin1Char('+'));
    info.appVersion = plus < 0 ? versionText : versionText.left(plus);
    info.buildNumber = plus < 0 ? QString() : versionText.mid(plus + 1);
    info.platform = QStringLiteral("windows");
    info.deviceName = deviceName;
    return info;
}

QCoro::Task<AppDeviceInfo> AppDeviceInfo::load()
{
    co_return fromVersionText(programVersionText(), QSysInfo::machineHostName());
}

}  // namespace korvane::frame
