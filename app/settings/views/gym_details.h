#pragma once
// The gym profile page: the form's fields and their checks, what Save sends, the
// server's complaints under their fields, the currency choices and the time-zone picker.
// The QML lays out; the rules live here.
#include "app/frame/provider.h"
#include "app/server/models.h"
#include "app/settings/data/gym_profile.h"

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace korvane::settings {

struct GymDetailsPorts {
    std::function<QCoro::Task<server::Gym>(QJsonObject)> updateGym;
    std::function<std::optional<server::Gym>()> gym;  // the session's, none while there is none
    std::function<bool()> english;
    std::function<void(const QString&)> showMessage;
};
GymDetailsPorts gymDetailsPortsOf(frame::ProviderContainer& c);

class GymDetailsForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString phone READ phone NOTIFY changed)
    Q_PROPERTY(QString city READ city NOTIFY changed)
    Q_PROPERTY(QString timezone READ timezone NOTIFY changed)
    Q_PROPERTY(QString currency READ currency NOTIFY changed)
    Q_PROPERTY(QString locale READ locale NOTIFY changed)
    Q_PROPERTY(QString country READ country NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString phoneError READ phoneError NOTIFY changed)
    Q_PROPERTY(QString cityError READ cityError NOTIFY changed)
    Q_PROPERTY(QString timezoneError READ timezoneError NOTIFY changed)
    Q_PROPERTY(QString currencyError READ currencyError NOTIFY changed)
    Q_PROPERTY(QString localeError READ localeError NOTIFY changed)
    Q_PROPERTY(QString generalError READ generalError NOTIFY changed)
    Q_PROPERTY(QVariantList currencyOptions READ currencyOptions NOTIFY changed)
    Q_PROPERTY(int currencyIndex READ currencyIndex NOTIFY changed)
    Q_PROPERTY(QVariantList localeOptions READ localeOptions NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit GymDetailsForm(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    // Tests: the ports directly; the fields fill from `ports.gym` at once when it has one.
    void setPorts(GymDetailsPorts ports);

    bool loaded() const { return loaded_; }
    QString name() const { return name_; }
    QString phone() const { return phone_; }
    QString city() const { return city_; }
    QString timezone() const { return timezone_; }
    QString currency() const { return currency_; }
    QString locale() const { return locale_; }
    QString country() const { return country_; }
    bool saving() const { return saving_; }
    QString nameError() const { return shown_.value(QStringLiteral("name")); }
    QString phoneError() const { return shown_.value(QStringLiteral("phone")); }
    QString cityError() const { return shown_.value(QStringLiteral("city")); }
    QString timezoneError() const { return shown_.value(QStringLiteral("timezone")); }
    QString currencyError() const { return shown_.value(QStringLiteral("currency")); }
    QString localeError() const { return shown_.value(QStringLiteral("locale")); }
    QString generalError() const { return generalError_; }
    QStringList currencyCodes() const;
    QVariantList currencyOptions() const;
    int currencyIndex() const;
    QVariantList localeOptions() const;
    QVariantMap texts() const;

    Q_INVOKABLE void setName(const QString& text) { name_ = text; }
    Q_INVOKABLE void setPhone(const QString& text) { phone_ = text; }
    Q_INVOKABLE void setCity(const QString& text) { city_ = text; }
    Q_INVOKABLE void chooseTimeZone(const QString& zone);
    Q_INVOKABLE void chooseCurrency(const QString& code);
    Q_INVOKABLE void chooseLocale(const QString& locale);
    Q_INVOKABLE void screenClosed() { open_ = false; }

    // Every field's check; the texts show under the fields. True when all pass.
    bool validate();
    // True when the gym was saved (the page then closes). Never throws.
    QCoro::Task<bool> save();
    Q_INVOKABLE void saveNow();

signals:
    void changed();
    void closeRequested();
    // The first field that failed its check, for the page to scroll to.
    void revealRequested(const QString& key);

private:
    void fill();
    bool english() const { return ports_.english && ports_.english(); }
    std::optional<QString> localCheck(const QString& key) const;

    QObject* app_ = nullptr;
    GymDetailsPorts ports_;
    QMetaObject::Connection sessionWatch_;
    bool loaded_ = false;
    bool open_ = true;
    QString name_, phone_, city_, timezone_, currency_, locale_, country_;
    QString gymCurrency_;
    bool saving_ = false;
    QString generalError_;
    QHash<QString, QString> serverErrors_;
    QHash<QString, QString> shown_;
};

// The time-zone picker's list: built once per opening, filtered on every search change.
class TimeZonePickerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList zones READ zones NOTIFY changed)
    // Each row shown: "zone" (its name) and "place" (its city in the app's language and
    // its offset from UTC).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString current READ current NOTIFY changed)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY changed)
    // Said in place of the list when the search finds nothing, else empty.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
public:
    explicit TimeZonePickerState(QObject* parent = nullptr);
    QStringList zones() const;
    QVariantList rows() const;
    QString current() const { return current_; }
    // The current zone's row in the list shown, -1 when the search hides it.
    int currentIndex() const { return int(zones().indexOf(current_)); }
    bool english() const { return english_; }
    void setEnglish(bool english);
    QString emptyText() const;

    // The rows are made against `now` (offsets change with daylight saving time).
    Q_INVOKABLE void open(const QString& current);
    void openAt(const QString& current, const QDateTime& now);
    Q_INVOKABLE void search(const QString& query);

signals:
    void changed();

private:
    QList<TimeZoneRow> all_, shown_;
    QString current_;
    bool english_ = false;
};

}  // namespace korvane::settings
