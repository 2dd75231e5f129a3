/*
 * Turns the report states of the Accounts screen into plain maps, lists and texts for a view.
 * Setting the app finds its container, and attaching wires the notifiers to the one changed
 * signal, after which the view reads the getters again; they compute from the current state at
 * each call. The summary is bound on attaching, the revenue not until the period is longer than a
 * day. Local writes and a manual refresh both work by invalidating the providers, whose own
 * signals then bring the new figures here.
 */
#include "app/accounts/views/accounts_screen.h"

#include "app/accounts/views/accounts_texts.h"
#include "app/accounts/views/report_views.h"
#include "app/accounts/views/revenue_chart.h"
#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"

#include <QTimer>

namespace korvane::accounts {

namespace {

namespace tx = texts;

QVariantMap accountsLink(const char* icon, const frame::AppText& title, const char* route, bool english)
{
    return {{QStringLiteral("icon"), QString::fromLatin1(icon)},
            {QStringLiteral("title"), title.pick(english)},
            {QStringLiteral("route"), QString::fromLatin1(route)}};
}

// The Accounts refresh; the revenue is left alone for a single day, so that a day never
// asks for a series.
QCoro::Task<void> refreshAccountsScreen(frame::ProviderContainer& c)
{
    // The period is re-anchored before its length is asked, so the branch is chosen for the new
    // dates. On the longer path refreshAccounts() refreshes it once more as its own first step.
    auto& period = c.read(reportPeriodProvider);
    period.refresh();
    if (!period.state().isSingleDay()) {
        co_await refreshAccounts(c);
        co_return;
    }
    // The same work as refreshAccounts() without the revenue. refreshReport() waits for the
    // summary and leaves a failure in its state.
    c.read(currenciesProvider).invalidate();
    co_await refreshReport(c, revenueSummaryProvider);
}

}  // namespace

AccountsScreenController::AccountsScreenController(QObject* parent) : QObject(parent) {}

void AccountsScreenController::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    // When no container is found, nothing is attached. As long as c_ is null the getters that
    // depend on it return empty or default values.
    if (frame::ProviderContainer* c = frame::AppScope::containerFor(app)) attach(*c);
    emit changed();
}

void AccountsScreenController::attach(frame::ProviderContainer& c)
{
    c_ = &c;
    // A summary has no rows to count, so the count is a constant 1; the revenue binding counts its
    // points instead.
    summary_ = bindReport(c.read(revenueSummaryProvider), [](const server::ReportSummary&) { return 1; });
    for (frame::Notifier* n : std::initializer_list<frame::Notifier*>{
             summary_.state, &c.read(currenciesProvider), &c.read(reportCurrencyProvider),
             &c.read(frame::localeProvider), &c.read(frame::gymContextProvider)}) {
        connect(n, &frame::Notifier::changed, this, &AccountsScreenController::changed);
    }
    // The period has its own handler because the order matters: the revenue must be bound before
    // changed() makes the view read the chart again.
    connect(&c.read(reportPeriodProvider), &frame::Notifier::changed, this, [this] {
        followRevenue();
        emit changed();
    });
    connect(&c.read(frame::appDatabaseProvider), &db::AppDatabase::tablesUpdated, this,
            &AccountsScreenController::followLocalWrites);
    // Covers the period as it stands now, for which no change signal will come.
    followRevenue();
    emit changed();
}

void AccountsScreenController::followLocalWrites(const QSet<QString>& tables)
{
    // What the figures are made of: a sale, a drop-in, an expense, a visit, a member.
    static const QSet<QString> moving{QStringLiteral("payments"),      QStringLiteral("expenses"),
                                      QStringLiteral("daily_entries"), QStringLiteral("checkins"),
                                      QStringLiteral("subscriptions"), QStringLiteral("subscription_freezes"),
                                      QStringLiteral("members")};
    // Tables outside the set are ignored, and so are writes that arrive while a reload is already
    // waiting, since that reload will read their rows too.
    if (!c_ || reloadPending_ || !tables.intersects(moving)) return;
    // A burst of writes (a sale and its payment, a pulled page) makes one reload.
    reloadPending_ = true;
    // Later writes do not restart the timer, so a steady stream cannot put the reload off. Writes
    // at 0, 100 and 240 ms give one reload at about 250 ms; one at 300 ms starts the next wait.
    // With this as the context object, the call is dropped if the controller is destroyed first.
    QTimer::singleShot(250, this, [this] {
        reloadPending_ = false;
        if (!c_) return;
        // The saved copy may show first; the caption says when each figure is from.
        c_->read(currenciesProvider).invalidate();
        c_->read(revenueSummaryProvider).invalidate();
        // Skipping a single day loses nothing: a longer period is itself a change that makes the
        // revenue load.
        if (!singleDay()) c_->read(revenueProvider).invalidate();
    });
}

