#pragma once
// The signed-in session as one value, with its JSON form kept under "last_session".
#include "app/server/models.h"

#include <QJsonObject>

#include <memory>
#include <optional>

namespace korvane::session {

struct Session {
    server::User user;
    server::Gym gym;
    bool mustChangePassword = false;
    server::SupportInfo support;  // all three empty when no contacts are known
    std::optional<server::LegalInfo> legal;
    qint64 notificationsUnread = 0;

    static Session fromServer(const server::MeResponse& me);
    Session copyWith(std::optional<server::Gym> newGym, std::optional<bool> newMustChange = std::nullopt) const;
    QJsonObject toJson() const;
    // Throws server::FormatError when the object cannot be read.
    static Session fromJson(const QJsonObject& o);
};

// Published sessions are shared and never changed; each publication is a new object,
// so every one counts as a change for the watchers.
using SessionPtr = std::shared_ptr<const Session>;

}  // namespace korvane::session
