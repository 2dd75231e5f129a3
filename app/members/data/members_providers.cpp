/*
 * Builds the members services from the session, database, clock and sync providers, and rebuilds
 * them when a value fixed at their construction changes. The user id and the server clock are
 * passed as functions instead, so they are current at each call. A new repository makes its holder
 * emit changed, which in turn rebuilds the check-in service. The list query reloads on changes to
 * its three tables, paced so that loads do not follow each other without a gap.
 */
#include "app/members/data/members_providers.h"

#include "app/sync/core/sync_providers.h"

#include <algorithm>

namespace korvane::members {

Clock serverClockOf(sync::ServerClockNotifier& clock)
{
    QPointer<sync::ServerClockNotifier> guard(&clock);
    return [guard] {
        // The offset is read at each call, so a later correction counts without a rebuild.
        // Milliseconds become microseconds: 1500 gives 1,500,000. Once the notifier is gone, the
        // plain local clock is used.
        const qint64 offsetMs = guard ? guard->state().offsetMs : 0;
        return db::DateTime::nowUtc().addMicros(offsetMs * 1000);
    };
}

// The gap after a load grows with what that load cost, and is wider during a sync, when changes
// come in quick succession. After a 300 ms load that ended 500 ms ago, syncing wants 1200 ms and
// waits 700 more, while otherwise the 300 ms have passed and the wait is 0. The caps, 2000 and
// 1000 ms, bound the delay after a slow load.
qint64 reloadPauseMs(qint64 lastLoadMs, qint64 sinceLastEndMs, bool syncing)
{
    const qint64 gap = syncing ? std::min<qint64>(4 * lastLoadMs, 2000) : std::min<qint64>(lastLoadMs, 1000);
    return std::max<qint64>(0, gap - sinceLastEndMs);
}

namespace {
SyncPoke pokeOf(frame::ProviderContainer& c)
{
    // The callback is copied when the service is built; an empty one makes the poke do nothing.
    const frame::SyncCallback callback = c.read(frame::localChangeProvider);
    return [callback] {
        if (callback) {
            callback();
        }
    };
}

UserIdSource userIdOf(frame::ProviderContainer& c)
{
    DeskSessionNotifier* session = &c.read(deskSessionProvider);
    QPointer<DeskSessionNotifier> guard(session);
    // Gives 0 once the session notifier has been destroyed.
    return [guard] { return guard ? deskUserId(guard->state()) : qint64(0); };
}
}  // namespace

MembersRepositoryHolder::MembersRepositoryHolder(frame::ProviderContainer& c) : c_(&c)
{
    rebuild();
    // The user id and the clock are read at call time; only the expiring window makes
    // another repository.
    connect(&c.read(deskSessionProvider), &frame::Notifier::changed, this, [this] {
        if (deskExpiringWindow(c_->read(deskSessionProvider).state()) != window_) {
            rebuild();
        }
    });
}

void MembersRepositoryHolder::rebuild()
{
    // Stored with the repository it was used for, since the session listener compares against it
    // to decide on the next rebuild.
    window_ = deskExpiringWindow(c_->read(deskSessionProvider).state());
    current_ =
        std::make_shared<MembersRepository>(c_->read(frame::appDatabaseProvider), userIdOf(*c_),
                                            serverClockOf(c_->read(sync::serverClockProvider)), window_, pokeOf(*c_));
    emit changed();
}

CheckinServiceHolder::CheckinServiceHolder(frame::ProviderContainer& c) : c_(&c)
{
    rebuild();
    auto& repo = c.read(membersRepositoryProvider);
    // The check-in service is bound to one repository when it is made, so a replaced repository
    // needs a new service.
    connect(&repo, &frame::Notifier::changed, this, [this] { rebuild(); });
    connect(&c.read(deskSessionProvider), &frame::Notifier::changed, this, [this] {
        const std::optional<DeskSession>& s = c_->read(deskSessionProvider).state();
        // The session may change in other ways without a rebuild. The zone matters because the
        // service looks it up only in its constructor.
        if (deskUserId(s) != userId_ || deskTimeZone(s) != zone_) {
            rebuild();
        }
    });
}

void CheckinServiceHolder::rebuild()
{
    const std::optional<DeskSession>& session = c_->read(deskSessionProvider).state();
    userId_ = deskUserId(session);
    zone_ = deskTimeZone(session);
    repository_ = c_->read(membersRepositoryProvider).shared();
    current_ = std::make_shared<CheckinService>(c_->read(frame::appDatabaseProvider), *repository_, userIdOf(*c_),
                                                serverClockOf(c_->read(sync::serverClockProvider)), pokeOf(*c_), zone_);
    // Emitted last, so a listener that reads the holder finds the new service.
    emit changed();
}

DropInServiceHolder::DropInServiceHolder(frame::ProviderContainer& c) : c_(&c)
{
    rebuild();
    connect(&c.read(deskSessionProvider), &frame::Notifier::changed, this, [this] {
        const std::optional<DeskSession>& s = c_->read(deskSessionProvider).state();
        // The currency is copied into the service, so a different one takes effect only through a
        // rebuild.
        if (deskUserId(s) != userId_ || deskCurrency(s) != currency_) {
            rebuild();
        }
    });
}

void DropInServiceHolder::rebuild()
{
    const std::optional<DeskSession>& session = c_->read(deskSessionProvider).state();
    userId_ = deskUserId(session);
    currency_ = deskCurrency(session);
    current_ =
        std::make_shared<DropInService>(c_->read(frame::appDatabaseProvider), userIdOf(*c_),
                                        serverClockOf(c_->read(sync::serverClockProvider)), currency_, pokeOf(*c_));
    emit changed();
}

namespace {
// Reads the holder only when the load starts (after its pacing wait): the repository
// current then, kept alive by the load itself.
QCoro::Task<QList<MemberListItem>> loadListOf(QPointer<MembersRepositoryHolder> holder)
{
    // The holder can be destroyed during the pacing wait. The exception then ends the load through
    // its task.
    if (!holder) {
        throw frame::ProviderError("members repository disposed");
    }
    const std::shared_ptr<MembersRepository> repository = holder->shared();
    co_return co_await repository->loadList();
}
}  // namespace

MembersListQuery::MembersListQuery(frame::ProviderContainer& c)
{
    QPointer<MembersRepositoryHolder> holder(&c.read(membersRepositoryProvider));
    QPointer<sync::SyncingNotifier> syncing(&c.read(sync::syncingProvider));
    std::function<QCoro::Task<QList<MemberListItem>>()> loader = [holder] { return loadListOf(holder); };
    QPointer<MembersListQuery> self(this);
    // These are the tables whose changes trigger a reload; a write to another table does not
    // refresh the list. The callbacks go through a guarded pointer, so a load that ends after this
    // query is destroyed delivers nothing.
    reloadOnChange<QList<MemberListItem>>(
        c.read(frame::appDatabaseProvider),
        {QStringLiteral("members"), QStringLiteral("subscriptions"), QStringLiteral("subscription_freezes")},
        pacedLoader(std::move(loader), std::function<bool()>([syncing] { return syncing && syncing->state(); })),
        [self](const QList<MemberListItem>& items) {
            if (self) self->deliver(items);
        },
        [self](std::exception_ptr error) {
            if (self) self->fail(std::move(error));
        },
        this);
}

void MembersListQuery::deliver(const QList<MemberListItem>& items)
{
    // The list it replaces can be tens of megabytes: whoever holds it last frees it on the pool.
    QList<MemberListItem> old = hasValue() ? value() : QList<MemberListItem>();
    // The copy in old shares its data with the stored list, so replacing the value here cannot be
    // what frees it.
    setData(items);
    if (!old.isEmpty()) releaseOnPool(std::move(old));
}

void MembersListQuery::fail(std::exception_ptr error)
{
    // Taken before the error is set, for the same reason as in deliver().
    QList<MemberListItem> old = hasValue() ? value() : QList<MemberListItem>();
    setError(std::move(error));
    if (!old.isEmpty()) releaseOnPool(std::move(old));
}

// The factories below read other providers from the container while constructing, so asking for
// the check-in service also brings up the repository holder.
const frame::Provider<MembersRepositoryHolder> membersRepositoryProvider{
    QStringLiteral("membersRepositoryProvider"),
    [](frame::ProviderContainer& c) { return std::make_unique<MembersRepositoryHolder>(c); }};
const frame::Provider<MembersListQuery> membersListProvider{
    QStringLiteral("membersListProvider"),
    [](frame::ProviderContainer& c) { return std::make_unique<MembersListQuery>(c); }};
const frame::Provider<CheckinServiceHolder> checkinServiceProvider{
    QStringLiteral("checkinServiceProvider"),
    [](frame::ProviderContainer& c) { return std::make_unique<CheckinServiceHolder>(c); }};
const frame::Provider<DropInServiceHolder> dropInServiceProvider{
    QStringLiteral("dropInServiceProvider"),
    [](frame::ProviderContainer& c) { return std::make_unique<DropInServiceHolder>(c); }};

}  // namespace korvane::members
