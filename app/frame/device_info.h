#pragma once
// What the app knows of the program and the machine it runs on.
#include <QCoroTask>
#include <QString>

namespace korvane::frame {

struct AppDeviceInfo {
    QString appVersion;   // "1.0.0" of the version text "1.0.0+1"
    QString buildNumber;  // "1"; empty when the text has no "+"
    QString platform;     // always "windows"
    QString deviceName;   // the computer name

    bool operator==(const AppDeviceInfo&) const = default;

    // The version text compiled into the program (version, "+", build number).
    static QString programVersionText();
    static AppDeviceInfo fromVersionText(const QString& versionText, const QString& deviceName);
    static QCoro::Task<AppDeviceInfo> load();
};

}  // namespace korvane::frame
