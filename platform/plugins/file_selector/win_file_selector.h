#pragma once
#include "platform/plugins/api/file_selector.h"

#include <QObject>

namespace korvane::platform {

// The system's open and save dialogs (IFileOpenDialog, IFileSaveDialog), starting in
// Pictures.
class WinFileSelector : public QObject, public FileSelector {
    Q_OBJECT
    Q_INTERFACES(korvane::platform::FileSelector)
public:
    using QObject::QObject;
    QCoro::Task<std::optional<QString>> openFile(QString title, QStringList nameFilters) override;
    QCoro::Task<std::optional<QString>> saveFile(SaveFileRequest request) override;
};

}  // namespace korvane::platform
