#pragma once
// The work behind the signed-in state: restore at start-up, sign-in, GET /me, sign-out.
#include "app/server/api_client.h"
#include "app/server/session/session_repository.h"
#include "app/server/token_store.h"

#include <QCoroTask>

#include <exception>
#include <functional>

namespace korvane::sync {
class DeviceIdentity;
}

namespace korvane::session {

// Raised when a server answer arrives after the user signed out: it is dropped.
class SignedOutMeanwhile : public std::exception {
public:
    const char* what() const noexcept override { return "signed out while the request ran"; }
};

// How the token is kept: read through the server's store, written and deleted through
// the frame's notifier so both stay in step.
struct TokenAccess {
    std::function<QCoro::Task<std::optional<QString>>()> read;
    std::function<QCoro::Task<>(QString)> write;
    std::function<QCoro::Task<>()> remove;
};

class SessionService {
public:
    SessionService(server::ApiClient& api, TokenAccess tokens, db::AppDatabase& database,
                   sync::DeviceIdentity& identity);

    QCoro::Task<std::optional<Session>> restore();
    QCoro::Task<Session> fetchMe();
    QCoro::Task<Session> signIn(QString phoneE164, QString password);
    QCoro::Task<> signOut();
    QCoro::Task<> signOutLocally();
    QCoro::Task<> saveSession(Session session);
    QCoro::Task<qint64> pendingOperationCount();

    const std::optional<QString>& diagnostics() const { return diagnostics_; }
    const std::optional<server::AppUpdate>& lastAppUpdate() const { return lastAppUpdate_; }
    // Changes with every sign-out; work started before one is dropped.
    quint64 epoch() const { return epoch_; }

private:
    void throwIfSignedOutSince(quint64 epoch) const;

    server::ApiClient& api_;
    TokenAccess tokens_;
    SessionRepository repository_;
    sync::DeviceIdentity& identity_;
    std::optional<QString> diagnostics_;
    std::optional<server::AppUpdate> lastAppUpdate_;
    quint64 epoch_ = 0;
};

}  // namespace korvane::session
