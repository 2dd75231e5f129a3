/*
 * Serves four report pages with one controller, told apart by the page name. bind ties the page's
 * report provider to binding_ and follows the providers its rows depend on; each change runs
 * update, which hands the row model a count and a function that builds one row on request. Header,
 * caption, error and empty texts are computed when QML reads them. The custom prices page also
 * looks up member names in the local database and updates again once they arrive. A new page name
 * needs a branch in bind, rowMaker, refresh and the text getters.
 */
#include "app/accounts/views/report_page.h"

#include "app/accounts/views/accounts_texts.h"
#include "app/accounts/views/report_views.h"
#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"

#include <QLoggingCategory>

namespace korvane::accounts {

namespace {

Q_LOGGING_CATEGORY(reportPageLog, "korvane.accounts.page")

namespace tx = texts;

// In this code these numbers only feed the wording of headers and rows. Which members or guests
// are listed is decided by the providers, so a change here alters the text but not the list.
constexpr qint64 kExpiringWindow = 7;
constexpr qint64 kInactiveWindow = 14;
constexpr qint64 kGuestVisits = 4;

QVariantMap emptyNote(const char* icon, const frame::AppText& title, const frame::AppText& body, bool english)
{
    return {{QStringLiteral("icon"), QString::fromLatin1(icon)},
            {QStringLiteral("title"), title.pick(english)},
            {QStringLiteral("body"), body.pick(english)}};
}

QString memberNameQuery()
{
    return QStringLiteral("SELECT name FROM members WHERE id = ?");
}

// Soft-deleted members keep their names here: a report may still name them.
QCoro::Task<QHash<QString, QString>> readLocalMemberNames(db::DbExecutor& database, QStringList ids)
{
    QHash<QString, QString> names;
    // One query runs per id, and an id without a row is left out of the result, so the caller can
    // tell a missing name from an empty one.
    for (const QString& id : ids) {
        QList<db::SqlValue> args;
        args.append(db::SqlValue(id));
        const QList<db::ResultRow> rows = co_await database.customSelect(memberNameQuery(), std::move(args));
        if (!rows.isEmpty()) names.insert(id, std::get<QString>(rows.first().at(0)));
    }
    co_return names;
}

}  // namespace

QString reportSectionMode(const ReportBinding& b)
{
    // No bound report counts as loading. After that the value is checked before the failure, so a
    // report that still has its data stays on screen after a failed reload.
    if (!b.state) return QStringLiteral("loading");
    if (b.hasValue()) return b.rowCount() > 0 ? QStringLiteral("rows") : QStringLiteral("empty");
    return b.failed() ? QStringLiteral("error") : QStringLiteral("loading");
}

int ReportRowsModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : count_;
}

ReportRowView ReportRowsModel::row(int index) const
{
    if (index < 0 || index >= count_ || !make_) return {};
    // A view asks for one row role by role, up to eleven times, and each request comes through
    // here. Keeping the last built row means make_ runs once for a run of requests on the same
    // index. show() must clear this cache whenever the data changes.
    if (index != cachedRow_) {
        cached_ = make_(index);
        cachedRow_ = index;
    }
    return cached_;
}

QVariant ReportRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count_) return {};
    const ReportRowView v = row(index.row());
    switch (role) {
    case TitleRole:
        return v.title;
    case SubtitleRole:
        return v.subtitle;
    case DetailRole:
        return v.detail;
    case DetailIconRole:
        return v.detailIcon;
    case DetailColorRole:
        return v.detailColor;
    case TrailingRole:
        return v.trailing;
    case TrailingColorRole:
        return v.trailingColor;
    case AvatarIdRole:
        return v.avatarId;
    case AvatarNameRole:
        return v.avatarName;
    case RouteRole:
        return v.route;
    case TappableRole:
        // Not a field of its own: a row can be tapped exactly when it has a route.
        return !v.route.isEmpty();
    default:
        return {};
    }
}

