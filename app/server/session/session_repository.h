#pragma once
// The device's copy of the session: the gym and user rows, the session keys of
// sync_state and a JSON fallback under "last_session". The only writer of those keys.
#include "app/server/session/session.h"

#include <QCoroTask>

namespace korvane::db {
class AppDatabase;
class DbExecutor;
}  // namespace korvane::db

namespace korvane::session {

namespace keys {
inline const QString userId = QStringLiteral("session_user_id");
inline const QString mustChangePassword = QStringLiteral("session_must_change_password");
inline const QString support = QStringLiteral("session_support");
inline const QString legal = QStringLiteral("session_legal");
inline const QString notificationsUnread = QStringLiteral("session_notifications_unread");
inline const QString lastSession = QStringLiteral("last_session");
}  // namespace keys

class SessionRepository {
public:
    explicit SessionRepository(db::AppDatabase& database) : db_(database) {}

    // One transaction; a session of another gym first empties the local data.
    QCoro::Task<> save(Session session);
    // Rebuilt from the rows and keys; falls back to "last_session" when a row is missing.
    QCoro::Task<std::optional<Session>> cachedSession();
    // "last_session" read back; never fails.
    QCoro::Task<std::optional<Session>> lastSession();
    // Forgets which session is signed in ("session_user_id" and "last_session").
    QCoro::Task<> clear();
    QCoro::Task<> wipeLocalData();
    QCoro::Task<qint64> pendingOperationCount();

private:
    db::AppDatabase& db_;
};

}  // namespace korvane::session
