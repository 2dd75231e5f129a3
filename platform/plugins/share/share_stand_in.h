#pragma once
#include "platform/plugins/api/share.h"

#include <QObject>
#include <QUrl>
#include <functional>

namespace korvane::platform {

// There is no share sheet here: the file stays where it was written and its
// folder is opened, so the user can send it on. An existing file counts as handed over
// whether or not a file manager opened.
class ShareStandIn : public QObject, public Share {
    Q_OBJECT
    Q_INTERFACES(korvane::platform::Share)
public:
    using Opener = std::function<bool(const QUrl&)>;
    explicit ShareStandIn(QObject* parent = nullptr, Opener opener = {});
    QCoro::Task<bool> shareFile(QString filePath, QString mimeType, QString text) override;

private:
    Opener opener_;
};

}  // namespace korvane::platform
