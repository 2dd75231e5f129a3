#pragma once
// The signed-in state of the whole app, as the frame's session notifier: the session
// or none, published after restore, sign-in, refresh, gym change and sign-out. Each
// publication also copies the gym's display preferences to the device and the desk's
// view of the session to the members code.
#include "app/frame/session_state.h"
#include "app/server/session/session_service.h"

namespace korvane::frame {
class ProviderContainer;
}

namespace korvane::session {

class SessionController : public frame::SessionNotifier {
public:
    explicit SessionController(frame::ProviderContainer& container);
    ~SessionController() override;

    // The published session; null while loading, signed out or after a failed restore.
    SessionPtr session() const { return session_; }

    QCoro::Task<> refresh();
    QCoro::Task<> signIn(QString phoneE164, QString password);
    QCoro::Task<> applyGymPreferences(server::Gym gym, bool withLanguage);
    QCoro::Task<> replaceGym(server::Gym gym);
    QCoro::Task<> clearMustChangePassword();
    QCoro::Task<> signOutLocally() override;
    QCoro::Task<> signOut();
    QCoro::Task<qint64> pendingOperationCount();
    QCoro::Task<> passUpdateInfo();

protected:
    QCoro::Task<std::optional<frame::SessionSnapshot>> restore() override;

private:
    SessionService& service();
    void publish(SessionPtr session);
    void setCurrent(SessionPtr session);  // without the notifier's state

    frame::ProviderContainer& container_;
    SessionPtr session_;
};

frame::SessionSnapshot snapshotOf(const Session& s);

}  // namespace korvane::session
