/*
 * Keeps the state of a date picker and checks what the user picks or types against the requested
 * range. open() loads a request; after that the shown month moves through show(), and the selected
 * day changes through select() or typeDate(). A refused pick leaves everything as it was, while
 * refused typing sets an error text and keeps the old selection. setApp() supplies the context for
 * language and formatting and follows later changes to it.
 */
#include "app/frame/views/calendar_pick.h"

#include "app/frame/app_localizations.h"
#include "app/frame/frame_providers.h"
#include "app/frame/texts.h"
#include "app/frame/views/app_scope.h"
#include "app/frame/views/calendar_grid.h"

#include <QRegularExpression>

namespace korvane::frame {

namespace {
constexpr const AppText& okText = texts::ok;
constexpr const AppText& cancelText = texts::cancel;
constexpr const AppText& previousMonthText = texts::previousMonth;
constexpr const AppText& nextMonthText = texts::nextMonth;
constexpr AppText chooseYearText{"اختر السنة", "Choose the year"};
constexpr AppText typeDateText{"اكتب التاريخ", "Type the date"};
constexpr AppText showCalendarText{"اختر من التقويم", "Pick from the calendar"};
constexpr AppText dateFieldText{"التاريخ", "Date"};
constexpr AppText dateHintText{"يوم/شهر/سنة", "dd/mm/yyyy"};
constexpr AppText badDateText{"اكتب التاريخ بالشكل يوم/شهر/سنة.", "Type the date as dd/mm/yyyy."};
// A typed date in the right form that the calendar does not have.
constexpr AppText noSuchMonthPrefix{"لا يوجد شهر ", "There is no month "};
constexpr AppText noSuchMonthSuffix{"؛ الأشهر من 1 إلى 12.", ": months run from 1 to 12."};
constexpr AppText noSuchDayPrefix{"لا يوجد يوم ", "There is no day "};
constexpr AppText noSuchDayMiddle{" في ", " in "};
// A typed date outside the days the picker offers, followed by the first and last.
constexpr AppText outOfRangePrefix{"اختر تاريخاً من ", "Pick a date from "};
constexpr AppText outOfRangeMiddle{" إلى ", " to "};

bool pickerInEnglish(const QString& language)
{
    return language == QLatin1String("en");
}

const QString kTypedDateFormat = QStringLiteral("dd/MM/yyyy");
}  // namespace

// Puts the dates in order and drops their times. The order of the steps matters: with first 10
// May, last 1 May and initial 20 May, last becomes 10 May and then initial does too. An initial
// day before first is left alone, and selectable() accepts it.
CalendarPickRequest pickCalendarDate(const QDateTime& first, const QDateTime& initial, const QDateTime& last,
                                     const QString& helpText, CalendarEntryMode mode)
{
    CalendarPickRequest r{first.date(), initial.date(), last.date(), helpText, mode};
    if (r.last < r.first) r.last = r.first;
    if (r.initial > r.last) r.initial = r.last;
    return r;
}

CalendarPickerModel::CalendarPickerModel(QObject* parent) : QObject(parent)
{
    // Opens on the past year up to today, so the model has a valid range before a caller sets one.
    const QDate today = QDate::currentDate();
    open(
        pickCalendarDate(QDateTime(today.addYears(-1), QTime()), QDateTime(today, QTime()), QDateTime(today, QTime())));
}

void CalendarPickerModel::setApp(QObject* app)
{
    // Setting the same app again must not connect a second time.
    if (app_ == app) return;
    app_ = app;
    ProviderContainer* c = AppScope::containerFor(app);
    if (!c) return;
    // Holds the container by plain pointer, so it has to be alive whenever a notifier fires.
    auto follow = [this, c] { setContext(c->read(gymContextProvider).value()); };
    for (Notifier* n : std::initializer_list<Notifier*>{&c->read(localeProvider), &c->read(gymContextProvider)}) {
        connect(n, &Notifier::changed, this, follow);
    }
    follow();
}

void CalendarPickerModel::setContext(GymContext ctx)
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
            // A blank carries only the 0, so a view must check "day" before it reads the other
            // keys.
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
    for (int y = request_.last.year(); y >= earliest().year(); --y) {
        out.append(QVariantMap{
            {"year", y}, {"text", ctx_.localizeDigits(QString::number(y))}, {"current", y == shown_.year()}});
    }
    return out;
}

QVariantMap CalendarPickerModel::texts() const
{
    const bool en = pickerInEnglish(ctx_.locale());
    return {{"ok", okText.pick(en)},
            {"cancel", cancelText.pick(en)},
            {"previousMonth", previousMonthText.pick(en)},
            {"nextMonth", nextMonthText.pick(en)},
            {"chooseYear", chooseYearText.pick(en)},
            {"typeDate", typeDateText.pick(en)},
            {"showCalendar", showCalendarText.pick(en)},
            {"dateField", dateFieldText.pick(en)},
            {"dateHint", dateHintText.pick(en)}};
}

