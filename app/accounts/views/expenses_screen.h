#pragma once
// The controller of the expenses screen: the period's list in its states, the category
// filter, the totals per currency, the rows with their sync mark, and the owner's
// delete with its snack bars.
#include "app/accounts/data/expenses_list.h"
#include "app/frame/gym_context.h"
#include "app/frame/provider.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

namespace korvane::accounts {

// One row of the list.
struct ExpenseTileView {
    QString key;  // "expense-" + id
    QString id;
    QString icon;
    QString title;
    QString subtitle;
    QString amount;
    bool waitingToSync = false;
    QVariantMap toMap() const;
};
ExpenseTileView expenseTileView(const db::ExpenseRow& row, const QString& gymCurrency, const frame::GymContext& ctx,
                                bool english);

// "Period total" and one money line per currency, gym currency first.
QStringList expenseTotalLines(const QList<db::ExpenseRow>& rows, const QString& gymCurrency,
                              const frame::GymContext& ctx);

class ExpensesController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ExpensesController)
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // "rows", "empty", "error" or "loading"
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(QVariantMap error READ error NOTIFY changed)
    Q_PROPERTY(QVariantMap empty READ empty NOTIFY changed)
    // {value, label, icon}; "" is every category
    Q_PROPERTY(QVariantList filters READ filters NOTIFY changed)
    Q_PROPERTY(QString filter READ filter NOTIFY changed)
    Q_PROPERTY(QStringList totals READ totals NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // Only the owner's tap opens a row's actions.
    Q_PROPERTY(bool rowsOpen READ rowsOpen NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
public:
    explicit ExpensesController(QObject* parent = nullptr);

    QObject* app() const { return app_; }
    void setApp(QObject* app);
    void attach(frame::ProviderContainer& c);

    QString title() const;
    QString mode() const;
    QVariantMap error() const;
    QVariantMap empty() const;
    QVariantList filters() const;
    QString filter() const;
    QStringList totals() const;
    QVariantList rows() const;
    bool rowsOpen() const;
    QVariantMap texts() const;
    bool refreshing() const { return refreshing_; }
    bool deleting(const QString& id) const { return deleting_.contains(id); }

    Q_INVOKABLE void chooseFilter(const QString& value);
    // Pull to refresh: asks for a sync and waits a moment.
    Q_INVOKABLE void refresh();
    // "Try again": runs the list query again.
    Q_INVOKABLE void retry();
    // After the confirmation: deletes the row, schedules a sync and says so; a failed
    // write says that instead and keeps the row.
    Q_INVOKABLE void deleteExpense(const QString& id);
    // The form sheet closed: "Expense recorded…" or "Expense updated." when it saved.
    Q_INVOKABLE void formClosed(bool saved, bool editing);

signals:
    void changed();

private:
    bool english() const;
    static QCoro::Task<> runDelete(QPointer<ExpensesController> self, frame::ProviderContainer* c, QString id);

    QObject* app_ = nullptr;
    frame::ProviderContainer* c_ = nullptr;
    QList<QMetaObject::Connection> links_;
    QSet<QString> deleting_;
    bool refreshing_ = false;
};

}  // namespace korvane::accounts
