#include "platform/plugins/share/share_stand_in.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>

namespace korvane::platform {

ShareStandIn::ShareStandIn(QObject* parent, Opener opener)
    : QObject(parent),
      opener_(opener ? std::move(opener) : Opener([](const QUrl& u) { return QDesktopServices::openUrl(u); }))
{
}

QCoro::Task<bool> ShareStandIn::shareFile(QString filePath, QString mimeType, QString text)
{
    Q_UNUSED(mimeType);
    Q_UNUSED(text);
    const QFileInfo info(filePath);
    if (!info.isFile()) {
        co_return false;
    }
    // The file is where the user can take it from: a folder that did not open (no file
    // manager on this desk) takes nothing away from that.
    if (!opener_(QUrl::fromLocalFile(info.absolutePath()))) {
        qWarning("share: the folder of the file did not open");
    }
    co_return true;
}

}  // namespace korvane::platform
