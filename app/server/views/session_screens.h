#pragma once
// The controllers behind the session screens: every rule lives here, the QML only
// lays out and binds.
#include "app/frame/provider.h"
#include "app/server/models.h"
#include "app/server/views/session_texts.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

namespace korvane::sessionviews {

class LoginController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString phoneError READ phoneError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(QString country READ country NOTIFY changed)
    Q_PROPERTY(QString diagnostics READ diagnostics NOTIFY changed)
    Q_PROPERTY(bool supportAvailable READ supportAvailable NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit LoginController(QObject* parent = nullptr);

    QObject* app() const { return app_; }
    void setApp(QObject* app);
    // Works on this container directly, without a root view (setApp finds it there).
    void setContainer(frame::ProviderContainer* c);
    bool busy() const { return busy_; }
    QString errorText() const { return errorText_; }
    QString phoneError() const { return phoneError_; }
    QString passwordError() const { return passwordError_; }
    QString country() const;
    QString diagnostics() const;
    bool supportAvailable() const;
    QVariantMap texts() const;

    // Validates and signs in; returns once the attempt has ended.
    Q_INVOKABLE void submit(const QString& phone, const QString& password);
    QCoro::Task<> submitTask(QString phone, QString password);
    Q_INVOKABLE void switchLanguage();
    Q_INVOKABLE QString forgotMessage(const QString& phone) const;

signals:
    void changed();

private:
    QString language() const;
    QObject* app_ = nullptr;
    frame::ProviderContainer* c_ = nullptr;
    bool busy_ = false;
    QString errorText_, phoneError_, passwordError_;
};

// The support button: a WhatsApp chat with a prefilled message, else a call, else
// nothing; links open only through the safe opener.
class SupportButtonController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(bool hasWhatsApp READ hasWhatsApp NOTIFY changed)
    Q_PROPERTY(bool hasPhone READ hasPhone NOTIFY changed)
    Q_PROPERTY(QString defaultLabel READ defaultLabel NOTIFY changed)
    Q_PROPERTY(QString callLabel READ callLabel NOTIFY changed)
public:
    explicit SupportButtonController(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    void setContainer(frame::ProviderContainer* c);
    bool hasWhatsApp() const;
    bool hasPhone() const;
    QString defaultLabel() const;
    QString callLabel() const;

    Q_INVOKABLE void openChat(const QString& message);
    Q_INVOKABLE void call();
    // Replaces the app's link opener (screen renderings). Answers whether the link opened.
    std::function<bool(const QUrl&)> opener;

signals:
    void changed();

private:
    server::SupportInfo support() const;
    QString language() const;
    // Through the app's one opener unless `opener` is set.
    bool open(const QUrl& url) const;
    QObject* app_ = nullptr;
    frame::ProviderContainer* c_ = nullptr;
};

class SignOutController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(qint64 count READ count NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit SignOutController(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    void setContainer(frame::ProviderContainer* c) { c_ = c; }
    bool ready() const { return ready_; }
    qint64 count() const { return count_; }
    QString message() const;
    QString confirmLabel() const;
    QVariantMap texts() const;

    // Reads the count once; `ready` turns true when the sheet may open.
    Q_INVOKABLE void prepare();
    QCoro::Task<> prepareTask();
    Q_INVOKABLE void confirm();
    // Shows a fixed count (screen renderings).
    Q_INVOKABLE void showCount(qint64 n);

signals:
    void changed();

private:
    QObject* app_ = nullptr;
    frame::ProviderContainer* c_ = nullptr;
    bool ready_ = false;
    qint64 count_ = 0;
};

class ChangePasswordController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(bool forced READ forced WRITE setForced NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString currentError READ currentError NOTIFY changed)
    Q_PROPERTY(QString newError READ newError NOTIFY changed)
    Q_PROPERTY(QString confirmError READ confirmError NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit ChangePasswordController(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    void setContainer(frame::ProviderContainer* c);
    bool forced() const { return forced_; }
    void setForced(bool f);
    bool busy() const { return busy_; }
    QString errorText() const { return errorText_; }
    QString currentError() const { return errors_.current; }
    QString newError() const { return errors_.fresh; }
    QString confirmError() const { return errors_.confirmation; }
    QVariantMap texts() const;

    Q_INVOKABLE void submit(const QString& current, const QString& fresh, const QString& confirmation);
    QCoro::Task<> submitTask(QString current, QString fresh, QString confirmation);

signals:
    void changed();
    // The voluntary screen closes after a successful change.
    void closeRequested();

private:
    QString language() const;
    QObject* app_ = nullptr;
    frame::ProviderContainer* c_ = nullptr;
    bool forced_ = false;
    bool busy_ = false;
    QString errorText_;
    QString currentServerError_;
    PasswordErrors errors_;
};

class OnboardingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QVariantList slides READ slides NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit OnboardingController(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    void setContainer(frame::ProviderContainer* c);
    // Each slide: image, title, text, and its label for assistive technology.
    QVariantList slides() const;
    QVariantMap texts() const;
    // Marks the onboarding seen for good on this device.
    Q_INVOKABLE void finish();

signals:
    void changed();

private:
    QString language() const;
    QObject* app_ = nullptr;
    frame::ProviderContainer* c_ = nullptr;
};

}  // namespace korvane::sessionviews
