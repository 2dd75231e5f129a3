/*
 * Wires the subscription and plan repositories, their watched queries and the receipts into the
 * provider container. The holders fill each repository's Sources with small closures that look up
 * the user, permissions, currency and expiring window when called, through QPointers that turn
 * null once the notifier behind them is gone. PaymentOptionsNotifier turns the session into the
 * permissions those closures read. The query providers each wrap one watched query of the app
 * database, while ReceiptQuery reloads through the repository.
 */
#include "app/subscriptions/data/subscriptions_providers.h"

#include "app/members/core/desk_session.h"
#include "app/members/data/members_providers.h"
#include "app/server/server_providers.h"
#include "app/server/session/session_controller.h"
#include "app/sync/core/sync_providers.h"

#include <QPointer>

namespace korvane::subscriptions {

namespace {

// The callback is copied when the repository is made, and an empty one is skipped on each call, so
// a container without sync still works.
std::function<void()> afterWriteOf(frame::ProviderContainer& c)
{
    const frame::SyncCallback callback = c.read(frame::localChangeProvider);
    return [callback] {
        if (callback) {
            callback();
        }
    };
}

// Gives 0 once the desk session notifier is destroyed, instead of reading through a dangling
// pointer.
std::function<qint64()> userIdOf(frame::ProviderContainer& c)
{
    QPointer<members::DeskSessionNotifier> desk(&c.read(members::deskSessionProvider));
    return [desk] { return desk ? members::deskUserId(desk->state()) : qint64(0); };
}

db::DateTime deviceNowUtc()
{
    return db::DateTime::nowUtc();
}

}  // namespace

PaymentOptionsNotifier::PaymentOptionsNotifier(frame::ProviderContainer& c) : c_(&c)
{
    // Sets the first state at once; the connections below only report later changes.
    update();
    connect(&c.read(frame::sessionProvider), &frame::Notifier::changed, this, [this] { update(); });
    connect(&c.read(members::deskSessionProvider), &frame::Notifier::changed, this, [this] { update(); });
}

void PaymentOptionsNotifier::update()
{
    // Any other kind of session notifier gives a null pointer here and is treated as signed out.
    auto* controller = dynamic_cast<session::SessionController*>(&c_->read(frame::sessionProvider));
    const session::SessionPtr s = controller ? controller->session() : nullptr;
    if (!s) {
        setState(PaymentOptions::of(false, false, false));
        return;
    }
    // The owner flag and the staff price setting go in separately: PaymentOptions::of() decides
    // what each of them allows.
    setState(PaymentOptions::of(true, s->user.role == server::UserRole::owner, s->gym.settings.staffCanOverridePrice));
}

SubscriptionsRepositoryHolder::SubscriptionsRepositoryHolder(frame::ProviderContainer& c)
{
    QPointer<members::DeskSessionNotifier> desk(&c.read(members::deskSessionProvider));
    QPointer<PaymentOptionsNotifier> options(&c.read(paymentOptionsProvider));
    // Turns a permission field into a closure that reads it at call time, so a role change counts
    // from the next call. Without the notifier the answer is false, so the permission is missing
    // rather than granted.
    const auto option = [options](bool PaymentOptions::*field) {
        return [options, field] { return options ? options->state().*field : false; };
    };
    SubscriptionsRepository::Sources s;
    s.currentUserId = userIdOf(c);
    s.isOwner = option(&PaymentOptions::isOwner);
    s.canCustomPrice = option(&PaymentOptions::canCustomPrice);
    s.canFreeze = option(&PaymentOptions::canFreeze);
    // A destroyed notifier is passed on as no session, the same value the desk helpers get for an
    // absent one.
    s.gymCurrency = [desk] { return members::deskCurrency(desk ? desk->state() : std::nullopt); };
    s.serverNow = members::serverClockOf(c.read(sync::serverClockProvider));
    s.expiringWindowDays = [desk] { return members::deskExpiringWindow(desk ? desk->state() : std::nullopt); };
    s.deviceNow = deviceNowUtc;
    s.afterWrite = afterWriteOf(c);
    // Made with make_shared because the repository's coroutines take a shared reference to
    // themselves through keepAlive; an object owned in another way could not give one.
    current_ = std::make_shared<SubscriptionsRepository>(c.read(frame::appDatabaseProvider), std::move(s));
}

PlansRepositoryHolder::PlansRepositoryHolder(frame::ProviderContainer& c)
{
    PlansRepository::Sources s;
    s.currentUserId = userIdOf(c);
    s.serverNow = members::serverClockOf(c.read(sync::serverClockProvider));
    s.deviceNow = deviceNowUtc;
    s.afterWrite = afterWriteOf(c);
    current_ = std::make_shared<PlansRepository>(c.read(frame::appDatabaseProvider), c.read(server::apiClientProvider),
                                                 std::move(s));
}

ReceiptQuery::ReceiptQuery(frame::ProviderContainer& c, const QString& paymentId)
{
    // The repository is made once per container and outlives this query (it is read
    // first, so it is disposed of later).
    const std::shared_ptr<SubscriptionsRepository> repository = c.read(subscriptionsRepositoryProvider).shared();
    // Holds the repository and the payment id by value, so a load still running when this query is
    // destroyed keeps all it needs.
    std::function<QCoro::Task<std::optional<ReceiptData>>()> loader = [repository, paymentId]() {
        return repository->loadReceipt(paymentId);
    };
    // A load may finish after the query is gone; the guarded pointer then drops its result or
    // error.
    QPointer<ReceiptQuery> self(this);
    members::reloadOnChange<std::optional<ReceiptData>>(
        c.read(frame::appDatabaseProvider), receiptTables, loader,
        [self](const std::optional<ReceiptData>& value) {
            if (self) self->setData(value);
        },
        [self](std::exception_ptr error) {
            if (self) self->setError(std::move(error));
        },
        this);
}

// The factories below run when a provider is first read, not when these constants are initialised,
// so one may read another that is defined further down.
const frame::Provider<PaymentOptionsNotifier> paymentOptionsProvider{
    QStringLiteral("paymentOptionsProvider"),
    [](frame::ProviderContainer& c) { return std::make_unique<PaymentOptionsNotifier>(c); }};

const frame::Provider<SubscriptionsRepositoryHolder> subscriptionsRepositoryProvider{
    QStringLiteral("subscriptionsRepositoryProvider"),
    [](frame::ProviderContainer& c) { return std::make_unique<SubscriptionsRepositoryHolder>(c); }};

const frame::Provider<PlansRepositoryHolder> plansRepositoryProvider{
    QStringLiteral("plansRepositoryProvider"),
    [](frame::ProviderContainer& c) { return std::make_unique<PlansRepositoryHolder>(c); }};

const frame::Provider<PlanListQuery> plansProvider{
    QStringLiteral("plansProvider"), [](frame::ProviderContainer& c) {
        return std::make_unique<PlanListQuery>(plansQuery(c.read(frame::appDatabaseProvider)));
    }};

const frame::Provider<PlanListQuery> activeMembershipPlansProvider{
    QStringLiteral("activeMembershipPlansProvider"), [](frame::ProviderContainer& c) {
        return std::make_unique<PlanListQuery>(activeMembershipPlansQuery(c.read(frame::appDatabaseProvider)));
    }};

const frame::Provider<PlanListQuery> dailyPlansProvider{
    QStringLiteral("dailyPlansProvider"), [](frame::ProviderContainer& c) {
        return std::make_unique<PlanListQuery>(dailyPlansQuery(c.read(frame::appDatabaseProvider)));
    }};

// Unlike the three lists above, this one applies no filter, so the name of an archived plan can
// still be looked up for an old subscription.
const frame::Provider<PlansByIdQuery> plansByIdProvider{
    QStringLiteral("plansByIdProvider"), [](frame::ProviderContainer& c) {
        return std::make_unique<PlansByIdQuery>(plansByIdQuery(c.read(frame::appDatabaseProvider)));
    }};

const frame::Provider<PlansCurrencyNoticeNotifier> plansCurrencyNoticeProvider{
    QStringLiteral("plansCurrencyNoticeProvider"), [](frame::ProviderContainer& c) {
        return std::make_unique<PlansCurrencyNoticeNotifier>(c.read(frame::sharedPreferencesProvider));
    }};

const frame::ProviderFamily<ReceiptQuery, QString> receiptProvider{
    QStringLiteral("receiptProvider"),
    [](frame::ProviderContainer& c, const QString& paymentId) { return std::make_unique<ReceiptQuery>(c, paymentId); }};

}  // namespace korvane::subscriptions
