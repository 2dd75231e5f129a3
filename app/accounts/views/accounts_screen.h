#pragma once
// The controller of the Accounts screen: the currency chips, the summary section (its
// caption, note, profit card and gender card), the chart section's state, the detail
// links and the pull to refresh. The revenue is asked for only for periods longer than
// one day.
#include "app/accounts/views/report_page.h"
#include "app/frame/provider.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

namespace korvane::accounts {

class AccountsScreenController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AccountsScreenController)
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(bool showCurrencyChips READ showCurrencyChips NOTIFY changed)
    Q_PROPERTY(QVariantList currencyChips READ currencyChips NOTIFY changed)
    Q_PROPERTY(QString currency READ currency NOTIFY changed)
    // "loading", "error" or "data" (rows or empty)
    Q_PROPERTY(QString summaryMode READ summaryMode NOTIFY changed)
    Q_PROPERTY(QVariantMap summaryCaption READ summaryCaption NOTIFY changed)
    Q_PROPERTY(QString summaryNote READ summaryNote NOTIFY changed)
    Q_PROPERTY(QVariantMap profit READ profit NOTIFY changed)
    Q_PROPERTY(QVariantMap figures READ figures NOTIFY changed)
    Q_PROPERTY(bool hasFigures READ hasFigures NOTIFY changed)
    Q_PROPERTY(QVariantMap summaryError READ summaryError NOTIFY changed)
    // "singleDay", "loading", "error" or "data"
    Q_PROPERTY(QString chartMode READ chartMode NOTIFY changed)
    // The server::RevenueReport the chart draws; null until one is at hand.
    Q_PROPERTY(QVariant revenue READ revenue NOTIFY changed)
    Q_PROPERTY(QVariantMap chartCaption READ chartCaption NOTIFY changed)
    Q_PROPERTY(QVariantMap chartError READ chartError NOTIFY changed)
    Q_PROPERTY(QVariantList links READ links NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
public:
    explicit AccountsScreenController(QObject* parent = nullptr);

    QObject* app() const { return app_; }
    void setApp(QObject* app);
    void attach(frame::ProviderContainer& c);

    bool showCurrencyChips() const;
    QVariantList currencyChips() const;
    QString currency() const;
    QString summaryMode() const;
    QVariantMap summaryCaption() const;
    QString summaryNote() const;
    QVariantMap profit() const;
    QVariantMap figures() const;
    bool hasFigures() const { return !figures().isEmpty(); }
    QVariantMap summaryError() const;
    QString chartMode() const;
    QVariant revenue() const;
    QVariantMap chartCaption() const;
    QVariantMap chartError() const;
    QVariantList links() const;
    QVariantMap texts() const;
    bool refreshing() const { return refreshing_; }

    // Stores the code, or none for the gym's own currency.
    Q_INVOKABLE void chooseCurrency(const QString& code);
    Q_INVOKABLE void refresh();

signals:
    void changed();

private:
    bool english() const;
    bool singleDay() const;
    // Reads the revenue the first time a longer period is shown.
    void followRevenue();
    // Loads the figures again after a local write that may move them.
    void followLocalWrites(const QSet<QString>& tables);
    static QCoro::Task<> runRefresh(QPointer<AccountsScreenController> self);

    QObject* app_ = nullptr;
    frame::ProviderContainer* c_ = nullptr;
    ReportBinding summary_;
    ReportBinding revenue_;
    bool refreshing_ = false;
    bool reloadPending_ = false;
};

}  // namespace korvane::accounts