QHash<int, QByteArray> ReportRowsModel::roleNames() const
{
    return {{TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {DetailRole, "detail"},
            {DetailIconRole, "detailIcon"},
            {DetailColorRole, "detailColor"},
            {TrailingRole, "trailing"},
            {TrailingColorRole, "trailingColor"},
            {AvatarIdRole, "avatarId"},
            {AvatarNameRole, "avatarName"},
            {RouteRole, "route"},
            {TappableRole, "tappable"}};
}

void ReportRowsModel::show(int count, MakeRow make)
{
    // With the same number of rows only their contents are announced, so the view can keep its
    // scroll position and delegates. Going from 20 rows to 20 takes this path, and from 20 to 21
    // resets the model. Zero rows also resets, as there would be no last index to name.
    if (count == count_ && count > 0) {
        make_ = std::move(make);
        // The cache is emptied before the signal, because views may read the rows again while
        // dataChanged is being emitted.
        cachedRow_ = -1;
        cached_ = {};
        emit dataChanged(index(0), index(count - 1));
        return;
    }
    // The count and the maker change between the begin and end calls, as Qt requires for a reset;
    // views must not see the new count earlier.
    beginResetModel();
    count_ = count;
    make_ = std::move(make);
    cachedRow_ = -1;
    cached_ = {};
    endResetModel();
}

ReportPageController::ReportPageController(QObject* parent) : QObject(parent) {}

void ReportPageController::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    if (frame::ProviderContainer* c = frame::AppScope::containerFor(app)) attach(*c);
    emit changed();
}

void ReportPageController::setPage(const QString& page)
{
    if (page_ == page) return;
    page_ = page;
    // Binding comes before changed, so QML reads the new page's mode and rows and not those of the
    // page before.
    bind();
    emit changed();
}

void ReportPageController::attach(frame::ProviderContainer& c)
{
    c_ = &c;
    bind();
}

bool ReportPageController::english() const
{
    return c_ && c_->read(frame::localeProvider).state() == QLatin1String("en");
}

void ReportPageController::bind()
{
    // Everything of the former page is dropped first: its links, its binding and its rows. The old
    // row maker points at the old report, so it must not stay in the model under a new page name.
    for (const auto& link : std::as_const(links_)) disconnect(link);
    links_.clear();
    binding_ = {};
    rows_.show(0, {});
    // setApp and setPage may come in either order. The first of them stops here, and the second
    // completes the binding.
    if (!c_ || page_.isEmpty()) return;
    const auto listSize = [](const auto& rows) { return rows.size(); };
    QList<frame::Notifier*> follow{&c_->read(frame::localeProvider), &c_->read(frame::gymContextProvider)};
    if (page_ == QLatin1String("expiring")) {
        binding_ = bindReport(c_->read(expiringMembersProvider), listSize);
    } else if (page_ == QLatin1String("inactive")) {
        binding_ = bindReport(c_->read(inactiveMembersProvider), listSize);
    } else if (page_ == QLatin1String("guests")) {
        // This report's value is a struct with the guests inside, so it needs its own way of
        // counting rows.
        binding_ = bindReport(c_->read(frequentGuestsProvider),
                              [](const server::FrequentGuestsReport& r) { return r.guests.size(); });
        follow << &c_->read(guestsMonthProvider);
    } else if (page_ == QLatin1String("custom-prices")) {
        binding_ = bindReport(c_->read(customPricesProvider), listSize);
        // Prices and names on these rows also depend on the plan lookups, the currency and the
        // period, so a change in any of them must rebuild the rows.
        follow << &c_->read(reportLookupsProvider) << &c_->read(frame::gymCurrencyProvider)
               << &c_->read(reportPeriodProvider);
        // Each new version of the report may name members not read yet, so the names are looked up
        // again on every change.
        links_ << connect(binding_.state, &frame::Notifier::changed, this, &ReportPageController::readMemberNames);
        readMemberNames();
    } else {
        // An unknown page stays unbound, so mode() reports "loading" and no rows are shown.
        return;
    }
    follow << binding_.state;
    for (frame::Notifier* n : follow) {
        links_ << connect(n, &frame::Notifier::changed, this, &ReportPageController::update);
    }
    // Runs once by hand, since a report that is already loaded may not signal again.
    update();
}

void ReportPageController::readMemberNames()
{
    auto& state = c_->read(customPricesProvider);
    // Called from bind and from the report's signal, both only after c_ is set. Without a value
    // there are no ids to look up yet.
    if (!state.hasValue()) return;
    QStringList ids;
    for (const auto& sub : state.value().data) {
        // Only names not known yet are asked for, and each once, even when a member has several
        // subscriptions in the report.
        if (!memberNames_.contains(sub.memberId) && !ids.contains(sub.memberId)) ids << sub.memberId;
    }
    if (ids.isEmpty()) return;
    // Each read takes a new number, and a result whose number is no longer the latest is thrown
    // away below. Nothing is lost for members still in the report: their names were not stored
    // yet, so the newer read asked for them again.
    const quint64 generation = ++namesGeneration_;
    [](QPointer<ReportPageController> self, db::AppDatabase* database, QStringList ids,
       quint64 generation) -> QCoro::Task<> {
        QHash<QString, QString> names;
        try {
            names = co_await readLocalMemberNames(*database, ids);
        } catch (const std::exception& e) {
            // After a failure names is empty, and the rows are built without the missing names.
            // The next change of the report tries again.
            qCWarning(reportPageLog) << "reading member names failed:" << e.what();
        }
        if (!self || generation != self->namesGeneration_) co_return;
        self->memberNames_.insert(names);
        self->update();
    }(QPointer<ReportPageController>(this), &c_->read(frame::appDatabaseProvider), ids, generation);
}