void CalendarPickerModel::selectDay(int day)
{
    if (day >= 1 && day <= shown_.daysInMonth()) select(QDate(shown_.year(), shown_.month(), day));
}

void CalendarPickerModel::showYear(int year)
{
    const QDate first(earliest().year(), earliest().month(), 1);
    const QDate last(request_.last.year(), request_.last.month(), 1);
    // Keeps the month where it can: going from November 2024 to 2025 with a last day in March 2025
    // shows March 2025. std::clamp needs first to be no later than last.
    show(std::clamp(QDate(year, shown_.month(), 1), first, last));
}

void CalendarPickerModel::open(const CalendarPickRequest& request)
{
    request_ = request;
    selected_ = request.initial;
    mode_ = request.mode;
    inputError_.clear();
    // Comes last because show() emits changed(), by when the other fields must be set.
    show(request.initial);
}

void CalendarPickerModel::show(QDate month)
{
    shown_ = QDate(month.year(), month.month(), 1);
    emit changed();
}

bool CalendarPickerModel::canGoBack() const
{
    return shown_ > QDate(earliest().year(), earliest().month(), 1);
}

bool CalendarPickerModel::canGoForward() const
{
    return shown_ < QDate(request_.last.year(), request_.last.month(), 1);
}

bool CalendarPickerModel::selectable(const QDate& day) const
{
    // The second half admits an initial day that lies before the range. The validity check keeps
    // an invalid day from matching an invalid initial one.
    return (day >= request_.first && day <= request_.last) || (day.isValid() && day == request_.initial);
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
    // Stops at the limit instead of refusing: one year back from March 2025, with June 2024 as the
    // earliest month, shows June 2024.
    show(std::max(target, QDate(earliest().year(), earliest().month(), 1)));
}

void CalendarPickerModel::nextYear()
{
    const QDate target = shown_.addYears(1);
    show(std::min(target, QDate(request_.last.year(), request_.last.month(), 1)));
}

QString CalendarPickerModel::selectedText() const
{
    return ctx_.localizeDigits(selected_.toString(kTypedDateFormat));
}

void CalendarPickerModel::toggleEntryMode()
{
    mode_ = inputMode() ? CalendarEntryMode::calendar : CalendarEntryMode::input;
    inputError_.clear();
    // Returns to the month of the selected day, since the user may have paged away from it.
    show(selected_);
}

bool CalendarPickerModel::typeDate(const QString& text)
{
    const bool en = pickerInEnglish(ctx_.locale());
    // One or two digits for the day and the month.
    static const QRegularExpression shape(QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})$"));
    // The pattern knows only 0 to 9, so the text goes through toWesternDigits first. Without a
    // match the captures are empty and the numbers are 0, which is why hasMatch() is tested before
    // they are used.
    const QRegularExpressionMatch m = shape.match(toWesternDigits(text.trimmed()));
    const int dayOfMonth = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const int year = m.captured(3).toInt();
    const QDate day = m.hasMatch() ? QDate(year, month, dayOfMonth) : QDate();
    const auto digits = [this](int n) { return ctx_.localizeDigits(QString::number(n)); };
    // Goes from the general to the exact, so the message names the first thing wrong. The month is
    // tested before the day because 05/13/2025 is an invalid date too and would otherwise be
    // blamed on the day, as 30/02/2025 rightly is.
    if (!m.hasMatch()) {
        inputError_ = badDateText.pick(en);
    } else if (month < 1 || month > 12) {
        // The suffix holds digits of its own, 1 and 12, so it is localized as well.
        inputError_ = noSuchMonthPrefix.pick(en) + digits(month) + ctx_.localizeDigits(noSuchMonthSuffix.pick(en));
    } else if (!day.isValid()) {
        inputError_ = noSuchDayPrefix.pick(en) + digits(dayOfMonth) + noSuchDayMiddle.pick(en)
                      + ctx_.formatMonthYear(year, month) + QStringLiteral(".");
    } else if (!selectable(day)) {
        inputError_ = outOfRangePrefix.pick(en) + ctx_.formatCalendarDate(request_.first) + outOfRangeMiddle.pick(en)
                      + ctx_.formatCalendarDate(request_.last) + QStringLiteral(".");
    } else {
        inputError_.clear();
        // Set directly rather than by select(), because show() emits changed() and the two
        // together would emit it twice.
        selected_ = day;
        show(day);
        return true;
    }
    emit changed();
    return false;
}

}  // namespace korvane::frame
