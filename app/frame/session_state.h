#pragma once
// The least the frame needs of the session, the token store, onboarding and the
// app-update state. The subsystems that own them subclass these types and bind their
// own objects to the providers at start-up; the frame only reads what is here.
#include "app/frame/provider.h"

#include <QString>

#include <optional>

namespace korvane::frame {

class PreferencesStore;

enum class UserRole { owner, staff, checkin };

// The facts of a signed-in session that the frame reads.
struct SessionSnapshot {
    UserRole role = UserRole::staff;
    bool mustChangePassword = false;
    QString gymCurrency;  // empty when unknown
    QString gymCountry;   // ISO 3166-1 alpha-2; empty when unknown
    // The server's unread notification count when the session was read.
    qint64 notificationsUnread = 0;
    qint64 gymId = 0;  // 0 when unknown

    bool operator==(const SessionSnapshot&) const = default;
};

// Holds the signed-in session or none; loading while a restore runs.
class TokenStore;
class SessionNotifier : public AsyncState<std::optional<SessionSnapshot>> {
public:
    explicit SessionNotifier(TokenStore& tokens) : tokens_(tokens) {}

    // Called once when the provider makes the object.
    void startRestore() { run(restore()); }

    // The session when one is signed in and known; none while loading for the first
    // time, when signed out, and when the restore failed.
    std::optional<SessionSnapshot> current() const;

    // Forgets the session on this device: deletes the stored token, then publishes none.
    virtual QCoro::Task<> signOutLocally();

protected:
    // Restores the session of the last run; none here (no session code is bound).
    virtual QCoro::Task<std::optional<SessionSnapshot>> restore();
    TokenStore& tokens() { return tokens_; }

private:
    TokenStore& tokens_;
};

// The session token; the secure-store part belongs to the session code, which
// overrides the two storage hooks.
class TokenStore : public Notifier {
public:
    const std::optional<QString>& token() const { return token_; }
    QCoro::Task<> save(QString token);
    // Clears the token in memory and in the secure store, then notifies.
    QCoro::Task<> deleteToken();

protected:
    virtual QCoro::Task<> writeStored(const QString& token);
    virtual QCoro::Task<> eraseStored();

private:
    std::optional<QString> token_;
};

// True once the onboarding was finished on this installation ("onboarding.seen").
class OnboardingSeenNotifier : public StateNotifier<bool> {
public:
    explicit OnboardingSeenNotifier(PreferencesStore& prefs);
    QCoro::Task<> set(bool seen);

private:
    PreferencesStore& prefs_;
};

enum class AppUpdateStatus { none, available, required };

// The app-update state; the update code subclasses it and publishes with setState.
class UpdateStatusNotifier : public StateNotifier<AppUpdateStatus> {
public:
    UpdateStatusNotifier() : StateNotifier(AppUpdateStatus::none) {}
};

}  // namespace korvane::frame