QString ReportPageController::title() const
{
    const bool en = english();
    if (page_ == QLatin1String("expiring")) return tx::expiringSoon.pick(en);
    if (page_ == QLatin1String("inactive")) return tx::inactiveMembers.pick(en);
    if (page_ == QLatin1String("guests")) return tx::frequentGuests.pick(en);
    if (page_ == QLatin1String("custom-prices")) return tx::customPrices.pick(en);
    return {};
}

QString ReportPageController::mode() const
{
    return reportSectionMode(binding_);
}

QVariantMap ReportPageController::caption() const
{
    // binding_.state is only set once c_ is, so this check also covers the reads of c_ below.
    if (!binding_.state || !binding_.hasValue()) return {};
    const frame::GymContext ctx = c_->read(frame::gymContextProvider).value();
    return freshnessView(binding_.at(), binding_.fromCache(), c_->read(deviceClockProvider)(), ctx, english()).toMap();
}

QVariantMap ReportPageController::error() const
{
    if (mode() != QLatin1String("error")) return {};
    return reportErrorView(binding_.error(), english()).toMap();
}

ReportRowsModel::MakeRow ReportPageController::rowMaker() const
{
    if (!binding_.state || !binding_.hasValue()) return {};
    const bool en = english();
    const frame::GymContext ctx = c_->read(frame::gymContextProvider).value();
    // Each maker reads the report as it is when a view asks: a reload that replaced it is
    // shown by the update that follows, and a row past its end is empty until then.
    if (page_ == QLatin1String("expiring")) {
        // The time is taken once per maker, so all rows count their days left from the same
        // moment.
        const QDateTime now = c_->read(deviceClockProvider)();
        std::shared_ptr<const frame::AppLocalizations> l10n =
            frame::lookupAppLocalizations(en ? QStringLiteral("en") : QStringLiteral("ar"));
        auto* state = &c_->read(expiringMembersProvider);
        return [state, now, ctx, l10n, en](int i) -> ReportRowView {
            if (!state->hasValue() || i >= state->value().data.size()) return {};
            const server::ReportMember& m = state->value().data.at(i);
            const std::optional<qint64> left = expiringDaysLeft(m.currentSubscription, now, ctx.location());
            // A member with no days to count gets an empty trailing text.
            const QString trailing = left ? ctx.localizeDigits(l10n->daysLeft(*left)) : QString();
            return reportMemberRow(m, trailing, QStringLiteral("warning"), ctx, en);
        };
    }
    if (page_ == QLatin1String("inactive")) {
        auto* state = &c_->read(inactiveMembersProvider);
        // The window text is the same on every row, so it is built once here and not per row.
        return [state, window = noCheckinText(kInactiveWindow, ctx, en), ctx, en](int i) -> ReportRowView {
            if (!state->hasValue() || i >= state->value().data.size()) return {};
            return reportMemberRow(state->value().data.at(i), window, QStringLiteral("info"), ctx, en);
        };
    }
    if (page_ == QLatin1String("guests")) {
        auto* state = &c_->read(frequentGuestsProvider);
        return [state, currency = c_->read(reportCurrencyProvider).value(), ctx, en](int i) -> ReportRowView {
            if (!state->hasValue() || i >= state->value().data.guests.size()) return {};
            return frequentGuestRow(state->value().data.guests.at(i), currency, ctx, en);
        };
    }
    if (page_ == QLatin1String("custom-prices")) {
        auto* state = &c_->read(customPricesProvider);
        auto* lookups = &c_->read(reportLookupsProvider);
        return [this, state, lookups, gymCurrency = c_->read(frame::gymCurrencyProvider).value(), ctx,
                en](int i) -> ReportRowView {
            if (!state->hasValue() || i >= state->value().data.size()) return {};
            const server::ReportSubscription& s = state->value().data.at(i);
            // Names are looked up each time a row is built. A member whose name has not been read,
            // or is not in the local database, is passed as none, and customPriceRow deals with
            // it.
            const auto name = memberNames_.constFind(s.memberId);
            return customPriceRow(s, name != memberNames_.cend() ? std::optional(*name) : std::nullopt,
                                  lookups->hasValue() ? &lookups->value() : nullptr, gymCurrency, ctx, en);
        };
    }
    return {};
}

