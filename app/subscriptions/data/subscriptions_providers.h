#pragma once
// Subscriptions and plans in the provider container. The repositories are made once per
// database and read the session, the clocks and the permissions at call time, so a
// repository never acts on a stale session; a call in progress keeps its repository
// alive (frame::keepAlive).
#include "app/frame/frame_providers.h"
#include "app/subscriptions/data/plans_repository.h"
#include "app/subscriptions/data/subscriptions_repository.h"

#include <memory>

namespace korvane::subscriptions {

// Follows the signed-in session: the user's role and the gym's custom-price setting.
class PaymentOptionsNotifier : public frame::StateNotifier<PaymentOptions> {
public:
    explicit PaymentOptionsNotifier(frame::ProviderContainer& c);

private:
    void update();
    frame::ProviderContainer* c_;
};

class SubscriptionsRepositoryHolder : public frame::Notifier {
    Q_OBJECT
public:
    explicit SubscriptionsRepositoryHolder(frame::ProviderContainer& c);
    SubscriptionsRepository& repository() const { return *current_; }
    std::shared_ptr<SubscriptionsRepository> shared() const { return current_; }

private:
    std::shared_ptr<SubscriptionsRepository> current_;
};

class PlansRepositoryHolder : public frame::Notifier {
    Q_OBJECT
public:
    explicit PlansRepositoryHolder(frame::ProviderContainer& c);
    PlansRepository& repository() const { return *current_; }
    std::shared_ptr<PlansRepository> shared() const { return current_; }

private:
    std::shared_ptr<PlansRepository> current_;
};

// One payment's receipt: loaded when made, then again after every committed write to the
// tables it is read from, one load at a time and in order, for as long as it lives.
// None when the payment is not stored here.
class ReceiptQuery : public frame::AsyncState<std::optional<ReceiptData>> {
public:
    ReceiptQuery(frame::ProviderContainer& c, const QString& paymentId);
};

using PlanListQuery = WatchedQuery<QList<db::PlanRow>>;
using PlansByIdQuery = WatchedQuery<PlansById>;

extern const frame::Provider<PaymentOptionsNotifier> paymentOptionsProvider;
extern const frame::Provider<SubscriptionsRepositoryHolder> subscriptionsRepositoryProvider;
extern const frame::Provider<PlansRepositoryHolder> plansRepositoryProvider;
// Plans not deleted: active first, then by sort order and id.
extern const frame::Provider<PlanListQuery> plansProvider;
// Membership plans on sale: active, not deleted, by sort order and id.
extern const frame::Provider<PlanListQuery> activeMembershipPlansProvider;
// Daily plans on sale: active, not deleted, by sort order and id.
extern const frame::Provider<PlanListQuery> dailyPlansProvider;
// Every stored plan by id, archived and inactive ones too.
extern const frame::Provider<PlansByIdQuery> plansByIdProvider;
extern const frame::Provider<PlansCurrencyNoticeNotifier> plansCurrencyNoticeProvider;
// By payment id; one listener per payment id.
extern const frame::ProviderFamily<ReceiptQuery, QString> receiptProvider;

}  // namespace korvane::subscriptions
