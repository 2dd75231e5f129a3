/*
 * Feeds the QML account pages: a shared base holds the app object, the provider container and the
 * link opener, and the controllers built on it expose texts and state as properties. One signal,
 * changed(), is the notifier of every property here, so a single emit makes QML read a page's
 * whole set again. Work that waits (loading, sending, exporting) runs in QCoro tasks, with its
 * state kept in plain members that the getters return.
 */
#pragma once
// The account pages: about, licences, contact, the account-deletion request, and the
// settings row that exports all the gym's data. Links open only through the app's one
// opener; a link that does not open says so in a snack bar (the export says nothing).
#include "app/frame/provider.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace korvane::settingsviews {

// Shared by the pages: the app's opener unless a page is given another one.
class AccountPageBase : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
public:
    using QObject::QObject;
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    // Virtual so that a page can attach its own work when the container arrives. The deletion and
    // export pages do not override it and take the base's version as it is.
    virtual void setContainer(frame::ProviderContainer* c);

    // Replaces the app's opener (tests, screen renderings). Answers whether it opened.
    std::function<bool(const QUrl&)> opener;

signals:
    void changed();

protected:
    bool english() const;
    // Gives two answers only: whatever english() does not accept becomes "ar", so Arabic is the
    // fallback.
    QString language() const { return english() ? QStringLiteral("en") : QStringLiteral("ar"); }
    bool open(const QUrl& url) const;
    // Opens the link; one that does not open says so when the page is still there.
    void openOrSay(const QUrl& url);
    void showMessage(const QString& text);

    // Borrowed pointers, null at first. The class declares no destructor to free them, so both
    // objects must outlive their use here, and code that can run before they are set has to allow
    // for null.
    QObject* app_ = nullptr;
    frame::ProviderContainer* c_ = nullptr;
};

class AboutController : public korvane::settingsviews::AccountPageBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(QString versionLine READ versionLine NOTIFY changed)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(QString gymName READ gymName NOTIFY changed)
    Q_PROPERTY(QString termsLine READ termsLine NOTIFY changed)
public:
    explicit AboutController(QObject* parent = nullptr);
    void setContainer(frame::ProviderContainer* c) override;
    QVariantMap texts() const;
    QString versionLine() const;
    bool signedIn() const;
    QString gymName() const;
    QString termsLine() const;
};

class LicencesController : public korvane::settingsviews::AccountPageBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString version READ version NOTIFY changed)
    Q_PROPERTY(QString loadingText READ loadingText NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
public:
    explicit LicencesController(QObject* parent = nullptr);
    void setContainer(frame::ProviderContainer* c) override;
    QString title() const;
    QString version() const;
    QString loadingText() const;
    bool loading() const { return loading_; }
    QVariantList entries() const { return entries_; }
    // A coroutine, so entries() may still be empty when the call returns; loading() is what tells
    // a list still on its way from one that is really empty.
    QCoro::Task<> load();

private:
    // Starts true, so a page bound before load() has run sees "loading" and not a finished, empty
    // list.
    bool loading_ = true;
    QVariantList entries_;
};

class ContactController : public korvane::settingsviews::AccountPageBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString intro READ intro NOTIFY changed)
    Q_PROPERTY(QVariantList channels READ channels NOTIFY changed)
public:
    explicit ContactController(QObject* parent = nullptr);
    void setContainer(frame::ProviderContainer* c) override;
    QString title() const;
    QString intro() const;
    QVariantList channels() const;
    Q_INVOKABLE void openChannel(const QString& key);
};

class DeleteAccountController : public korvane::settingsviews::AccountPageBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString pageAddress READ pageAddress NOTIFY changed)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool done READ done NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
public:
    // A compile-time constant without a Q_PROPERTY, so a QML binding cannot read the limit from
    // the controller as it reads note.
    static constexpr int kNoteMaxLength = 1000;

    explicit DeleteAccountController(QObject* parent = nullptr);
    QVariantMap texts() const;
    QString body() const;
    // The deletion page's address without its scheme.
    QString pageAddress() const;
    QString note() const { return note_; }
    void setNote(const QString& note);
    bool sending() const { return sending_; }
    bool done() const { return done_; }
    QString errorText() const { return errorText_; }

    // Drops the task on purpose: a QCoro task starts at once and goes on after its handle is gone.
    // QML gets no result and no exception from it, so the outcome has to show through sending(),
    // done() and errorText().
    Q_INVOKABLE void send() { sendTask(); }
    QCoro::Task<> sendTask();
    Q_INVOKABLE void openDeletionPage();

private:
    // The full link as a QUrl, kept apart from pageAddress(), whose text lacks the scheme and is
    // only fit for display.
    QUrl pageUrl() const;
    QString note_;
    bool sending_ = false;
    bool done_ = false;
    QString errorText_;
};

class DataExportController : public korvane::settingsviews::AccountPageBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    explicit DataExportController(QObject* parent = nullptr);
    QString title() const;
    QString subtitle() const;
    bool busy() const { return busy_; }

    // Fire and forget, as send() is above: the returned task is dropped and busy() is the only
    // state QML can watch.
    Q_INVOKABLE void exportAllData() { exportTask(); }
    QCoro::Task<> exportTask();

private:
    bool busy_ = false;
};

}  // namespace korvane::settingsviews
