#pragma once
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace korvane::platform {

// Lets the user pick one existing file (member photos, the gym logo).
class FileSelector {
public:
    virtual ~FileSelector() = default;
    // The chosen file's absolute path, or none when the user cancelled.
    // `nameFilters` are dialog filters such as "Images (*.png *.jpg *.jpeg)".
    virtual QCoro::Task<std::optional<QString>> openFile(QString title, QStringList nameFilters) = 0;
};

}  // namespace korvane::platform

Q_DECLARE_INTERFACE(korvane::platform::FileSelector, "korvane.platform.FileSelector/1")
