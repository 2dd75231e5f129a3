#pragma once
// The date-range picker: the days it offers, the range it opens on, and the month
// grid's state while the user picks a first and a last day. The sheet is
// DateRangePicker.qml; the grid and its heads are the app's date picker's.
#include "app/frame/gym_context.h"

#include <QtQml/qqmlregistration.h>
#include <QDate>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace korvane::frame {

struct DateRangePickRequest {
    QDate first, last;               // the selectable days
    QDate initialStart, initialEnd;  // the range it opens on
    QDate today{};                   // marked in the grid; the device's date when not given
    QString helpText;
    bool operator==(const DateRangePickRequest&) const = default;
};

// The range in order and inside [first, last]; a last day before the first becomes it.
DateRangePickRequest pickDateRange(const QDate& first, const QDate& last, const QDate& initialStart,
                                   const QDate& initialEnd, const QDate& today, const QString& helpText);

class DateRangePickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Follows the app language and the gym's digits.
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariantList weekdays READ weekdays NOTIFY changed)
    // Cells of the month grid: {day (0 = blank), text, label, selectable, today, start,
    // end, inside} where inside marks the days strictly between start and end.
    Q_PROPERTY(QVariantList days READ days NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(QString helpText READ helpText NOTIFY changed)
    // "dd/MM/yyyy – dd/MM/yyyy" of the chosen range; one day while only the start is chosen.
    Q_PROPERTY(QString rangeText READ rangeText NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY changed)
    Q_PROPERTY(int year READ year NOTIFY changed)
    Q_PROPERTY(int month READ month NOTIFY changed)  // 0-11
public:
    explicit DateRangePickerModel(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    void setContext(GymContext ctx);
    void open(const DateRangePickRequest& request);
    const DateRangePickRequest& request() const { return request_; }

    QString title() const;
    QVariantList weekdays() const;
    QVariantList days() const;
    QVariantMap texts() const;
    QString helpText() const { return request_.helpText; }
    QString rangeText() const;
    bool canConfirm() const { return start_.isValid(); }
    bool canGoBack() const;
    bool canGoForward() const;
    int year() const { return shown_.year(); }
    int month() const { return shown_.month() - 1; }
    QDate start() const { return start_; }
    // The last day: the start itself while no other day is chosen.
    QDate end() const { return end_.isValid() ? end_ : start_; }

    // A first tap chooses the start, the next one on or after it the end; a tap before
    // the start, or after a whole range, starts over.
    Q_INVOKABLE void selectDay(int day);
    Q_INVOKABLE void select(const QDate& day);
    Q_INVOKABLE bool selectable(const QDate& day) const;
    Q_INVOKABLE void previousMonth();
    Q_INVOKABLE void nextMonth();
    Q_INVOKABLE QString startIso() const { return start().toString(Qt::ISODate); }
    Q_INVOKABLE QString endIso() const { return end().toString(Qt::ISODate); }

signals:
    void changed();

private:
    void show(QDate month);
    QDate today() const { return request_.today.isValid() ? request_.today : QDate::currentDate(); }
    QObject* app_ = nullptr;
    GymContext ctx_{QStringLiteral("ar"), DigitSetting::western, QStringLiteral("UTC")};
    DateRangePickRequest request_;
    QDate shown_;
    QDate start_, end_;
};

}  // namespace korvane::frame
