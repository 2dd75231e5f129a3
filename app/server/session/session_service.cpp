/*
 * Runs sign-in, restore, refresh and sign-out across the server, the token store and the local
 * copy. Every sign-out raises the epoch before anything else; requests note it at the start and
 * compare it when an answer arrives. A late answer therefore throws instead of storing a session
 * the user has left. Restore prefers the local copy and asks the server only when nothing local
 * can be read.
 */
#include "app/server/session/session_service.h"

#include "app/sync/core/device_identity.h"

namespace korvane::session {

SessionService::SessionService(server::ApiClient& api, TokenAccess tokens, db::AppDatabase& database,
                               sync::DeviceIdentity& identity)
    : api_(api), tokens_(std::move(tokens)), repository_(database), identity_(identity)
{
}

// For example, a request begun at epoch 3 that returns after a sign-out finds 4 and throws. The
// comparison is for inequality, so several sign-outs are caught as well.
void SessionService::throwIfSignedOutSince(quint64 epoch) const
{
    if (epoch != epoch_) throw SignedOutMeanwhile();
}

// Tries the token, the cached session, the JSON copy and then the server, noting in the
// diagnostics where it went wrong. Without a token the cache is not read at all.
QCoro::Task<std::optional<Session>> SessionService::restore()
{
    diagnostics_.reset();
    std::optional<QString> token;
    try {
        token = co_await tokens_.read();
    } catch (const std::exception& e) {
        diagnostics_ = QStringLiteral("token storage: ") + QString::fromUtf8(e.what());
        co_return std::nullopt;
    }
    if (!token) {
        diagnostics_ = QStringLiteral("no token");
        co_return std::nullopt;
    }

    bool cacheFailed = false;
    std::optional<Session> cached;
    try {
        cached = co_await repository_.cachedSession();
    } catch (const std::exception& e) {
        cacheFailed = true;
        diagnostics_ = QStringLiteral("cache: ") + QString::fromUtf8(e.what());
    } catch (...) {
        cacheFailed = true;
        diagnostics_ = QStringLiteral("cache: unknown error");
    }
    if (cached) co_return cached;
    if (cacheFailed) {
        // Needed only when reading the cache threw; when a row was merely missing, cachedSession()
        // has already tried this copy.
        std::optional<Session> last = co_await repository_.lastSession();
        if (last) co_return last;
    } else {
        diagnostics_ = QStringLiteral("cache empty");
    }

    bool refused = false;
    try {
        co_return co_await fetchMe();
    } catch (const server::ApiException& e) {
        // Adds to the earlier reason, giving "cache empty; /me: ", then the error's name and, if
        // the server answered, a status such as 401.
        QString text = diagnostics_.value_or(QString()) + QStringLiteral("; /me: ") + server::apiErrorCodeName(e.code())
                       + QLatin1Char(' ');
        if (e.status()) text += QString::number(*e.status());
        diagnostics_ = text;
        refused = e.code() == server::ApiErrorCode::unauthenticated;
    }
    // Only a refusal removes the token. After a network failure it stays, so the next start can
    // try again.
    if (refused) co_await tokens_.remove();
    co_return std::nullopt;
}

QCoro::Task<Session> SessionService::fetchMe()
{
    const quint64 started = epoch_;
    const server::MeResponse me = co_await api_.fetchMe();
    // Checked before the save, so a late answer leaves no trace in the database.
    throwIfSignedOutSince(started);
    lastAppUpdate_ = me.appUpdate;
    Session session = Session::fromServer(me);
    co_await repository_.save(session);
    co_return session;
}

QCoro::Task<Session> SessionService::signIn(QString phoneE164, QString password)
{
    const quint64 started = epoch_;
    const server::DeviceInfo device = co_await identity_.deviceInfo();
    const server::LoginResponse login = co_await api_.login(device, password, phoneE164);
    // Nothing has been stored up to here, so a sign-out during the login request leaves no new
    // token behind.
    throwIfSignedOutSince(started);
    co_await tokens_.write(login.token);

    std::optional<Session> session;
    try {
        const server::MeResponse me = co_await api_.fetchMe();
        throwIfSignedOutSince(started);
        lastAppUpdate_ = me.appUpdate;
        session = Session::fromServer(me);
    } catch (const server::ApiException& e) {
        // Only a lost connection is tolerated, since the login itself has succeeded; any other
        // error fails the sign-in.
        if (e.code() != server::ApiErrorCode::network) throw;
    }
    if (!session) {
        // The check inside the try block was skipped when the request failed, so it is repeated
        // before the session is put together from the login answer. Contacts, legal info and the
        // unread count then keep their defaults.
        throwIfSignedOutSince(started);
        Session fromLogin;
        fromLogin.user = login.user;
        fromLogin.gym = login.gym;
        session = fromLogin;
    }
    co_await repository_.save(*session);
    co_return *session;
}

// The server calls come first, while the token is still stored, and their API errors are ignored
// so that signing out works offline. The local data is wiped, including operations still waiting,
// so pendingOperationCount() is worth asking beforehand.
QCoro::Task<> SessionService::signOut()
{
    // Raised before the first await, so an answer arriving during the calls below is already out
    // of date.
    ++epoch_;
    try {
        const std::optional<QString> none;
        co_await api_.uploadPushToken(none);
    } catch (const server::ApiException&) {
    }
    try {
        co_await api_.logout();
    } catch (const server::ApiException&) {
    }
    co_await tokens_.remove();
    co_await repository_.wipeLocalData();
}

// Makes no server call and keeps the local data, as suits a token the server has already refused.
QCoro::Task<> SessionService::signOutLocally()
{
    ++epoch_;
    co_await tokens_.remove();
    co_await repository_.clear();
}

QCoro::Task<> SessionService::saveSession(Session session)
{
    co_await repository_.save(std::move(session));
}

QCoro::Task<qint64> SessionService::pendingOperationCount()
{
    co_return co_await repository_.pendingOperationCount();
}

}  // namespace korvane::session
