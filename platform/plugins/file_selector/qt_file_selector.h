/*
 * Implements FileSelector with Qt's own dialogs; both calls are coroutines that complete after the
 * dialog closes, and the class adds no state.
 */
#pragma once
#include "platform/plugins/api/file_selector.h"

#include <QObject>

namespace korvane::platform {

class QtFileSelector : public QObject, public FileSelector {
    Q_OBJECT
    Q_INTERFACES(korvane::platform::FileSelector)
public:
    using QObject::QObject;
    QCoro::Task<std::optional<QString>> openFile(QString title, QStringList nameFilters) override;
    QCoro::Task<std::optional<QString>> saveFile(SaveFileRequest request) override;
};

}  // namespace korvane::platform
