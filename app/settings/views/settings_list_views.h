#pragma once
// The settings list and the owner's gym settings controls: the rows of the signed-in
// role with their subtitles, the device preferences (theme, language, check-in sound),
// the gym's digit style and price override, the reminder days page and the
// notification categories page. Every failure of a save ends in a text the page shows.
#include "app/frame/provider.h"
#include "app/frame/session_state.h"

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

#ifndef Q_MOC_RUN
#include "app/server/models.h"
#endif

namespace korvane::settings {
class GymSettingsPatches;
}

namespace korvane::settingsviews {

// The text for a failed save: the server's refusal as the app words it, else the generic
// text (the error is logged).
QString saveFailureText(const std::exception_ptr& error, bool english);

// Reads the container behind a screen's `app` and follows what every settings view
// watches: the session, the locale and the gym's digits.
class SettingsViewBase : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
public:
    explicit SettingsViewBase(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    void setContainer(frame::ProviderContainer* c);

signals:
    void changed();

protected:
    virtual void attached() {}
    bool english() const;
    // The session's gym; none without a session (or without the session code).
    std::optional<server::Gym> sessionGym() const;
    std::optional<frame::UserRole> role() const;
    void showSnack(const QString& text) const;
    // One gym-settings save: `flag` is set while it runs and cleared on every outcome (it
    // is touched only while this controller lives); a failure shows its text in a snack.
    QCoro::Task<> savePatch(bool& flag, std::function<QCoro::Task<server::Gym>(settings::GymSettingsPatches&)> patch);
    frame::ProviderContainer* c_ = nullptr;

private:
    QPointer<QObject> app_;
};

class SettingsListController : public korvane::settingsviews::SettingsViewBase {
    Q_OBJECT
    QML_ELEMENT
    // Only a real change of the rows makes the view lay them out again.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QString headerName READ headerName NOTIFY changed)
    Q_PROPERTY(QString headerLine READ headerLine NOTIFY changed)
    Q_PROPERTY(QString themeMode READ themeMode NOTIFY changed)
    Q_PROPERTY(QString language READ language NOTIFY changed)
    Q_PROPERTY(bool expiredSound READ expiredSound NOTIFY changed)
    Q_PROPERTY(QVariantList themeOptions READ themeOptions NOTIFY changed)
    Q_PROPERTY(QVariantList languageOptions READ languageOptions NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    using SettingsViewBase::SettingsViewBase;

    // Each row: number, kind, title, subtitle, icon, route, key.
    QVariantList rows() const { return rows_; }
    QString headerName() const;
    QString headerLine() const;
    QString themeMode() const;
    QString language() const;
    bool expiredSound() const;
    QVariantList themeOptions() const;
    QVariantList languageOptions() const;
    QVariantMap texts() const;

    Q_INVOKABLE void chooseTheme(const QString& mode);
    Q_INVOKABLE void chooseLanguage(const QString& code);
    Q_INVOKABLE void setExpiredSound(bool on);

signals:
    void rowsChanged();

protected:
    void attached() override;

private:
    QVariantList computeRows() const;
    void updateRows();
    QVariantList rows_;
};

// The gym's digit style: the owner changes it for every device; others only see it.
class DigitStyleController : public korvane::settingsviews::SettingsViewBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString style READ style NOTIFY changed)
    Q_PROPERTY(bool editable READ editable NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QVariantList options READ options CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
public:
    using SettingsViewBase::SettingsViewBase;
    QString style() const;  // "western" or "eastern", as this device shows numbers
    bool editable() const;
    bool busy() const { return busy_; }
    QVariantList options() const;
    QString title() const;
    QString note() const;  // the owner note for everyone else, "" for the owner

    Q_INVOKABLE void choose(const QString& style);
    QCoro::Task<> save(server::Digits digits);

protected:
    void attached() override;

private:
    bool busy_ = false;
};

// Whether staff may change a price at payment.
class PriceOverrideController : public korvane::settingsviews::SettingsViewBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool value READ value NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
public:
    using SettingsViewBase::SettingsViewBase;
    bool value() const;
    bool busy() const { return busy_; }
    QString title() const;
    QString subtitle() const;

    Q_INVOKABLE void toggle(bool on);
    QCoro::Task<> save(bool on);

private:
    bool busy_ = false;
};

// The reminder days page: the chosen days are the page's own until saved or left.
class RemindersController : public korvane::settingsviews::SettingsViewBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(bool hintWarns READ hintWarns NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    using SettingsViewBase::SettingsViewBase;
    bool ready() const { return chosen_.has_value(); }
    // Each chip: day, label, selected, enabled.
    QVariantList chips() const;
    QString hint() const;
    bool hintWarns() const;
    QString error() const { return error_; }
    bool saving() const { return saving_; }
    QVariantMap texts() const;
    QList<qint64> chosen() const { return chosen_.value_or(QList<qint64>{}); }

    Q_INVOKABLE void toggle(int day);
    Q_INVOKABLE void submit();
    QCoro::Task<> save();

signals:
    // Saved: the page leaves.
    void done();

protected:
    void attached() override;

private:
    std::optional<QList<qint64>> chosen_;
    bool saving_ = false;
    QString error_;
};

// The gym's notification categories and this device's push permission.
class NotificationPreferencesController : public korvane::settingsviews::SettingsViewBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QVariantList toggles READ toggles NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    // "" until known, then "granted", "unavailable" or "denied".
    Q_PROPERTY(QString permission READ permission NOTIFY changed)
    Q_PROPERTY(bool permissionGranted READ permissionGranted NOTIFY changed)
    Q_PROPERTY(bool asking READ asking NOTIFY changed)
    Q_PROPERTY(bool askedOnce READ askedOnce NOTIFY changed)
    Q_PROPERTY(QString permissionText READ permissionText NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    using SettingsViewBase::SettingsViewBase;
    bool ready() const;
    // Each toggle: field (its JSON key), title, subtitle, key, icon, value.
    QVariantList toggles() const;
    bool saving() const { return saving_; }
    QString permission() const;
    bool permissionGranted() const { return permission() == QLatin1String("granted"); }
    bool asking() const { return asking_; }
    bool askedOnce() const { return askedOnce_; }
    QString permissionText() const;
    QVariantMap texts() const;

    // The switch of `field` ("expiring", "whatsapp", "money_alerts", "sync", "payments").
    Q_INVOKABLE void setToggle(const QString& field, bool value);
    Q_INVOKABLE void allowNotifications();
    // The app came back to the front: the permission may have changed.
    Q_INVOKABLE void refreshPermission();
    QCoro::Task<> saveToggles(server::NotificationSettings chosen);
    QCoro::Task<> askPermission();

protected:
    void attached() override;

private:
    bool saving_ = false;
    bool asking_ = false;
    bool askedOnce_ = false;
};

}  // namespace korvane::settingsviews
