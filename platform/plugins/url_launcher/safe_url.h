#pragma once
#include <QUrl>

namespace korvane::platform {

// The links the app may hand to other applications: https, tel: with a dialable
// number, mailto: with one address (and at most a subject and body), and WhatsApp click-to-chat links
// (https://wa.me/<digits>) whose number is digits only.
bool isSafeExternalUrl(const QUrl& url);

}  // namespace korvane::platform
