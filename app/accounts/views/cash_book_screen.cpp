/*
 * Feeds the cash book screen from the providers of the attached container. Attaching binds the
 * day's report and links the providers behind the getters to changed(), upon which QML reads the
 * properties again; the getters compute their maps on each call and cache nothing. Moving or
 * picking a day only writes the day provider, and the new state comes back through those links.
 * The rows and the cash count are built only in "rows" mode, while the typed cash amount is the
 * controller's own state. Before a container is attached the getters fall back to empty maps or
 * Arabic texts.
 */
#include "app/accounts/views/cash_book_screen.h"

#include "app/accounts/views/accounts_texts.h"
#include "app/accounts/views/cash_book_texts.h"
#include "app/accounts/views/report_views.h"
#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"
#include "app/frame/views/calendar_pick.h"

namespace korvane::accounts {

CashBookController::CashBookController(QObject* parent) : QObject(parent) {}

void CashBookController::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    if (frame::ProviderContainer* c = frame::AppScope::containerFor(app)) attach(*c);
    emit changed();
}

// Can be called again for another container. The old links are cut first, otherwise changes in the
// former container would go on emitting changed() here. Only a pointer to the container is kept,
// so it has to outlive its use by this controller.
void CashBookController::attach(frame::ProviderContainer& c)
{
    for (const auto& link : std::as_const(links_)) disconnect(link);
    links_.clear();
    c_ = &c;
    // The function tells the generic binding how many entries a loaded book holds, which the
    // binding can't know for itself.
    binding_ = bindReport(c.read(cashBookProvider), [](const server::CashBook& b) { return b.entries.size(); });
    // The casts bring the different provider types to one pointer type, without which the braced
    // list can't be deduced. A getter that starts to depend on another provider needs that
    // provider added here, or QML keeps showing the old value.
    for (frame::Notifier* n : {binding_.state, static_cast<frame::Notifier*>(&c.read(cashBookDayProvider)),
                               static_cast<frame::Notifier*>(&c.read(reportLookupsProvider)),
                               static_cast<frame::Notifier*>(&c.read(reportCurrencyProvider)),
                               static_cast<frame::Notifier*>(&c.read(frame::localeProvider)),
                               static_cast<frame::Notifier*>(&c.read(frame::gymContextProvider))}) {
        links_ << connect(n, &frame::Notifier::changed, this, &CashBookController::changed);
    }
    emit changed();
}

bool CashBookController::english() const
{
    return c_ && c_->read(frame::localeProvider).state() == QLatin1String("en");
}

// Needs an attached container, which is why rows() and count() call it only after checking the
// mode. The returned function holds a bare pointer into the lookups, so use it at once and don't
// store it: a later change of the lookups could leave it dangling. The gym context is copied in.
CashBookUserName CashBookController::userNames() const
{
    const auto& lookups = c_->read(reportLookupsProvider);
    const ReportLookups* known = lookups.hasValue() ? &lookups.value() : nullptr;
    const frame::GymContext ctx = c_->read(frame::gymContextProvider).value();
    const bool en = english();
    return [known, ctx, en](qint64 id) { return cashBookUserName(id, known, ctx, en); };
}

QString CashBookController::title() const
{
    return cashtx::cashBookTitle.pick(english());
}

QString CashBookController::mode() const
{
    return reportSectionMode(binding_);
}

// Depends on a value being held and not on the mode, so a book that came from the cache gets its
// caption too.
QVariantMap CashBookController::caption() const
{
    if (!c_ || !binding_.hasValue()) return {};
    const frame::GymContext ctx = c_->read(frame::gymContextProvider).value();
    return freshnessView(binding_.at(), binding_.fromCache(), c_->read(deviceClockProvider)(), ctx, english()).toMap();
}

QVariantMap CashBookController::error() const
{
    if (mode() != QLatin1String("error")) return {};
    return reportErrorView(binding_.error(), english()).toMap();
}

QVariantList CashBookController::rows() const
{
    QVariantList out;
    if (mode() != QLatin1String("rows")) return out;
    const bool en = english();
    const frame::GymContext ctx = c_->read(frame::gymContextProvider).value();
    const QString currency = c_->read(reportCurrencyProvider).value();
    const CashBookUserName names = userNames();
    for (const server::CashBookEntry& e : c_->read(cashBookProvider).value().data.entries) {
        out.append(cashBookEntryView(e, currency, names, ctx, en).toMap());
    }
    return out;
}

