#pragma once
// The app's one date picker: the range and starting day it is opened with, the month
// grid's navigation and the typed entry. The dialog itself is CalendarDatePicker.qml.
#include "app/frame/gym_context.h"

#include <QtQml/qqmlregistration.h>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <algorithm>

namespace korvane::frame {

enum class CalendarEntryMode { calendar, input };

struct CalendarPickRequest {
    QDate first, initial, last;
    QString helpText;
    CalendarEntryMode mode = CalendarEntryMode::calendar;
    QDate today{};  // marked in the grid; the device's date when not given
    bool operator==(const CalendarPickRequest&) const = default;
};

// The three instants cut to calendar dates (time of day dropped). A last date before the
// first becomes the first, and an initial date after the last becomes the last. An
// initial date before the first is kept: an old record opens on its own day, which stays
// chosen, while the days before the first date cannot be picked.
CalendarPickRequest pickCalendarDate(const QDateTime& first, const QDateTime& initial, const QDateTime& last,
                                     const QString& helpText = {},
                                     CalendarEntryMode mode = CalendarEntryMode::calendar);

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
    // Typing the date ("dd/MM/yyyy") instead of the month grid.
    Q_PROPERTY(bool inputMode READ inputMode NOTIFY changed)
    // The typed date's error; empty while it reads as a day that can be picked.
    Q_PROPERTY(QString inputError READ inputError NOTIFY changed)
    // The chosen day as the typing field shows it at first.
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY changed)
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
    int year() const { return shown_.year(); }
    int month() const { return shown_.month() - 1; }
    QDate selected() const { return selected_; }
    bool canGoBack() const;
    bool canGoForward() const;
    QString helpText() const { return request_.helpText; }
    bool inputMode() const { return mode_ == CalendarEntryMode::input; }
    QString inputError() const { return inputError_; }
    QString selectedText() const;
    const CalendarPickRequest& request() const { return request_; }
    // The initial date when it lies before the first one stays pickable (it can be kept).
    Q_INVOKABLE bool selectable(const QDate& day) const;
    Q_INVOKABLE void select(const QDate& day);
    Q_INVOKABLE void previousMonth();
    Q_INVOKABLE void nextMonth();
    Q_INVOKABLE void previousYear();
    Q_INVOKABLE void nextYear();
    Q_INVOKABLE void toggleEntryMode();
    // Reads a typed "dd/MM/yyyy" (either digit set) and chooses it when it can be picked;
    // false, with the error shown, otherwise.
    Q_INVOKABLE bool typeDate(const QString& text);
    // "yyyy-MM-dd" of the selected day.
    Q_INVOKABLE QString selectedIso() const { return selected_.toString(Qt::ISODate); }

signals:
    void changed();

private:
    void show(QDate month);
    QDate today() const { return request_.today.isValid() ? request_.today : QDate::currentDate(); }
    // The earliest day the dialog shows: the first date, or an older initial date.
    QDate earliest() const { return std::min(request_.first, request_.initial); }
    QObject* app_ = nullptr;
    frame::GymContext ctx_{QStringLiteral("ar"), frame::DigitSetting::western, QStringLiteral("UTC")};
    CalendarPickRequest request_;
    QDate shown_;
    QDate selected_;
    CalendarEntryMode mode_ = CalendarEntryMode::calendar;
    QString inputError_;
};

}  // namespace korvane::frame
