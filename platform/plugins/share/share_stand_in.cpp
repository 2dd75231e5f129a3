#include "platform/plugins/share/share_stand_in.h"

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
    co_return opener_(QUrl::fromLocalFile(info.absolutePath()));
}

}  // namespace korvane::platform