void ReportPageController::update()
{
    const bool shown = mode() == QLatin1String("rows");
    // The model is filled before changed goes out, so QML that switches to "rows" finds them
    // there. In any other mode the count is zero and the maker empty.
    rows_.show(shown ? binding_.rowCount() : 0, shown ? rowMaker() : ReportRowsModel::MakeRow());
    emit changed();
}

QVariantMap ReportPageController::header() const
{
    if (!c_) return {};
    const bool en = english();
    const frame::GymContext ctx = c_->read(frame::gymContextProvider).value();
    if (page_ == QLatin1String("expiring")) {
        return {{QStringLiteral("text"), withinDaysText(kExpiringWindow, ctx, en)}};
    }
    if (page_ == QLatin1String("inactive")) {
        return {{QStringLiteral("text"),
                 noCheckinText(kInactiveWindow, ctx, en) + QStringLiteral(" · ") + tx::reachOut.pick(en)}};
    }
    if (page_ == QLatin1String("guests")) {
        const QDate month = c_->read(guestsMonthProvider).state();
        const QDate today = gymToday(*c_);
        const QDate thisMonth(today.year(), today.month(), 1);
        // Months are compared by their first day. With today 17 May, this month is 1 May: a shown
        // month of 1 April leaves the next button on, and 1 May turns it off.
        return {{QStringLiteral("month"), ctx.formatMonthYear(month.year(), month.month())},
                {QStringLiteral("nextEnabled"), month < thisMonth},
                {QStringLiteral("text"), visitsAMonthText(kGuestVisits, ctx, en)}};
    }
    return {};
}

QVariantMap ReportPageController::empty() const
{
    const bool en = english();
    if (page_ == QLatin1String("expiring"))
        return emptyNote("hourglass", tx::expiringEmptyTitle, tx::expiringEmptyBody, en);
    if (page_ == QLatin1String("inactive"))
        return emptyNote("person-off", tx::inactiveEmptyTitle, tx::inactiveEmptyBody, en);
    if (page_ == QLatin1String("guests")) return emptyNote("walk", tx::guestsEmptyTitle, tx::guestsEmptyBody, en);
    if (page_ == QLatin1String("custom-prices"))
        return emptyNote("price-change", tx::customEmptyTitle, tx::customEmptyBody, en);
    return {};
}

QVariantMap ReportPageController::texts() const
{
    const bool en = english();
    return {{QStringLiteral("errorTitle"), tx::loadFailedTitle.pick(en)},
            {QStringLiteral("tryAgain"), tx::tryAgain.pick(en)},
            {QStringLiteral("previousMonth"), tx::previousMonth.pick(en)},
            {QStringLiteral("nextMonth"), tx::nextMonth.pick(en)}};
}

void ReportPageController::moveMonth(int months)
{
    if (!c_) return;
    auto& month = c_->read(guestsMonthProvider);
    const QDate next = month.state().addMonths(months);
    const QDate today = gymToday(*c_);
    // The same limit as nextEnabled, kept here too, so a call that comes anyway cannot go past the
    // current month. With today 17 May, a step from 1 April reaches 1 May and is accepted, while 1
    // June is refused. There is no limit going back.
    if (next > QDate(today.year(), today.month(), 1)) return;
    month.setState(next);
}

void ReportPageController::refresh()
{
    if (!c_ || refreshing_) return;
    frame::ProviderContainer* c = c_;
    // The report is chosen now, by the current page. If the page changes while the work runs, the
    // report it started with is still the one refreshed, and refreshing_ holds back another
    // refresh until it ends.
    std::function<QCoro::Task<void>()> work;
    if (page_ == QLatin1String("expiring")) {
        work = [c] { return refreshReport(*c, expiringMembersProvider); };
    } else if (page_ == QLatin1String("inactive")) {
        work = [c] { return refreshReport(*c, inactiveMembersProvider); };
    } else if (page_ == QLatin1String("guests")) {
        work = [c] { return refreshReport(*c, frequentGuestsProvider); };
    } else if (page_ == QLatin1String("custom-prices")) {
        work = [c] { return refreshReport(*c, customPricesProvider); };
    } else {
        return;
    }
    runRefresh(QPointer<ReportPageController>(this), std::move(work));
}

QCoro::Task<> ReportPageController::runRefresh(QPointer<ReportPageController> self,
                                               std::function<QCoro::Task<void>()> work)
{
    // Set before the first wait, so that a second pull is already refused by refresh(). Everything
    // goes through self, since the controller may be gone when the work ends.
    self->refreshing_ = true;
    emit self->changed();
    try {
        co_await work();
    } catch (...) {
        // The page shows the report's own failure.
    }
    if (!self) co_return;
    self->refreshing_ = false;
    emit self->changed();
}

}  // namespace korvane::accounts
