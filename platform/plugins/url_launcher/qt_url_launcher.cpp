#include "platform/plugins/url_launcher/qt_url_launcher.h"

#include "platform/plugins/url_launcher/safe_url.h"

#include <QDebug>
#include <QDesktopServices>

namespace korvane::platform {

QtUrlLauncher::QtUrlLauncher(QObject* parent, Opener opener)
    : QObject(parent),
      opener_(opener ? std::move(opener) : Opener([](const QUrl& u) { return QDesktopServices::openUrl(u); }))
{
}

bool QtUrlLauncher::canLaunch(const QUrl& url) const
{
    return isSafeExternalUrl(url);
}

bool QtUrlLauncher::launch(const QUrl& url)
{
    if (!isSafeExternalUrl(url)) {
        // Log the scheme only: the rest may carry personal data.
        qWarning() << "url launcher: refused a link with scheme" << url.scheme();
        return false;
    }
    return opener_(url);
}

}  // namespace korvane::platform
