#pragma once
#include <QObject>
#include <QUrl>

namespace korvane::platform {

// Opens links in other applications. Only safe links are opened: https, tel:,
// mailto: and WhatsApp click-to-chat links made of digits; anything else is refused.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    virtual bool canLaunch(const QUrl& url) const = 0;
    // False when the link was refused or no application took it.
    virtual bool launch(const QUrl& url) = 0;
};

}  // namespace korvane::platform

Q_DECLARE_INTERFACE(korvane::platform::UrlLauncher, "korvane.platform.UrlLauncher/1")
