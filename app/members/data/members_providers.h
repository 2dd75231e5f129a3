#pragma once
// The desk's repository and services in the provider container. Each holder makes its
// object again only when one of the values it is made from changes; values that merely
// move (the server clock's offset, the user id behind the repository) are read at call
// time. A call in progress finishes with the object it started with: the objects are
// shared-owned, and each of their coroutines keeps its object alive (frame::keepAlive),
// so a rebuild never frees an object under a suspended call.
#include "app/frame/frame_providers.h"
#include "app/members/core/desk_session.h"
#include "app/members/data/checkin_service.h"
#include "app/members/data/dropin_service.h"
#include "app/members/data/members_repository.h"
#include "app/sync/core/sync_providers.h"

#include <QElapsedTimer>

#include <chrono>
#include <memory>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotimer.h>
#endif

namespace korvane::members {

// ServerClock.now with microseconds: the device's UTC time plus the offset stored at the
// moment of the call.
Clock serverClockOf(sync::ServerClockNotifier& clock);

class MembersRepositoryHolder : public frame::Notifier {
    Q_OBJECT
public:
    explicit MembersRepositoryHolder(frame::ProviderContainer& c);
    MembersRepository& repository() const { return *current_; }
    std::shared_ptr<MembersRepository> shared() const { return current_; }

private:
    void rebuild();
    frame::ProviderContainer* c_;
    std::shared_ptr<MembersRepository> current_;
    int window_ = 0;
};

// Follows only the user id and the gym's time zone of the session.
class CheckinServiceHolder : public frame::Notifier {
    Q_OBJECT
public:
    explicit CheckinServiceHolder(frame::ProviderContainer& c);
    CheckinService& service() const { return *current_; }

private:
    void rebuild();
    frame::ProviderContainer* c_;
    std::shared_ptr<MembersRepository> repository_;
    std::shared_ptr<CheckinService> current_;
    qint64 userId_ = -1;
    QString zone_;
};

// Follows only the user id and the gym's currency of the session.
class DropInServiceHolder : public frame::Notifier {
    Q_OBJECT
public:
    explicit DropInServiceHolder(frame::ProviderContainer& c);
    DropInService& service() const { return *current_; }

private:
    void rebuild();
    frame::ProviderContainer* c_;
    std::shared_ptr<DropInService> current_;
    qint64 userId_ = -1;
    QString currency_;
};

// How long a reload waits so that it starts no sooner after the previous one ended than
// that one took, at most 1 s: a list that takes long to read leaves the database to the
// writes arriving meanwhile at least half of the time. While a sync runs (a pull applies
// page after page) the gap is four times the read, at most 2 s.
qint64 reloadPauseMs(qint64 lastLoadMs, qint64 sinceLastEndMs, bool syncing);

struct ReloadPace {
    QElapsedTimer sinceEnd;  // invalid before the first load
    qint64 lastLoadMs = 0;
    std::function<bool()> syncing;
};

template <typename T>
QCoro::Task<T> pacedLoad(std::function<QCoro::Task<T>()> loader, std::shared_ptr<ReloadPace> pace)
{
    // Short steps, so that the end of a sync ends the longer wait as well.
    while (pace->sinceEnd.isValid()) {
        const bool syncing = pace->syncing && pace->syncing();
        const qint64 pause = reloadPauseMs(pace->lastLoadMs, pace->sinceEnd.elapsed(), syncing);
        if (pause <= 0) {
            break;
        }
        const std::chrono::milliseconds wait(std::min<qint64>(pause, 50));
        co_await QCoro::sleepFor(wait);
    }
    QElapsedTimer took;
    took.start();
    T value = co_await loader();
    pace->lastLoadMs = took.elapsed();
    pace->sinceEnd.start();
    co_return value;
}

// The loader with its reloads spaced out as `reloadPauseMs` says; `syncing` tells
// whether a sync is running (none: never).
template <typename T>
std::function<QCoro::Task<T>()> pacedLoader(std::function<QCoro::Task<T>()> loader, std::function<bool()> syncing = {})
{
    auto pace = std::make_shared<ReloadPace>();
    pace->syncing = std::move(syncing);
    return [loader = std::move(loader), pace]() { return pacedLoad<T>(loader, pace); };
}

// The loaded members list; the value stays while a reload runs and until its result.
using MembersListState = frame::AsyncState<QList<MemberListItem>>;

// The one members list of the app, read by the members list screen, the check-in name
// search and the member form's suggestions: loaded on the first read, then again after
// every committed write to members, subscriptions or subscription_freezes, whoever made
// it (the desk, a pull, the photo queue), with the reloads spaced out as `reloadPauseMs`
// says. Each load uses the repository current when it starts.
class MembersListQuery : public MembersListState {
public:
    explicit MembersListQuery(frame::ProviderContainer& c);

private:
    void deliver(const QList<MemberListItem>& items);
    void fail(std::exception_ptr error);
};

extern const frame::Provider<MembersRepositoryHolder> membersRepositoryProvider;
extern const frame::Provider<MembersListQuery> membersListProvider;
extern const frame::Provider<CheckinServiceHolder> checkinServiceProvider;
extern const frame::Provider<DropInServiceHolder> dropInServiceProvider;

}  // namespace korvane::members
