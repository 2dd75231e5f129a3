#pragma once
// The app's one way to open a link in another application (browser, WhatsApp, the
// telephone and mail programs): the link rule first, then the URL launcher plug-in.
#include "app/frame/provider.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace korvane::settings {

// Answers whether the link opened; a refused link, a missing launcher and a launcher
// failure all answer false.
using OpenExternalUrl = std::function<bool(const QUrl& url)>;
extern const frame::Provider<OpenExternalUrl> openExternalUrlProvider;

// The same for an address in text: text that does not parse counts as not opened.
bool openExternalAddress(frame::ProviderContainer& c, const QString& address);

}  // namespace korvane::settings