QVariantMap CashBookController::empty() const
{
    const bool en = english();
    return {{QStringLiteral("icon"), QStringLiteral("point-of-sale")},
            {QStringLiteral("title"), cashtx::noMovementsTitle.pick(en)},
            {QStringLiteral("body"), cashtx::noMovementsBody.pick(en)}};
}

// The next button goes off on the gym's today. If today is the 10th, the 9th gives nextEnabled
// true and the 10th gives false, matching the refusal in moveDay().
QVariantMap CashBookController::header() const
{
    if (!c_) return {};
    const QDate day = c_->read(cashBookDayProvider).state();
    return {{QStringLiteral("day"), c_->read(frame::gymContextProvider).value().formatCalendarDate(day)},
            {QStringLiteral("nextEnabled"), day < gymToday(*c_)}};
}

QVariantMap CashBookController::count() const
{
    if (mode() != QLatin1String("rows")) return {};
    const frame::GymContext ctx = c_->read(frame::gymContextProvider).value();
    return cashCountView(c_->read(cashBookProvider).value().data, c_->read(reportCurrencyProvider).value(), userNames(),
                         countedText_, ctx, english())
        .toMap();
}

// The comparison stops a two-way binding with the text field from echoing changes for ever. Each
// real change emits changed(), which makes QML read count() again with the new text.
void CashBookController::setCountedText(const QString& text)
{
    if (countedText_ == text) return;
    countedText_ = text;
    emit changed();
}

QVariantMap CashBookController::texts() const
{
    const bool en = english();
    return {{QStringLiteral("errorTitle"), accounts::texts::loadFailedTitle.pick(en)},
            {QStringLiteral("tryAgain"), accounts::texts::tryAgain.pick(en)},
            {QStringLiteral("previousDay"), cashtx::previousDay.pick(en)},
            {QStringLiteral("nextDay"), cashtx::nextDay.pick(en)},
            {QStringLiteral("byStaff"), cashtx::byStaff.pick(en)},
            {QStringLiteral("cashCount"), cashtx::cashCount.pick(en)},
            {QStringLiteral("countedLabel"), cashtx::countedLabel.pick(en)}};
}

// A step past today is dropped without a signal. Otherwise setState() is enough, because the day
// provider is linked to changed() in attach().
void CashBookController::moveDay(int days)
{
    if (!c_) return;
    auto& day = c_->read(cashBookDayProvider);
    const QDate next = day.state().addDays(days);
    if (next > gymToday(*c_)) return;
    day.setState(next);
}

CashBookDayPick CashBookController::dayPick() const
{
    if (!c_) return {};
    return cashBookDayPick(gymToday(*c_), c_->read(cashBookDayProvider).state());
}

// The picker works with date-times, so each day is passed as its midnight. An object that isn't a
// CalendarPickerModel casts to null and nothing opens.
void CashBookController::openDayPicker(QObject* pickerModel) const
{
    auto* model = qobject_cast<frame::CalendarPickerModel*>(pickerModel);
    if (!c_ || !model) return;
    const CashBookDayPick pick = dayPick();
    const auto midnight = [](const QDate& d) { return QDateTime(d, QTime(0, 0)); };
    model->open(frame::pickCalendarDate(midnight(pick.first), midnight(pick.initial), midnight(pick.last),
                                        cashtx::pickDate.pick(english())));
}

// Text that isn't an ISO date parses to an invalid QDate and is ignored. The check against today
// is repeated here, so the rule doesn't depend on the range given to the picker.
void CashBookController::dayPicked(const QString& isoDate)
{
    const QDate day = QDate::fromString(isoDate, Qt::ISODate);
    if (!c_ || !day.isValid() || day > gymToday(*c_)) return;
    c_->read(cashBookDayProvider).setState(day);
}

void CashBookController::refresh()
{
    if (!c_ || refreshing_) return;
    // The lambda captures nothing on purpose: it is a temporary that dies at the end of this
    // statement, and captures would die with it, while parameters are copied into the coroutine's
    // frame and survive the wait.
    [](QPointer<CashBookController> self, frame::ProviderContainer* c) -> QCoro::Task<> {
        self->refreshing_ = true;
        emit self->changed();
        co_await refreshReport(*c, cashBookProvider);
        // The screen may have been closed during the wait; the QPointer is null then, and touching
        // the members would be use after deletion.
        if (!self) co_return;
        self->refreshing_ = false;
        emit self->changed();
    }(QPointer<CashBookController>(this), c_);
}

}  // namespace korvane::accounts
