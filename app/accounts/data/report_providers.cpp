/*
 * Builds the state behind each Accounts report and the lookups the report rows need. A report
 * provider captures its input notifiers when it is built; each load then reads their current
 * values, fixes them in a fetch closure and a cache key, and hands both to the cache loader with a
 * JSON writer and reader. The picked currency, or else the gym's, flows through one computed value
 * into the reports that take a currency. The currency choices and the names come straight from the
 * local database instead. All of them reach the API and the database through one shared
 * repository.
 */
#include "app/accounts/data/report_providers.h"

#include "app/server/server_providers.h"
#include "app/sync/engine/sync_bindings.h"

#include <set>

namespace korvane::accounts {

using frame::ProviderContainer;
using server::ReportMember;
using server::ReportSubscription;

namespace {

// Hands out a shared owner, so a load closure or a running coroutine keeps the repository alive
// for as long as it holds the copy.
std::shared_ptr<ReportsRepository> repositoryOf(ProviderContainer& c)
{
    return c.read(reportsRepositoryProvider).repository;
}

// A null or non-text cell becomes an empty string instead of a throw from std::get. The currency
// list drops such empties, while the lookups store them as an empty name.
QString textOfCell(const db::SqlValue& v)
{
    return std::holds_alternative<QString>(v) ? std::get<QString>(v) : QString();
}

// The parameters are taken by value because the coroutine frame must own them: the caller's copies
// may be gone when the request resumes.
QCoro::Task<server::ReportSummary> fetchSummary(std::shared_ptr<ReportsRepository> repository, QString currency,
                                                QString from, QString to)
{
    server::ReportSummary summary = co_await repository->api().summaryReport(currency, from, to);
    // An answer without a currency is stamped with the one that was asked for. This happens inside
    // the fetch, so the cache loader receives a summary that already names its currency.
    if (!summary.currency) {
        summary.currency = currency;
    }
    co_return summary;
}

// Wraps the member toJson, as readerOf below wraps the static fromJson, in the std::function form
// that the cache loaders take. For the list reports T is the element type, not the list.
template <typename T>
std::function<QJsonObject(const T&)> writerOf()
{
    return [](const T& v) { return v.toJson(); };
}

template <typename T>
std::function<T(const QJsonObject&)> readerOf()
{
    return [](const QJsonObject& o) { return T::fromJson(o); };
}

// The two days of the Accounts period as keys.
std::pair<QString, QString> periodKeys(ProviderContainer& c)
{
    // The period is read at the moment of the call. Loads therefore call this when they start;
    // keys taken while the provider is built would stay at the first period.
    const ReportPeriod& p = c.read(reportPeriodProvider).state();
    return {dateKey(p.from), dateKey(p.to)};
}

}  // namespace

const frame::Provider<ReportsRepositoryHolder> reportsRepositoryProvider{
    "reportsRepositoryProvider", [](ProviderContainer& c) {
        // The repository is shared and may outlive the notifier, so the flag is held by a
        // QPointer. Once the notifier is gone the test answers online, the same as for an unknown
        // state.
        QPointer<sync::OnlineNotifier> online(&c.read(sync::onlineProvider));
        const DeviceClock clock = c.read(deviceClockProvider);
        auto repository = std::make_shared<ReportsRepository>(
            c.read(server::apiClientProvider), c.read(frame::appDatabaseProvider),
            [online] { return !online || online->state().value_or(true); }, clock);
        return std::make_unique<ReportsRepositoryHolder>(ReportsRepositoryHolder{std::move(repository)});
    }};

const frame::Provider<ChosenReportCurrencyNotifier> chosenReportCurrencyProvider{
    "chosenReportCurrencyProvider",
    [](ProviderContainer&) { return std::make_unique<ChosenReportCurrencyNotifier>(); }};

const frame::Provider<frame::Computed<QString>> reportCurrencyProvider{
    "reportCurrencyProvider", [](ProviderContainer& c) {
        // Both notifiers are listed as sources as well as captured: the lambda computes the value,
        // while the list is what tells the computed value to follow them.
        auto* chosen = &c.read(chosenReportCurrencyProvider);
        auto* gym = &c.read(frame::gymCurrencyProvider);
        return std::make_unique<frame::Computed<QString>>(
            [chosen, gym] { return chosen->state().value_or(gym->value()); },
            std::initializer_list<frame::Notifier*>{chosen, gym});
    }};

// The coroutine keeps a mere reference to the database, which must outlive it. The currency is a
// copy because it is used after the awaits.
QCoro::Task<QStringList> collectReportCurrencies(db::DbExecutor& database, QString gymCurrency)
{
    // The set removes duplicates across the four tables and sorts by code unit. Codes are
    // upper-cased before they go in, so "usd" in one table and "USD" in another end up as one
    // entry.
    std::set<QString> codes;
    // SQL cannot bind a table name as a parameter, so it is put into the text; the names come from
    // this fixed list alone.
    for (const char* table : {"payments", "expenses", "daily_entries", "plans"}) {
        const QString sql = QStringLiteral("SELECT currency FROM %1 WHERE currency IS NOT NULL GROUP BY currency")
                                .arg(QLatin1String(table));
        const QList<db::ResultRow> rows = co_await database.customSelect(sql);
        for (const db::ResultRow& row : rows) {
            const QString code = textOfCell(row.at(0)).toUpper();
            if (!code.isEmpty()) {
                codes.insert(code);
            }
        }
    }
    // The gym's code is taken out of the set so that it can lead the list without appearing twice.
    // With gym "eur" and rows "usd", "EUR" and "chf", the set holds CHF, EUR, USD; erasing EUR
    // leaves CHF, USD, and the result is EUR, CHF, USD.
    const QString gym = gymCurrency.toUpper();
    codes.erase(gym);
    QStringList out{gym};
    for (const QString& code : codes) {
        out.append(code);
    }
    co_return out;
}

const frame::Provider<ReportState<QStringList>> currenciesProvider{
    "currenciesProvider", [](ProviderContainer& c) {
        // The gym currency is the one input followed here. A new currency in the tables shows up
        // after someone invalidates this state, as the refreshes and the screen's reaction to
        // local writes do.
        auto* gym = &c.read(frame::gymCurrencyProvider);
        std::shared_ptr<ReportsRepository> repository = repositoryOf(c);
        return std::make_unique<ReportState<QStringList>>(
            [repository, gym] { return collectReportCurrencies(repository->database(), gym->value()); },
            std::initializer_list<frame::Notifier*>{gym});
    }};

QCoro::Task<ReportLookups> readReportLookups(db::DbExecutor& database)
{
    ReportLookups lookups;
    const QString usersSql = QStringLiteral("SELECT id, name FROM users");
    const QString plansSql = QStringLiteral("SELECT id, name FROM plans");
    const QList<db::ResultRow> users = co_await database.customSelect(usersSql);
    const QList<db::ResultRow> plans = co_await database.customSelect(plansSql);
    for (const db::ResultRow& row : users) {
        // A row whose id is not an integer is skipped, since std::get would throw on it and fail
        // the whole read. If an id came twice, the later row would replace the earlier name.
        if (std::holds_alternative<qint64>(row.at(0))) {
            lookups.userNames.insert(std::get<qint64>(row.at(0)), textOfCell(row.at(1)));
        }
    }
    for (const db::ResultRow& row : plans) {
        if (std::holds_alternative<qint64>(row.at(0))) {
            lookups.planNames.insert(std::get<qint64>(row.at(0)), textOfCell(row.at(1)));
        }
    }
    co_return lookups;
}

const frame::Provider<frame::AsyncState<ReportLookups>> reportLookupsProvider{
    "reportLookupsProvider", [](ProviderContainer& c) {
        auto state = std::make_unique<frame::AsyncState<ReportLookups>>();
        state->run(readReportLookups(repositoryOf(c)->database()));
        return state;
    }};

const frame::Provider<SummaryReportState> revenueSummaryProvider{
    "revenueSummaryProvider", [](ProviderContainer& c) {
        auto* period = &c.read(reportPeriodProvider);
        auto* currency = &c.read(reportCurrencyProvider);
        std::shared_ptr<ReportsRepository> repository = repositoryOf(c);
        // ReportState calls this at each start. The container is captured by reference, so it must
        // outlive the state.
        return std::make_unique<SummaryReportState>(
            [&c, repository, currency] {
                // Dates and currency are fixed once per load, so the key and the request describe
                // the same report even if an input changes while the request runs. Such a change
                // starts a newer load, and the older result is then ignored by its generation.
                const auto [from, to] = periodKeys(c);
                const QString cur = currency->value();
                std::function<QCoro::Task<server::ReportSummary>()> fetch = [repository, cur, from, to] {
                    return fetchSummary(repository, cur, from, to);
                };
                // All three parts belong in the key, or a saved copy for another period or
                // currency would be taken for this one. The arguments go in with a single arg()
                // call, so inserted text is not searched for placeholders again.
                return loadCachedReport<server::ReportSummary>(QStringLiteral("summary:%1:%2:%3").arg(from, to, cur),
                                                               fetch, writerOf<server::ReportSummary>(),
                                                               readerOf<server::ReportSummary>(), repository);
            },
            std::initializer_list<frame::Notifier*>{period, currency});
    }};

const frame::Provider<RevenueReportState> revenueProvider{
    "revenueProvider", [](ProviderContainer& c) {
        auto* period = &c.read(reportPeriodProvider);
        auto* currency = &c.read(reportCurrencyProvider);
        std::shared_ptr<ReportsRepository> repository = repositoryOf(c);
        // The constructor merely queues the first load for the next turn of the event loop. That
        // leaves time to set the activity condition below before it is first asked.
        auto state = std::make_unique<RevenueReportState>(
            [&c, repository, currency, period] {
                const auto [from, to] = periodKeys(c);
                const QString cur = currency->value();
                // The step is derived from the same period as the dates and is part of the key,
                // because the same two days at another step are a different series. Note that the
                // API takes it between from and to, while the key puts it first.
                const ReportGranularity step = period->state().granularity();
                std::function<QCoro::Task<server::RevenueReport>()> fetch = [repository, cur, from, to, step] {
                    return repository->api().revenueReport(cur, from, step, to);
                };
                return loadCachedReport<server::RevenueReport>(
                    QStringLiteral("revenue:%1:%2:%3:%4").arg(granularityText(step), from, to, cur), fetch,
                    writerOf<server::RevenueReport>(), readerOf<server::RevenueReport>(), repository);
            },
            std::initializer_list<frame::Notifier*>{period, currency});
        // A single day has no series to draw: no request, also on a refresh.
        state->setActive([period] { return !period->state().isSingleDay(); });
        return state;
    }};

const frame::Provider<CashBookReportState> cashBookProvider{
    "cashBookProvider", [](ProviderContainer& c) {
        // The cash book follows its own day, not the Accounts period, so moving the period does
        // not reload it.
        auto* day = &c.read(cashBookDayProvider);
        auto* currency = &c.read(reportCurrencyProvider);
        std::shared_ptr<ReportsRepository> repository = repositoryOf(c);
        return std::make_unique<CashBookReportState>(
            [repository, currency, day] {
                const QString date = dateKey(day->state());
                const QString cur = currency->value();
                std::function<QCoro::Task<server::CashBook>()> fetch = [repository, cur, date] {
                    return repository->api().cashBookReport(cur, date);
                };
                return loadCachedReport<server::CashBook>(QStringLiteral("cash-book:%1:%2").arg(date, cur), fetch,
                                                          writerOf<server::CashBook>(), readerOf<server::CashBook>(),
                                                          repository);
            },
            std::initializer_list<frame::Notifier*>{day, currency});
    }};

const frame::Provider<SubscriptionListState> customPricesProvider{
    "customPricesProvider", [](ProviderContainer& c) {
        auto* period = &c.read(reportPeriodProvider);
        std::shared_ptr<ReportsRepository> repository = repositoryOf(c);
        return std::make_unique<SubscriptionListState>(
            [&c, repository] {
                // Neither the request nor the key has a currency, and the currency is not an input
                // either: switching it leaves this list as it is.
                const auto [from, to] = periodKeys(c);
                std::function<QCoro::Task<QList<ReportSubscription>>()> fetch = [repository, from, to] {
                    return repository->api().customPricesReport(from, to);
                };
                return loadCachedReportList<ReportSubscription>(QStringLiteral("custom-prices:%1:%2").arg(from, to),
                                                                fetch, writerOf<ReportSubscription>(),
                                                                readerOf<ReportSubscription>(), repository);
            },
            std::initializer_list<frame::Notifier*>{period});
    }};

const frame::Provider<MemberListState> expiringMembersProvider{
    "expiringMembersProvider", [](ProviderContainer& c) {
        std::shared_ptr<ReportsRepository> repository = repositoryOf(c);
        // With no inputs, the list loads once after it is built and then again when it is
        // invalidated. The request takes no arguments, so one constant key is enough.
        return std::make_unique<MemberListState>(
            [repository] {
                std::function<QCoro::Task<QList<ReportMember>>()> fetch = [repository] {
                    return repository->api().expiringMembersReport();
                };
                return loadCachedReportList<ReportMember>(QStringLiteral("expiring:7"), fetch, writerOf<ReportMember>(),
                                                          readerOf<ReportMember>(), repository);
            },
            std::initializer_list<frame::Notifier*>{});
    }};

const frame::Provider<MemberListState> inactiveMembersProvider{
    "inactiveMembersProvider", [](ProviderContainer& c) {
        std::shared_ptr<ReportsRepository> repository = repositoryOf(c);
        // No inputs here either: a reload needs an explicit invalidate().
        return std::make_unique<MemberListState>(
            [repository] {
                std::function<QCoro::Task<QList<ReportMember>>()> fetch = [repository] {
                    return repository->api().inactiveMembersReport();
                };
                return loadCachedReportList<ReportMember>(QStringLiteral("inactive:14"), fetch,
                                                          writerOf<ReportMember>(), readerOf<ReportMember>(),
                                                          repository);
            },
            std::initializer_list<frame::Notifier*>{});
    }};

const frame::Provider<FrequentGuestsReportState> frequentGuestsProvider{
    "frequentGuestsProvider", [](ProviderContainer& c) {
        auto* month = &c.read(guestsMonthProvider);
        auto* currency = &c.read(reportCurrencyProvider);
        std::shared_ptr<ReportsRepository> repository = repositoryOf(c);
        return std::make_unique<FrequentGuestsReportState>(
            [repository, currency, month] {
                // The month comes from its own notifier, independent of the Accounts period.
                const QString monthText = monthKey(month->state());
                const QString cur = currency->value();
                std::function<QCoro::Task<server::FrequentGuestsReport>()> fetch = [repository, cur, monthText] {
                    return repository->api().frequentGuestsReport(cur, monthText);
                };
                // The 4 is a fixed part of the key and is not passed to the request. For EUR the
                // key is "guests:", the month text, then ":4:EUR".
                return loadCachedReport<server::FrequentGuestsReport>(
                    QStringLiteral("guests:%1:4:%2").arg(monthText, cur), fetch,
                    writerOf<server::FrequentGuestsReport>(), readerOf<server::FrequentGuestsReport>(), repository);
            },
            std::initializer_list<frame::Notifier*>{month, currency});
    }};

QCoro::Task<void> refreshAccounts(ProviderContainer& c)
{
    // The period moves first so that the loads below see the new dates. Loads start at the next
    // turn, so a reload caused by the period change and the explicit one merge into one.
    c.read(reportPeriodProvider).refresh();
    c.read(currenciesProvider).invalidate();
    c.read(revenueProvider).invalidate();
    QPointer<SummaryReportState> summary(&c.read(revenueSummaryProvider));
    // Must come before future(): it sets the phase to Loading at once, so the wait covers the new
    // load. Without it, future() would return the old value immediately.
    summary->invalidate();
    try {
        co_await summary->future();
    } catch (...) {
        // The summary section shows it.
    }
}

}  // namespace korvane::accounts
