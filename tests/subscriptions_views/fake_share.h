#pragma once
// A share facility that notes every file it was handed, for publishing as the share
// plug-in's service.
#include "platform/plugins/api/share.h"

#include <QList>
#include <QObject>
#include <QString>

namespace korvane::test {

class FakeShare : public QObject, public platform::Share {
    Q_OBJECT
    Q_INTERFACES(korvane::platform::Share)
public:
    struct Call {
        QString path, mimeType, text;
    };
    QCoro::Task<bool> shareFile(QString filePath, QString mimeType, QString text) override
    {
        calls.append({filePath, mimeType, text});
        co_return answer;
    }

    QList<Call> calls;
    bool answer = true;
};

}  // namespace korvane::test
