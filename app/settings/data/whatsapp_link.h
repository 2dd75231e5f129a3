#pragma once
// The gym's WhatsApp link as the settings page works it: the server's link state, the
// link and unlink requests, the number and the receipt switch, each republished through
// the session's gym.
#include "app/frame/provider.h"
#include "app/server/api_client.h"
#include "app/server/models.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace korvane::settings {

// The bytes of a QR data URL: the text after the first "," (all of it without one) as
// standard Base64; none when that does not decode.
std::optional<QByteArray> decodeQrDataUrl(const QString& text);

// The session's gym as the repository reads and replaces it.
struct SessionGymPort {
    std::function<std::optional<server::Gym>()> gym;  // none when signed out
    std::function<QCoro::Task<>(server::Gym)> replaceGym;
};

class WhatsAppRepository : public frame::Notifier {
    Q_OBJECT
public:
    WhatsAppRepository(server::ApiClient& api, SessionGymPort session);

    std::optional<server::Gym> gym() const;
    // The session gym's link, read once; the defaults without a session.
    server::GymWhatsApp current() const;

    // GET "/gym/whatsapp", then into the session.
    QCoro::Task<server::GymWhatsApp> refresh();
    // POST "/gym/whatsapp/link"; the session's copy takes the link's status.
    QCoro::Task<server::WhatsAppLink> link();
    // DELETE "/gym/whatsapp/link"; the session's copy becomes unlinked at once.
    QCoro::Task<> unlink();
    // PATCH "/gym" with {"whatsapp": {"number": …}}; the answer replaces the session's gym.
    QCoro::Task<server::Gym> saveNumber(QString e164);
    // PATCH "/gym" with {"settings": {"receipts": {"auto_send": …}}}.
    QCoro::Task<server::Gym> setReceiptAutoSend(bool on);
    // The session's gym with this link, when it differs from the one held.
    QCoro::Task<> applyToSession(server::GymWhatsApp value);

    // Fired by whoever holds the session when its gym changes.
    void sessionChanged() { emit changed(); }

private:
    QCoro::Task<server::Gym> patchGym(QJsonObject body);

    server::ApiClient& api_;
    SessionGymPort session_;
};

// Made from the container's client and session controller; follows the session.
extern const frame::Provider<WhatsAppRepository> whatsAppRepositoryProvider;

// The settings row warns when cards go out on joining and the link is down.
bool whatsAppNeedsRelink(const std::optional<server::Gym>& gym);

}  // namespace korvane::settings
