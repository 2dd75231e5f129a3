/*
 * Keeps the state behind the staff accounts page and hands it to QML through properties that share
 * one changed signal per class. The row state and the sheets work through a StaffPorts of their
 * own, so they run on whatever functions they are given; the list controller holds a
 * ProviderContainer and a list state instead. An account goes to QML as a map and comes back
 * through staffUserFromMap. Slow actions come in two forms: a coroutine for C++ to await and a
 * void ...Now twin for QML. A sheet expects begin, the field setters, submit, then closed.
 */
#pragma once
// The staff page: the list with its offline line, one row's active switch, and the two
// sheets that add an account and reset a password. The QML lays out; the rules live here.
#include "app/frame/provider.h"
#include "app/server/models.h"

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace korvane::settings {

// Just named here; code that assigns to list_ or calls through it must see the full class.
class StaffListState;

// Each holder keeps its own copy, so whatever the functions capture has to outlive that holder. A
// default StaffPorts has all its functions empty, and calling an empty std::function throws
// std::bad_function_call.
struct StaffPorts {
    // Three strings in a row: the compiler can't catch two passed in the wrong order. They go by
    // value because a coroutine can outlive its caller's arguments, and a reference would dangle
    // after a suspension.
    std::function<QCoro::Task<server::User>(QString, QString, QString, server::UserRole)> add;
    std::function<QCoro::Task<server::User>(qint64, bool)> setActive;
    std::function<QCoro::Task<server::User>(qint64, QString)> resetPassword;
    std::function<void()> invalidateList;
    std::function<void()> refreshSession;  // started, not waited for
    std::function<QString()> country;      // the gym's, "SY" without one
    std::function<bool()> english;
    std::function<void(const QString&)> showMessage;
};
StaffPorts staffPortsOf(frame::ProviderContainer& c);

// "‎+963944123456‎ · Staff · Active": the isolated phone, the role, the state.
QString staffSubtitle(const server::User& user, bool english);
// The row's badge: a QR scanner for an active check-in account, a person for an active
// staff account, a crossed-out person for an inactive one.
QString staffBadgeIcon(const server::User& user);
// The way back from QML's map to the typed account; the keys it reads must stay in step with those
// staffUserMap writes.
server::User staffUserFromMap(const QVariantMap& map);
// The language is an argument, so a finished map doesn't follow a later switch of language; it has
// to be built again.
QVariantMap staffUserMap(const server::User& user, bool english);

class StaffScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    // "loading", "failure", "list"
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit StaffScreenController(QObject* parent = nullptr);
    ~StaffScreenController() override;
    QObject* app() const { return app_; }
    void setApp(QObject* app);

    QString body() const;
    QString failureText() const;
    bool offline() const;
    QVariantList rows() const;
    // The typed accounts, for C++; this isn't a property, so QML binds to rows() instead.
    QList<server::User> users() const;
    bool refreshing() const { return refreshing_; }
    QVariantMap texts() const;

    // Pull to refresh: a new load, waited for.
    QCoro::Task<> refresh();
    // Void because QML can't await a plain QCoro::Task; the refreshing property is what a page can
    // watch.
    Q_INVOKABLE void refreshNow();

signals:
    // One signal serves all seven properties: an emission makes QML read each bound one again,
    // rows() and texts() included, even if a single flag changed.
    void changed();

private:
    bool english() const;

    // Plain pointers, unlike list_: neither this nor c_ turns null when its object is destroyed,
    // so both objects must outlive their use here.
    QObject* app_ = nullptr;
    frame::ProviderContainer* c_ = nullptr;
    // Not owned: QPointer turns null by itself when the list state is destroyed, so it needs a
    // test before use.
    QPointer<StaffListState> list_;
    int openedAt_ = 0;  // the list's load count when this page started watching
    bool refreshing_ = false;
};

class StaffMemberTileState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QVariantMap user READ user WRITE setUser NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
public:
    explicit StaffMemberTileState(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    // Replaces the whole set and emits nothing. It isn't invokable, so ports given this way come
    // from C++.
    void setPorts(StaffPorts ports) { ports_ = std::move(ports); }
    QVariantMap user() const { return userMap_; }
    void setUser(const QVariantMap& user);
    bool saving() const { return saving_; }

    // The switch: no confirmation. Never throws.
    QCoro::Task<> setActive(bool value);
    Q_INVOKABLE void setActiveNow(bool value);

signals:
    void changed();

private:
    QObject* app_ = nullptr;
    StaffPorts ports_;
    QVariantMap userMap_;
    bool saving_ = false;
};

class StaffAddSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString role READ role NOTIFY changed)
    Q_PROPERTY(QString roleMeaning READ roleMeaning NOTIFY changed)
    Q_PROPERTY(QString country READ country NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool passwordHidden READ passwordHidden NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString phoneError READ phoneError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QVariantList roleOptions READ roleOptions NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit StaffAddSheetState(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    void setPorts(StaffPorts ports);

    // role_ is an enum while QML sees and sends strings, so this and chooseRole convert between
    // the two.
    QString role() const;
    QString roleMeaning() const;
    QString country() const;
    bool saving() const { return saving_; }
    bool passwordHidden() const { return passwordHidden_; }
    // The three error getters read one hash by key, and value() gives an empty string for a
    // missing key. If shown_ holds just "phone", phoneError is that text while nameError and
    // passwordError are empty.
    QString nameError() const { return shown_.value(QStringLiteral("name")); }
    QString phoneError() const { return shown_.value(QStringLiteral("phone")); }
    QString passwordError() const { return shown_.value(QStringLiteral("password")); }
    QString errorText() const { return errorText_; }
    QVariantList roleOptions() const;
    QVariantMap texts() const;

    // A new opening of the sheet: empty fields, staff chosen.
    Q_INVOKABLE void begin();
    // Drops the flag alone: the fields and errors keep their values, and nothing is emitted.
    Q_INVOKABLE void closed() { open_ = false; }
    // The three setters store the text as typed, unchecked and without emitting changed. No
    // property exposes the text, so the QML fields hold what is visible and no binding writes back
    // while the user types.
    Q_INVOKABLE void setName(const QString& text) { name_ = text; }
    Q_INVOKABLE void setPhone(const QString& text) { phone_ = text; }
    Q_INVOKABLE void setPassword(const QString& text) { password_ = text; }
    Q_INVOKABLE void chooseRole(const QString& role);
    Q_INVOKABLE void togglePasswordHidden();

    bool validate();
    // True when the account was added (the sheet then closes). Never throws.
    QCoro::Task<bool> submit();
    // The result of submit() doesn't reach QML this way; the cue to shut the sheet is
    // closeRequested.
    Q_INVOKABLE void submitNow();

signals:
    void changed();
    void closeRequested();

private:
    // The port is tested before the call, so an unset one gives false instead of throwing and the
    // language can be asked for before any ports arrive.
    bool english() const { return ports_.english && ports_.english(); }
    // Takes the field's key. The optional keeps "no result" apart from an empty text.
    std::optional<QString> localCheck(const QString& key) const;

    QObject* app_ = nullptr;
    StaffPorts ports_;
    bool open_ = false;
    // Tells one opening from the next, which a flag can't: closed and opened again, open_ looks
    // the same. Code that resumes after an await can compare numbers to see whether its opening is
    // still the current one.
    int opening_ = 0;
    QString name_, phone_, password_;
    server::UserRole role_ = server::UserRole::staff;
    bool saving_ = false;
    bool passwordHidden_ = true;
    QString errorText_;
    // An error stored here isn't visible by itself: the getters read shown_.
    QHash<QString, QString> fieldErrors_;
    QHash<QString, QString> shown_;
};

class StaffPasswordResetSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString userName READ userName NOTIFY changed)
    Q_PROPERTY(QString userPhone READ userPhone NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool passwordHidden READ passwordHidden NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit StaffPasswordResetSheetState(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    void setPorts(StaffPorts ports);

    QString userName() const { return user_.name; }
    QString userPhone() const;
    bool saving() const { return saving_; }
    bool passwordHidden() const { return passwordHidden_; }
    QString passwordError() const { return passwordError_; }
    QString errorText() const { return errorText_; }
    QVariantMap texts() const;

    // A new opening of the sheet for one account (a row's map).
    Q_INVOKABLE void begin(const QVariantMap& user);
    // The typed entry for C++, beside begin, which takes QML's map.
    void beginFor(const server::User& user);
    Q_INVOKABLE void closed() { open_ = false; }
    Q_INVOKABLE void setPassword(const QString& text) { password_ = text; }
    Q_INVOKABLE void togglePasswordHidden();

    // True when the password was changed (the sheet then closes). Never throws.
    QCoro::Task<bool> submit();
    Q_INVOKABLE void submitNow();

signals:
    void changed();
    void closeRequested();

private:
    bool english() const { return ports_.english && ports_.english(); }

    QObject* app_ = nullptr;
    StaffPorts ports_;
    bool open_ = false;
    int opening_ = 0;
    // Held by value, so a reload of the list while the sheet is open can't change which account it
    // is for.
    server::User user_;
    QString password_;
    bool saving_ = false;
    bool passwordHidden_ = true;
    // One string is enough, as this sheet has a single field to check; the add sheet needs a hash
    // for three.
    QString passwordError_;
    QString errorText_;
};

}  // namespace korvane::settings
