#pragma once
// Each report bound to its inputs and its cache key, the report currency and its choices,
// and the local names that report rows show. A report reloads when one of its inputs
// changes or when it is invalidated, and keeps its last value meanwhile.
#include "app/accounts/data/report_cache.h"
#include "app/accounts/data/report_period.h"
#include "app/accounts/data/report_state.h"
#include "app/frame/frame_providers.h"
#include "app/server/report_models.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <optional>

namespace korvane::accounts {

struct ReportsRepositoryHolder {
    std::shared_ptr<ReportsRepository> repository;
};
// The online flag is read at each load without following it; unknown counts as online.
extern const frame::Provider<ReportsRepositoryHolder> reportsRepositoryProvider;

// The currency the Accounts screen picked; none means the gym's.
class ChosenReportCurrencyNotifier : public frame::StateNotifier<std::optional<QString>> {};
extern const frame::Provider<ChosenReportCurrencyNotifier> chosenReportCurrencyProvider;
// The picked currency, else the gym's.
extern const frame::Provider<frame::Computed<QString>> reportCurrencyProvider;

// The upper-cased gym currency first, then every other currency of the local payments,
// expenses, daily entries and plans, upper-cased, once each, in code-unit order.
QCoro::Task<QStringList> collectReportCurrencies(db::DbExecutor& database, QString gymCurrency);
extern const frame::Provider<ReportState<QStringList>> currenciesProvider;

// Names of every local user and plan, deactivated and deleted ones too; read once.
struct ReportLookups {
    QHash<qint64, QString> userNames;
    QHash<qint64, QString> planNames;

    bool operator==(const ReportLookups&) const = default;
};
QCoro::Task<ReportLookups> readReportLookups(db::DbExecutor& database);
extern const frame::Provider<frame::AsyncState<ReportLookups>> reportLookupsProvider;

using SummaryReportState = ReportState<CachedReport<server::ReportSummary>>;
using RevenueReportState = ReportState<CachedReport<server::RevenueReport>>;
using CashBookReportState = ReportState<CachedReport<server::CashBook>>;
using SubscriptionListState = ReportState<CachedReport<QList<server::ReportSubscription>>>;
using MemberListState = ReportState<CachedReport<QList<server::ReportMember>>>;
using FrequentGuestsReportState = ReportState<CachedReport<server::FrequentGuestsReport>>;

// "summary:" from ":" to ":" currency
extern const frame::Provider<SummaryReportState> revenueSummaryProvider;
// "revenue:" granularity ":" from ":" to ":" currency
extern const frame::Provider<RevenueReportState> revenueProvider;
// "cash-book:" day ":" currency
extern const frame::Provider<CashBookReportState> cashBookProvider;
// "custom-prices:" from ":" to
extern const frame::Provider<SubscriptionListState> customPricesProvider;
// "expiring:7"
extern const frame::Provider<MemberListState> expiringMembersProvider;
// "inactive:14"
extern const frame::Provider<MemberListState> inactiveMembersProvider;
// "guests:" month ":4:" currency
extern const frame::Provider<FrequentGuestsReportState> frequentGuestsProvider;

// Loads one report again and waits for it; its failure stays in the report's state.
template <typename T>
QCoro::Task<void> refreshReport(frame::ProviderContainer& c, const frame::Provider<ReportState<T>>& provider)
{
    QPointer<ReportState<T>> state(&c.read(provider));
    state->invalidate();
    try {
        co_await state->future();
    } catch (...) {
        // The report's view shows it.
    }
}

// Re-anchors the Accounts period to today, then reloads the currencies, the summary and
// the revenue; waits for the summary.
QCoro::Task<void> refreshAccounts(frame::ProviderContainer& c);

}  // namespace korvane::accounts