void AccountsScreenController::followRevenue()
{
    // Binds at most once: a second connect would emit changed() twice for each revenue update. The
    // binding stays when the period shrinks back to a day, so callers can call this freely after a
    // period change.
    if (!c_ || revenue_.state || singleDay()) return;
    revenue_ = bindReport(c_->read(revenueProvider), [](const server::RevenueReport& r) { return r.points.size(); });
    connect(revenue_.state, &frame::Notifier::changed, this, &AccountsScreenController::changed);
}

bool AccountsScreenController::english() const
{
    // Without a container, and for each locale other than "en", the other language is picked.
    return c_ && c_->read(frame::localeProvider).state() == QLatin1String("en");
}

bool AccountsScreenController::singleDay() const
{
    return c_ && c_->read(reportPeriodProvider).state().isSingleDay();
}

bool AccountsScreenController::showCurrencyChips() const
{
    if (!c_) return false;
    const auto& currencies = c_->read(currenciesProvider);
    // The gym's own currency is in each loaded list, so a size of 1 means there is nothing to
    // choose. hasValue() stays true during a reload, which keeps the chips from vanishing
    // meanwhile.
    return currencies.hasValue() && currencies.value().size() > 1;
}

QVariantList AccountsScreenController::currencyChips() const
{
    QVariantList out;
    if (!showCurrencyChips()) return out;
    for (const QString& code : c_->read(currenciesProvider).value()) {
        out.append(QVariantMap{{QStringLiteral("value"), code}, {QStringLiteral("label"), code}});
    }
    return out;
}

QString AccountsScreenController::currency() const
{
    return c_ ? c_->read(reportCurrencyProvider).value() : QString();
}

void AccountsScreenController::chooseCurrency(const QString& code)
{
    if (!c_) return;
    // The chips are upper-cased but the gym's value may not be, hence the comparison without case.
    // Picking the gym's currency clears the choice instead of storing it, so the reports follow a
    // later change of that currency: with gym "eur", the chip "EUR" stores nothing and the report
    // currency stays "eur".
    const bool gymOwn = code.compare(c_->read(frame::gymCurrencyProvider).value(), Qt::CaseInsensitive) == 0;
    c_->read(chosenReportCurrencyProvider).setState(gymOwn ? std::nullopt : std::optional<QString>(code));
}

QString AccountsScreenController::summaryMode() const
{
    const QString mode = reportSectionMode(summary_);
    // The summary is not a list, so both loaded modes count as data; summaryNote() tells when
    // nothing was recorded. Other modes, such as "error", pass through.
    return mode == QLatin1String("rows") || mode == QLatin1String("empty") ? QStringLiteral("data") : mode;
}

QVariantMap AccountsScreenController::summaryCaption() const
{
    // The test is for a value, not for the mode, so the caption stays with the last figures during
    // a reload or after a failed one. summary_.state is set after c_ in attach(), so c_ can be
    // used below.
    if (!summary_.state || !summary_.hasValue()) return {};
    return freshnessView(summary_.at(), summary_.fromCache(), c_->read(deviceClockProvider)(),
                         c_->read(frame::gymContextProvider).value(), english())
        .toMap();
}

QString AccountsScreenController::summaryNote() const
{
    if (!summary_.state || !summary_.hasValue()) return {};
    return summaryIsEmpty(c_->read(revenueSummaryProvider).value().data) ? tx::nothingRecorded.pick(english())
                                                                         : QString();
}

