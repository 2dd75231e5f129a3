#pragma once
// A file selector whose save dialog answers with the path the test sets (none: the user
// cancelled), noting what each dialog was asked to show. Published as the file-selector
// plug-in's service.
#include "platform/plugins/api/file_selector.h"

#include <QList>
#include <QObject>

namespace korvane::test {

class FakeSaveDialog : public QObject, public platform::FileSelector {
    Q_OBJECT
    Q_INTERFACES(korvane::platform::FileSelector)
public:
    QCoro::Task<std::optional<QString>> openFile(QString, QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveFile(platform::SaveFileRequest request) override
    {
        asked << request;
        co_return answer;
    }

    QList<platform::SaveFileRequest> asked;
    std::optional<QString> answer;
};

}  // namespace korvane::test
