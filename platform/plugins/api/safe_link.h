#pragma once
// The one rule for links handed to other applications. Both the URL launcher plug-in
// and the app's opener apply it, so a link the app refuses never reaches a launcher.
#include <QString>
#include <QUrl>

namespace korvane::platform {

// WhatsApp's click-to-chat address when the deployment names none.
inline constexpr char kDefaultWhatsAppChat[] = "https://wa.me";

// https to any host; http only to a loopback host; tel: with digits and at most a
// leading "+"; mailto: with one address (a subject and a body at most); links on the
// click-to-chat address only as <address>/<digits>. Anything else is refused.
bool isSafeExternalUrl(const QUrl& url, const QUrl& whatsAppChat = QUrl(QString::fromLatin1(kDefaultWhatsAppChat)));

// Whether the host names this machine: "localhost", 127.0.0.0/8 or ::1.
bool isLoopbackLinkHost(const QString& host);

}  // namespace korvane::platform
