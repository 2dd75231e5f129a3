#include "platform/plugins/url_launcher/qt_url_launcher.h"

#include "platform/plugins/url_launcher/safe_url.h"

#include <QDebug>
#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <QDesktopServices>
#endif

namespace korvane::platform {

namespace {

// Hands the link to the application the system has for it.
bool openWithSystem(const QUrl& url)
{
#ifdef _WIN32
    // Encoded, so the shell sees one address and nothing it could take as a path or switch.
    const std::wstring address = QString::fromLatin1(url.toEncoded()).toStdWString();
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
#else
    return QDesktopServices::openUrl(url);
#endif
}

}  // namespace

QtUrlLauncher::QtUrlLauncher(QObject* parent, Opener opener)
    : QObject(parent), opener_(opener ? std::move(opener) : Opener(&openWithSystem))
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