QVariantMap AccountsScreenController::profit() const
{
    if (!summary_.state || !summary_.hasValue()) return {};
    return profitCardView(c_->read(revenueSummaryProvider).value().data, currency(),
                          c_->read(frame::gymContextProvider).value(), english())
        .toMap();
}

QVariantMap AccountsScreenController::figures() const
{
    if (!summary_.state || !summary_.hasValue()) return {};
    const auto view = dashboardFiguresView(c_->read(revenueSummaryProvider).value().data, currency(),
                                           c_->read(frame::gymContextProvider).value(), english());
    // The view is optional; without one the map is empty.
    return view ? view->toMap() : QVariantMap{};
}

QVariantMap AccountsScreenController::summaryError() const
{
    if (summaryMode() != QLatin1String("error")) return {};
    return reportErrorView(summary_.error(), english()).toMap();
}

QString AccountsScreenController::chartMode() const
{
    // Asked before the revenue binding, which may not exist yet or may still hold the series of an
    // earlier, longer period.
    if (singleDay()) return QStringLiteral("singleDay");
    const QString mode = reportSectionMode(revenue_);
    return mode == QLatin1String("rows") || mode == QLatin1String("empty") ? QStringLiteral("data") : mode;
}

QVariant AccountsScreenController::revenue() const
{
    if (chartMode() != QLatin1String("data")) return {};
    return QVariant::fromValue(c_->read(revenueProvider).value().data);
}

QVariantMap AccountsScreenController::chartCaption() const
{
    // Only a saved copy says how old it is under the chart.
    if (chartMode() != QLatin1String("data") || !revenue_.fromCache()) return {};
    return freshnessView(revenue_.at(), true, c_->read(deviceClockProvider)(),
                         c_->read(frame::gymContextProvider).value(), english())
        .toMap();
}

QVariantMap AccountsScreenController::chartError() const
{
    if (chartMode() != QLatin1String("error")) return {};
    return reportErrorView(revenue_.error(), english()).toMap();
}

QVariantList AccountsScreenController::links() const
{
    // The titles are picked at each call, so the list follows the locale, whose change is
    // forwarded through changed().
    const bool en = english();
    return {accountsLink("receipt", tx::expenses, "/accounts/expenses", en),
            accountsLink("hourglass", tx::expiringSoon, "/accounts/expiring", en),
            accountsLink("person-off", tx::inactiveMembers, "/accounts/inactive", en),
            accountsLink("walk", tx::frequentGuests, "/accounts/guests", en),
            accountsLink("price-change", tx::customPrices, "/accounts/custom-prices", en),
            accountsLink("point-of-sale", tx::cashBook, "/accounts/cash-book", en)};
}

QVariantMap AccountsScreenController::texts() const
{
    const bool en = english();
    return {{QStringLiteral("title"), tx::accountsTitle.pick(en)},
            {QStringLiteral("currency"), tx::currency.pick(en)},
            {QStringLiteral("chartNote"), tx::chartForLongerPeriods.pick(en)},
            {QStringLiteral("details"), tx::details.pick(en)},
            {QStringLiteral("errorTitle"), tx::loadFailedTitle.pick(en)},
            {QStringLiteral("tryAgain"), tx::tryAgain.pick(en)}};
}

void AccountsScreenController::refresh()
{
    // A refresh asked for while one is running is dropped, not queued.
    if (!c_ || refreshing_) return;
    runRefresh(QPointer<AccountsScreenController>(this));
}

QCoro::Task<> AccountsScreenController::runRefresh(QPointer<AccountsScreenController> self)
{
    // Read before the first suspension, while the controller is known to exist. Later steps go
    // through the QPointer, since the controller may be destroyed during the wait.
    frame::ProviderContainer& c = *self->c_;
    self->refreshing_ = true;
    emit self->changed();
    try {
        // Exceptions must not leave this block: refreshing_ would then stay true and block each
        // later refresh().
        co_await refreshAccountsScreen(c);
    } catch (...) {
        // The summary section shows the failure.
    }
    if (!self) co_return;
    self->refreshing_ = false;
    // The refresh may have moved the period, so the revenue is bound here if it is due and not
    // bound yet.
    self->followRevenue();
    emit self->changed();
}

}  // namespace korvane::accounts
