#pragma once
// The expense form sheet: one form for a new expense and for editing one. It checks the
// amount and the category, picks the day through the app's date picker, and saves
// through the expenses repository. The QML lays out; the rules live here.
#include "app/frame/gym_context.h"
#include "app/frame/provider.h"
#include "app/frame/views/calendar_pick.h"

#include <QtQml/qqmlregistration.h>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

#ifndef Q_MOC_RUN
#include "app/accounts/data/expenses_repository.h"
#endif

namespace korvane::accountsviews {

struct ExpenseFormPorts {
    // The stored row of an expense; none when it is gone.
    std::function<QCoro::Task<std::optional<db::ExpenseRow>>(QString)> load;
    std::function<QCoro::Task<QString>(qint64 amount, db::ExpenseCategory, QString currency, QString note, qint64 user,
                                       db::DateTime spentAt)>
        create;
    std::function<QCoro::Task<void>(QString id, qint64 amount, db::ExpenseCategory, QString note, qint64 user,
                                    db::DateTime spentAt)>
        update;
    std::function<void()> afterWrite;                 // asks for a sync soon
    std::function<std::optional<qint64>()> userId;    // none when nobody is signed in
    std::function<QString()> gymCurrency;             // "SYP" when the gym has none
    std::function<frame::GymContext()> gymContext;    // language, digits and the gym's zone
    std::function<db::DateTime()> now;                // the device clock
    std::function<void(const QString&)> showMessage;  // a 4 s snack bar
};

// The form's ports in the app: the expenses repository, the desk session, the gym's
// currency and context, the device clock and the window's snack bar.
ExpenseFormPorts expenseFormPortsOf(frame::ProviderContainer& c);

// The same month and day one year back; 29 February rolls over to 1 March.
QDate sameDayAYearBack(const QDate& today);
// The form's date picker: a year back to today, opening on the chosen day (an older
// day of an edited expense is kept), with the help text.
frame::CalendarPickRequest expenseDatePick(const QDate& today, const QDate& chosen, const QString& helpText);

class ExpenseFormController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
    Q_PROPERTY(QString noteText READ noteText NOTIFY changed)
    Q_PROPERTY(QString amountError READ amountError NOTIFY changed)
    Q_PROPERTY(QString categoryError READ categoryError NOTIFY changed)
    // The five categories as chips: {value, label, icon}.
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    // The chosen category's name; empty while none is chosen.
    Q_PROPERTY(QString category READ categoryName NOTIFY changed)
    // "Date: " and the chosen day.
    Q_PROPERTY(QString dateText READ dateText NOTIFY changed)
    Q_PROPERTY(QString currencySuffix READ currencySuffix NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    // The amount field takes the focus on opening a new expense only.
    Q_PROPERTY(bool focusAmount READ focusAmount NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit ExpenseFormController(QObject* parent = nullptr);

    QObject* app() const { return app_; }
    void setApp(QObject* app);
    void setPorts(ExpenseFormPorts ports);

    // Starts the form on a new expense (none) or on a stored one, then asks to be shown.
    void open(std::optional<db::ExpenseRow> expense);
    // Loads the stored expense first; a gone one opens nothing.
    QCoro::Task<> openStored(QString expenseId);

    bool editing() const { return edited_.has_value(); }
    QString title() const;
    QString amountText() const { return amountText_; }
    QString noteText() const { return noteText_; }
    QString amountError() const { return amountError_; }
    QString categoryError() const;
    QVariantList categories() const;
    QString categoryName() const;
    std::optional<db::ExpenseCategory> category() const { return category_; }
    QDate date() const { return date_; }
    QString dateText() const;
    QString currencySuffix() const;
    QString currency() const;
    bool saving() const { return saving_; }
    bool focusAmount() const { return !editing(); }
    QVariantMap texts() const;

    // The save; never throws: a failed write shows its message and leaves the form as it was.
    QCoro::Task<> save();

    Q_INVOKABLE void openNew() { open(std::nullopt); }
    Q_INVOKABLE void openEdit(const QString& expenseId);
    Q_INVOKABLE void setAmountText(const QString& text);
    Q_INVOKABLE void setNoteText(const QString& text);
    Q_INVOKABLE void chooseCategory(const QString& name);
    // Opens the date picker (a CalendarPickerModel) on the form's range.
    Q_INVOKABLE void openDatePicker(QObject* pickerModel) const;
    Q_INVOKABLE void datePicked(const QString& isoDate);
    Q_INVOKABLE void saveNow();
    // The sheet was closed or dismissed: a running save no longer closes it.
    Q_INVOKABLE void sheetClosed() { shown_ = false; }

signals:
    void changed();
    void openRequested();
    void closeRequested();
    // After a save that went through, before the sheet closes.
    void saved(bool edited);

private:
    bool english() const;
    frame::GymContext context() const;
    QDate gymToday() const;

    QObject* app_ = nullptr;
    ExpenseFormPorts ports_;
    std::optional<db::ExpenseRow> edited_;
    QString amountText_, noteText_, amountError_;
    std::optional<db::ExpenseCategory> category_;
    bool categoryError_ = false;
    QDate date_;
    bool saving_ = false;
    bool shown_ = false;
};

}  // namespace korvane::accountsviews
