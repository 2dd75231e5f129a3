#pragma once
// The host's file dialog as a chooser sees it: notes each title and its filters, and
// picks nothing. Published as the file-selector plug-in's service.
#include "platform/plugins/api/file_selector.h"

#include <QObject>
#include <QStringList>

namespace korvane::test {

class NotedDialog : public QObject, public platform::FileSelector {
    Q_OBJECT
    Q_INTERFACES(korvane::platform::FileSelector)
public:
    QCoro::Task<std::optional<QString>> openFile(QString title, QStringList nameFilters) override
    {
        titles << title;
        filters << nameFilters;
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> saveFile(platform::SaveFileRequest request) override
    {
        titles << request.title;
        co_return std::nullopt;
    }

    QStringList titles, filters;
};

}  // namespace korvane::test
