#include "app/members/views/calendar_pick.h"

#include "app/frame/app_localizations.h"
#include "app/frame/frame_providers.h"
#include "app/frame/texts.h"
#include "app/frame/views/app_scope.h"

namespace korvane::membersviews {

namespace {
using frame::AppText;
constexpr const AppText& okText = frame::texts::ok;
constexpr const AppText& cancelText = frame::texts::cancel;
constexpr const AppText& previousMonthText = frame::texts::previousMonth;
constexpr const AppText& nextMonthText = frame::texts::nextMonth;
constexpr AppText chooseYearText{"اختر السنة", "Choose the year"};

bool isEnglish(const QString& language)
{
    return language == QLatin1String("en");
}
}  // namespace

CalendarPickRequest pickCalendarDate(const QDateTime& first, const QDateTime& initial, const QDateTime& last,
                                     const QString& helpText, CalendarEntryMode mode)
{
    CalendarPickRequest r{first.date(), initial.date(), last.date(), helpText, mode};
    if (r.last < r.first) r.last = r.first;
    if (r.initial < r.first) r.initial = r.first;
    if (r.initial > r.last) r.initial = r.last;
    return r;
}

CalendarPickRequest birthDatePick(const QDate& today, const std::optional<QString>& storedIsoDate)
{
    QDate initial = QDate(today.year() - 25, 1, 1);
    if (storedIsoDate) {
        const QDate stored = QDate::fromString(*storedIsoDate, Qt::ISODate);
        if (stored.isValid()) initial = stored;
    }
    CalendarPickRequest r = pickCalendarDate(QDateTime(QDate(today.year() - 100, 1, 1), QTime()),
                                             QDateTime(initial, QTime()), QDateTime(today, QTime()));
    r.today = today;
    return r;
}

CalendarPickerModel::CalendarPickerModel(QObject* parent) : QObject(parent)
{
    open(birthDatePick(QDate::currentDate(), std::nullopt));
}

void CalendarPickerModel::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    frame::ProviderContainer* c = frame::AppScope::containerFor(app);
    if (!c) return;
    auto follow = [this, c] { setContext(c->read(frame::gymContextProvider).value()); };
    for (frame::Notifier* n : std::initializer_list<frame::Notifier*>{&c->read(frame::localeProvider),
                                                                      &c->read(frame::gymContextProvider)}) {
        connect(n, &frame::Notifier::changed, this, follow);
    }
    follow();
}

void CalendarPickerModel::setContext(frame::GymContext ctx)
{
    ctx_ = std::move(ctx);
    emit changed();
}

QString CalendarPickerModel::title() const
{
    return ctx_.formatMonthYear(shown_.year(), shown_.month());
}

QVariantList CalendarPickerModel::weekdays() const
{
    return weekdayHeads(ctx_.locale());
}

QVariantList CalendarPickerModel::days() const
{
    QVariantList out;
    const QDate now = today();
    for (int day : monthGridDays(shown_.year(), shown_.month(), weekStart(ctx_.locale()))) {
        if (day == 0) {
            out.append(QVariantMap{{"day", 0}});
            continue;
        }
        const QDate date(shown_.year(), shown_.month(), day);
        out.append(QVariantMap{{"day", day},
                               {"text", ctx_.localizeDigits(QString::number(day))},
                               {"label", ctx_.formatCalendarDate(date)},
                               {"selectable", selectable(date)},
                               {"today", date == now},
                               {"selected", date == selected_}});
    }
    return out;
}

QVariantList CalendarPickerModel::years() const
{
    QVariantList out;
    for (int y = request_.last.year(); y >= request_.first.year(); --y) {
        out.append(QVariantMap{
            {"year", y}, {"text", ctx_.localizeDigits(QString::number(y))}, {"current", y == shown_.year()}});
    }
    return out;
}

QVariantMap CalendarPickerModel::texts() const
{
    const bool en = isEnglish(ctx_.locale());
    return {{"ok", okText.pick(en)},
            {"cancel", cancelText.pick(en)},
            {"previousMonth", previousMonthText.pick(en)},
            {"nextMonth", nextMonthText.pick(en)},
            {"chooseYear", chooseYearText.pick(en)}};
}

void CalendarPickerModel::selectDay(int day)
{
    if (day >= 1 && day <= shown_.daysInMonth()) select(QDate(shown_.year(), shown_.month(), day));
}

void CalendarPickerModel::showYear(int year)
{
    const QDate first(request_.first.year(), request_.first.month(), 1);
    const QDate last(request_.last.year(), request_.last.month(), 1);
    show(std::clamp(QDate(year, shown_.month(), 1), first, last));
}

void CalendarPickerModel::open(const CalendarPickRequest& request)
{
    request_ = request;
    selected_ = request.initial;
    show(request.initial);
}

void CalendarPickerModel::openBirthDate(const QString& storedIsoDate)
{
    open(birthDatePick(QDate::currentDate(),
                       storedIsoDate.isEmpty() ? std::nullopt : std::optional<QString>(storedIsoDate)));
}

void CalendarPickerModel::show(QDate month)
{
    shown_ = QDate(month.year(), month.month(), 1);
    emit changed();
}

bool CalendarPickerModel::canGoBack() const
{
    return shown_ > QDate(request_.first.year(), request_.first.month(), 1);
}

bool CalendarPickerModel::canGoForward() const
{
    return shown_ < QDate(request_.last.year(), request_.last.month(), 1);
}

bool CalendarPickerModel::selectable(const QDate& day) const
{
    return day >= request_.first && day <= request_.last;
}

void CalendarPickerModel::select(const QDate& day)
{
    if (!selectable(day)) return;
    selected_ = day;
    emit changed();
}

void CalendarPickerModel::previousMonth()
{
    if (canGoBack()) show(shown_.addMonths(-1));
}

void CalendarPickerModel::nextMonth()
{
    if (canGoForward()) show(shown_.addMonths(1));
}

void CalendarPickerModel::previousYear()
{
    const QDate target = shown_.addYears(-1);
    show(std::max(target, QDate(request_.first.year(), request_.first.month(), 1)));
}

void CalendarPickerModel::nextYear()
{
    const QDate target = shown_.addYears(1);
    show(std::min(target, QDate(request_.last.year(), request_.last.month(), 1)));
}

}  // namespace korvane::membersviews
