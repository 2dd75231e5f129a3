#pragma once
// The controller of the cash book: the day and its navigation, the day's entries in the
// report section's states, and the cash count with the counted text the screen keeps.
#include "app/accounts/views/cash_book_views.h"
#include "app/accounts/views/report_page.h"
#include "app/frame/provider.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

namespace korvane::accounts {

class CashBookController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CashBookController)
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // "rows", "empty", "error" or "loading", as the report section reads it.
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(QVariantMap caption READ caption NOTIFY changed)
    Q_PROPERTY(QVariantMap error READ error NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QVariantMap empty READ empty NOTIFY changed)
    // {day, nextEnabled}
    Q_PROPERTY(QVariantMap header READ header NOTIFY changed)
    // The cash count panel; empty unless there are rows.
    Q_PROPERTY(QVariantMap count READ count NOTIFY changed)
    Q_PROPERTY(QString countedText READ countedText WRITE setCountedText NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
public:
    explicit CashBookController(QObject* parent = nullptr);

    QObject* app() const { return app_; }
    void setApp(QObject* app);
    void attach(frame::ProviderContainer& c);

    QString title() const;
    QString mode() const;
    QVariantMap caption() const;
    QVariantMap error() const;
    QVariantList rows() const;
    QVariantMap empty() const;
    QVariantMap header() const;
    QVariantMap count() const;
    QString countedText() const { return countedText_; }
    void setCountedText(const QString& text);
    QVariantMap texts() const;
    bool refreshing() const { return refreshing_; }

    Q_INVOKABLE void previousDay() { moveDay(-1); }
    Q_INVOKABLE void nextDay() { moveDay(1); }
    Q_INVOKABLE void refresh();
    // The day picker's range for the selected day.
    CashBookDayPick dayPick() const;
    // Opens the date picker's model on the day picker's range, with its help text.
    Q_INVOKABLE void openDayPicker(QObject* pickerModel) const;
    // A day picked in the picker ("yyyy-MM-dd"); one after today is refused.
    Q_INVOKABLE void dayPicked(const QString& isoDate);

signals:
    void changed();

private:
    bool english() const;
    void moveDay(int days);
    CashBookUserName userNames() const;

    QObject* app_ = nullptr;
    frame::ProviderContainer* c_ = nullptr;
    ReportBinding binding_;
    QList<QMetaObject::Connection> links_;
    QString countedText_;
    bool refreshing_ = false;
};

}  // namespace korvane::accounts
