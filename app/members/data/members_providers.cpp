#include "app/members/data/members_providers.h"

#include "app/sync/core/sync_providers.h"

#include <algorithm>

namespace korvane::members {

Clock serverClockOf(qint64 offsetMs)
{
    return [offsetMs] { return db::DateTime::nowUtc().addMicros(offsetMs * 1000); };
}

qint64 reloadPauseMs(qint64 lastLoadMs, qint64 sinceLastEndMs, bool syncing)
{
    const qint64 gap = syncing ? std::min<qint64>(4 * lastLoadMs, 2000) : std::min<qint64>(lastLoadMs, 1000);
    return std::max<qint64>(0, gap - sinceLastEndMs);
}

namespace {
SyncPoke pokeOf(frame::ProviderContainer& c)
{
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
    return [guard] { return guard ? deskUserId(guard->state()) : qint64(0); };
}
}  // namespace

MembersRepositoryHolder::MembersRepositoryHolder(frame::ProviderContainer& c) : c_(&c)
{
    rebuild();
    connect(&c.read(deskSessionProvider), &frame::Notifier::changed, this, [this] { rebuild(); });
    connect(&c.read(sync::serverClockProvider), &frame::Notifier::changed, this, [this] { rebuild(); });
}

void MembersRepositoryHolder::rebuild()
{
    const std::optional<DeskSession>& session = c_->read(deskSessionProvider).state();
    const qint64 offset = c_->read(sync::serverClockProvider).state().offsetMs;
    current_ = std::make_shared<MembersRepository>(c_->read(frame::appDatabaseProvider), userIdOf(*c_),
                                                   serverClockOf(offset), deskExpiringWindow(session), pokeOf(*c_));
    emit changed();
}

CheckinServiceHolder::CheckinServiceHolder(frame::ProviderContainer& c) : c_(&c)
{
    rebuild();
    auto& repo = c.read(membersRepositoryProvider);
    connect(&repo, &frame::Notifier::changed, this, [this] { rebuild(); });
    connect(&c.read(deskSessionProvider), &frame::Notifier::changed, this, [this] {
        const std::optional<DeskSession>& s = c_->read(deskSessionProvider).state();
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
    const qint64 offset = c_->read(sync::serverClockProvider).state().offsetMs;
    repository_ = c_->read(membersRepositoryProvider).shared();
    current_ = std::make_shared<CheckinService>(c_->read(frame::appDatabaseProvider), *repository_, userIdOf(*c_),
                                                serverClockOf(offset), pokeOf(*c_), zone_);
    emit changed();
}

DropInServiceHolder::DropInServiceHolder(frame::ProviderContainer& c) : c_(&c)
{
    rebuild();
    connect(&c.read(sync::serverClockProvider), &frame::Notifier::changed, this, [this] { rebuild(); });
    connect(&c.read(deskSessionProvider), &frame::Notifier::changed, this, [this] {
        const std::optional<DeskSession>& s = c_->read(deskSessionProvider).state();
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
    const qint64 offset = c_->read(sync::serverClockProvider).state().offsetMs;
    current_ = std::make_shared<DropInService>(c_->read(frame::appDatabaseProvider), userIdOf(*c_),
                                               serverClockOf(offset), currency_, pokeOf(*c_));
    emit changed();
}

const frame::Provider<MembersRepositoryHolder> membersRepositoryProvider{
    QStringLiteral("membersRepositoryProvider"),
    [](frame::ProviderContainer& c) { return std::make_unique<MembersRepositoryHolder>(c); }};
const frame::Provider<CheckinServiceHolder> checkinServiceProvider{
    QStringLiteral("checkinServiceProvider"),
    [](frame::ProviderContainer& c) { return std::make_unique<CheckinServiceHolder>(c); }};
const frame::Provider<DropInServiceHolder> dropInServiceProvider{
    QStringLiteral("dropInServiceProvider"),
    [](frame::ProviderContainer& c) { return std::make_unique<DropInServiceHolder>(c); }};

}  // namespace korvane::members
