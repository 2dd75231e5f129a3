/*
 * Builds the session value from a server answer and converts it to and from JSON. toJson() and
 * fromJson() share key names, so a key renamed in one must be renamed in the other, and text
 * already stored on devices still has the old name. Reading is strict about the user and gym, and
 * lenient about what a session can do without.
 */
#include "app/server/session/session.h"

#include "app/server/json_reading.h"

#include <QJsonValue>

#include <cmath>

namespace korvane::session {

Session Session::fromServer(const server::MeResponse& me)
{
    Session s;
    s.user = me.user;
    s.gym = me.gym;
    s.mustChangePassword = me.mustChangePassword;
    s.support = me.support;
    s.legal = me.legal;
    s.notificationsUnread = me.notificationsUnread;
    return s;
}

// An absent argument means "keep", so copyWith(std::nullopt, false) clears the password flag and
// leaves the gym alone. The original is not touched, which lets shared sessions stay unchanged.
Session Session::copyWith(std::optional<server::Gym> newGym, std::optional<bool> newMustChange) const
{
    Session s = *this;
    if (newGym) s.gym = std::move(*newGym);
    if (newMustChange) s.mustChangePassword = *newMustChange;
    return s;
}

QJsonObject Session::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("user"), user.toJson());
    o.insert(QStringLiteral("gym"), gym.toJson());
    o.insert(QStringLiteral("must_change_password"), mustChangePassword);
    o.insert(QStringLiteral("support"), support.toJson());
    // Missing legal info is written as an explicit null, which fromJson() reads back as none
    // because it accepts only an object.
    o.insert(QStringLiteral("legal"), legal ? QJsonValue(legal->toJson()) : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("notifications_unread"), notificationsUnread);
    return o;
}

Session Session::fromJson(const QJsonObject& o)
{
    const QJsonValue user = o.value(QStringLiteral("user"));
    const QJsonValue gym = o.value(QStringLiteral("gym"));
    // A missing key gives an undefined value, which is not an object either, so absence and a
    // wrong type end in the same error.
    if (!user.isObject()) throw server::FormatError(QStringLiteral("\"user\": expected an object"));
    if (!gym.isObject()) throw server::FormatError(QStringLiteral("\"gym\": expected an object"));
    Session s;
    s.user = server::User::fromJson(user.toObject());
    s.gym = server::Gym::fromJson(gym.toObject());

    const QJsonValue must = o.value(QStringLiteral("must_change_password"));
    // Absent or null keeps the default of false; any other non-boolean, such as the number 1, is
    // refused.
    if (!must.isUndefined() && !must.isNull()) {
        if (!must.isBool()) throw server::FormatError(QStringLiteral("\"must_change_password\": expected a boolean"));
        s.mustChangePassword = must.toBool();
    }
    // Contacts and legal info of a wrong type are skipped instead of refused. An object that is
    // present but malformed is left to its own fromJson().
    const QJsonValue support = o.value(QStringLiteral("support"));
    if (support.isObject()) s.support = server::SupportInfo::fromJson(support.toObject());
    const QJsonValue legal = o.value(QStringLiteral("legal"));
    if (legal.isObject()) s.legal = server::LegalInfo::fromJson(legal.toObject());

    const QJsonValue unread = o.value(QStringLiteral("notifications_unread"));
    if (!unread.isUndefined() && !unread.isNull()) {
        s.notificationsUnread = server::json::toInteger(unread, "notifications_unread");
    }
    return s;
}

}  // namespace korvane::session
