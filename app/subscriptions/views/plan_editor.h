#pragma once
// The sheet that adds a plan or edits one: its fields and their checks, what a save
// sends to the server, the server's complaints under their fields, and the delete.
// The QML lays out; the rules live here.
#include "app/frame/gym_context.h"
#include "app/server/api_client.h"

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <optional>

#ifndef Q_MOC_RUN
#include "app/database/rows.h"
#endif

namespace korvane::subscriptionsviews {

struct PlanEditorPorts {
    std::function<QCoro::Task<server::Plan>(QString, server::PlanType, qint64, qint64, server::PlanAudience)> create;
    std::function<QCoro::Task<server::Plan>(qint64, server::PlanChanges)> update;
    std::function<QCoro::Task<void>(qint64)> remove;
    // The stored plan of an id as the plans list has it, or none.
    std::function<std::optional<db::PlanRow>(qint64)> findPlan;
    std::function<bool()> english;
    std::function<bool()> isOwner;
    std::function<QString()> gymCurrency;  // "" without a session
    std::function<frame::GymContext()> gymContext;
    std::function<void(const QString&)> showMessage;
};

// The editor's currency: the plan's, else the gym's, else "USD".
QString planEditorCurrency(const std::optional<db::PlanRow>& plan, const QString& gymCurrency);
// A typed whole number: trimmed, any digits made Western; none when it does not read.
std::optional<qint64> readPlanInteger(const QString& text);
// A duration from 1 to 3660 days, or none.
std::optional<qint64> readDurationDays(const QString& text);
// What a digits-only field keeps of typed text: the three kinds of digits.
QString filterDigitsInput(const QString& text);
// What the price field keeps: digits, group separators and spaces, and the decimal
// points only when the currency has decimals.
QString filterPriceInput(const QString& text, const QString& currency);

// The form as typed, read against the stored plan: only what differs is sent.
struct PlanEdits {
    QString name, priceText, sortOrderText;
    bool active = true;
    db::PlanAudience audience = db::PlanAudience::all;
};
server::PlanChanges planChangesOf(const db::PlanRow& stored, const PlanEdits& edits, const QString& currency);

class PlanEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(bool isNew READ isNew NOTIFY changed)
    Q_PROPERTY(qint64 planId READ planId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString nameText READ nameText NOTIFY changed)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)
    Q_PROPERTY(QString priceText READ priceText NOTIFY changed)
    Q_PROPERTY(QString sortOrderText READ sortOrderText NOTIFY changed)
    Q_PROPERTY(bool daily READ daily NOTIFY changed)
    Q_PROPERTY(QString audience READ audienceName NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString durationError READ durationError NOTIFY changed)
    Q_PROPERTY(QString priceError READ priceError NOTIFY changed)
    Q_PROPERTY(QString sortOrderError READ sortOrderError NOTIFY changed)
    Q_PROPERTY(bool priceHasDecimals READ priceHasDecimals NOTIFY changed)
    Q_PROPERTY(QString priceLabel READ priceLabel NOTIFY changed)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed)
    Q_PROPERTY(QString historyRoute READ historyRoute NOTIFY changed)
    Q_PROPERTY(QVariantList typeOptions READ typeOptions NOTIFY changed)
    Q_PROPERTY(QVariantList audienceOptions READ audienceOptions NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit PlanEditor(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    void setPorts(PlanEditorPorts ports);

    // A new opening of the sheet: a stored plan to edit, or none for a new one.
    void begin(std::optional<db::PlanRow> plan);
    // From QML: the stored plan of that id (as the plans list has it), or a new plan for 0.
    Q_INVOKABLE void open(qint64 planId);
    Q_INVOKABLE void closed() { open_ = false; }

    bool isNew() const { return !plan_.has_value(); }
    qint64 planId() const { return plan_ ? plan_->id : 0; }
    QString title() const;
    QString nameText() const { return name_; }
    QString durationText() const { return duration_; }
    QString priceText() const { return price_; }
    QString sortOrderText() const { return sortOrder_; }
    bool daily() const { return type_ == db::PlanType::daily; }
    QString audienceName() const;
    bool active() const { return active_; }
    bool saving() const { return saving_; }
    QString errorText() const { return errorText_; }
    QString nameError() const { return shown_.value(QStringLiteral("name")); }
    QString durationError() const { return shown_.value(QStringLiteral("duration_days")); }
    QString priceError() const { return shown_.value(QStringLiteral("price")); }
    QString sortOrderError() const { return shown_.value(QStringLiteral("sort_order")); }
    QString currency() const { return currency_; }
    bool priceHasDecimals() const;
    QString priceLabel() const;
    bool canDelete() const { return plan_ && ports_.isOwner && ports_.isOwner(); }
    QString historyRoute() const;
    QVariantList typeOptions() const;
    QVariantList audienceOptions() const;
    QVariantMap texts() const;

    Q_INVOKABLE void setNameText(const QString& text) { name_ = text; }
    // The digits-only and price fields keep what their filters let through; the field
    // shows the kept text again when it differs from what was typed.
    Q_INVOKABLE QString setDurationText(const QString& text);
    Q_INVOKABLE QString setPriceText(const QString& text);
    Q_INVOKABLE QString setSortOrderText(const QString& text);
    Q_INVOKABLE void chooseDaily(bool daily);
    Q_INVOKABLE void chooseAudience(const QString& audience);
    Q_INVOKABLE void setActive(bool active);

    // Runs every field's check; the messages show under the fields. True when all pass.
    bool validate();
    // True when the plan was saved (the sheet closes). Never throws.
    QCoro::Task<bool> save();
    Q_INVOKABLE void saveNow();
    // The delete button: asks for the confirmation dialog.
    Q_INVOKABLE void askDelete();
    // The dialog's answer.
    QCoro::Task<bool> answerDelete(bool confirmed);
    Q_INVOKABLE void answerDeleteNow(bool confirmed);

signals:
    void changed();
    void closeRequested();
    void deleteConfirmRequested();

private:
    bool english() const { return ports_.english && ports_.english(); }
    std::optional<QString> localCheck(const QString& key) const;

    QObject* app_ = nullptr;
    PlanEditorPorts ports_;
    bool open_ = false;
    // Counts the sheet's openings: a save or a delete ends on the opening it started in.
    int opening_ = 0;
    std::optional<db::PlanRow> plan_;
    QString currency_;
    QString name_, duration_, price_, sortOrder_;
    db::PlanType type_ = db::PlanType::membership;
    db::PlanAudience audience_ = db::PlanAudience::all;
    bool active_ = true;
    bool saving_ = false;
    QString errorText_;
    QHash<QString, QString> fieldErrors_;  // the server's, by field key
    QHash<QString, QString> shown_;        // under each field since the last check
};

}  // namespace korvane::subscriptionsviews
