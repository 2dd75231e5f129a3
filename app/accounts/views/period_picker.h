#pragma once
// The period chips over the Accounts screen and its reports: today, this month, this
// year, or a custom range chosen in the date-range picker.
#include "app/accounts/data/report_period.h"
#include "app/frame/views/date_range_pick.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantList>

namespace korvane::accountsviews {

// The range picker for the current period: from 1 January three years back to today,
// opening on the period with any day after today brought back to today.
frame::DateRangePickRequest pickReportRange(const accounts::ReportPeriod& current, const QDate& today,
                                            const frame::GymContext& ctx);

class PeriodPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    // {value, label} per chip, in kind order; `selected` is the current kind's value.
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)
    Q_PROPERTY(int selected READ selected NOTIFY changed)
    Q_PROPERTY(bool custom READ custom NOTIFY changed)
    // "dd/MM/yyyy – dd/MM/yyyy" in the gym's digits, for a custom period.
    Q_PROPERTY(QString rangeText READ rangeText NOTIFY changed)
public:
    explicit PeriodPickerModel(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);

    QVariantList options() const;
    int selected() const;
    bool custom() const;
    QString rangeText() const;

    // A chip: custom opens the range picker (true: the view shows its sheet), even
    // when custom is already chosen; any other kind becomes the period.
    Q_INVOKABLE bool choose(int kind, QObject* rangePickerModel);
    // Opens the range picker's model on the current period.
    Q_INVOKABLE bool showReportRangePicker(QObject* rangePickerModel);
    // A confirmed range; dismissing the sheet calls nothing.
    Q_INVOKABLE void rangePicked(const QString& startIso, const QString& endIso);

signals:
    void changed();

private:
    frame::ProviderContainer* container() const;
    QObject* app_ = nullptr;
};

}  // namespace korvane::accountsviews
