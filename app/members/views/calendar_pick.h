#pragma once
// The app's one date picker: the range and starting day it is opened with, and the
// month grid's navigation. The dialog itself is CalendarDatePicker.qml.
#include "app/frame/gym_context.h"
#include "app/frame/views/calendar_grid.h"

#include <QtQml/qqmlregistration.h>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>

namespace korvane::membersviews {

enum class CalendarEntryMode { calendar, input };

struct CalendarPickRequest {
    QDate first, initial, last;
    QString helpText;
    CalendarEntryMode mode = CalendarEntryMode::calendar;
    QDate today{};  // marked in the grid; the device's date when not given
    bool operator==(const CalendarPickRequest&) const = default;
};

// The month grid, the week's first day and the column heads are the frame's.
using frame::kCalendarGridCells;
using frame::monthGridDays;
using frame::weekdayHeads;
using frame::weekdayOrder;
using frame::weekStart;

// The three instants cut to calendar dates (time of day dropped); the initial date is
// kept inside [first, last] so the dialog never opens outside its range.
CalendarPickRequest pickCalendarDate(const QDateTime& first, const QDateTime& initial, const QDateTime& last,
                                     const QString& helpText = {},
                                     CalendarEntryMode mode = CalendarEntryMode::calendar);

// The member form's birth date: 1 January a hundred years back to today, opening on the
// stored date, else on 1 January twenty-five years back.
CalendarPickRequest birthDatePick(const QDate& today, const std::optional<QString>& storedIsoDate);

// The dialog's state: the shown month, and which days may be picked.
class CalendarPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Follows the app language and the gym's digits.
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariantList weekdays READ weekdays NOTIFY changed)
    // Cells of the month grid: {day (0 = blank), text, selectable, today, selected}.
    Q_PROPERTY(QVariantList days READ days NOTIFY changed)
    // The years that can be shown, latest first: {year, text, current}.
    Q_PROPERTY(QVariantList years READ years NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(int year READ year NOTIFY changed)
    Q_PROPERTY(int month READ month NOTIFY changed)  // 0-11, as the month grid counts
    Q_PROPERTY(QDate selected READ selected NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY changed)
    Q_PROPERTY(QString helpText READ helpText NOTIFY changed)
public:
    explicit CalendarPickerModel(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    void setContext(frame::GymContext ctx);
    void open(const CalendarPickRequest& request);
    QString title() const;
    QVariantList weekdays() const;
    QVariantList days() const;
    QVariantList years() const;
    QVariantMap texts() const;
    Q_INVOKABLE void selectDay(int day);
    Q_INVOKABLE void showYear(int year);
    Q_INVOKABLE void openBirthDate(const QString& storedIsoDate);
    int year() const { return shown_.year(); }
    int month() const { return shown_.month() - 1; }
    QDate selected() const { return selected_; }
    bool canGoBack() const;
    bool canGoForward() const;
    QString helpText() const { return request_.helpText; }
    Q_INVOKABLE bool selectable(const QDate& day) const;
    Q_INVOKABLE void select(const QDate& day);
    Q_INVOKABLE void previousMonth();
    Q_INVOKABLE void nextMonth();
    Q_INVOKABLE void previousYear();
    Q_INVOKABLE void nextYear();
    // "yyyy-MM-dd" of the selected day.
    Q_INVOKABLE QString selectedIso() const { return selected_.toString(Qt::ISODate); }

signals:
    void changed();

private:
    void show(QDate month);
    QDate today() const { return request_.today.isValid() ? request_.today : QDate::currentDate(); }
    QObject* app_ = nullptr;
    frame::GymContext ctx_{QStringLiteral("ar"), frame::DigitSetting::western, QStringLiteral("UTC")};
    CalendarPickRequest request_;
    QDate shown_;
    QDate selected_;
};

}  // namespace korvane::membersviews
