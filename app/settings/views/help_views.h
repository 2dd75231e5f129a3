#pragma once
// The controllers of the help pages (FAQ, user guide, what's new), the legal summaries,
// the update banner and the update-required page. The QML lays out what they give.
#include "app/frame/provider.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

namespace korvane::settings {

// What every controller here shares: the app's container, its language, and a change
// signal on a new language or digit style.
class HelpControllerBase : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
public:
    using QObject::QObject;
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    // Works on this container directly, without a root view (setApp finds it there).
    void setContainer(frame::ProviderContainer* c);

signals:
    void changed();

protected:
    bool english() const;
    // Called once a container is set, to follow what the page shows.
    virtual void watch(frame::ProviderContainer&) {}
    // "Couldn't open that app on this device." in a snack.
    void showOpenFailed();

    QPointer<QObject> app_;
    frame::ProviderContainer* c_ = nullptr;
};

// One of the three read-only help pages: "faq", "guide" or "whats-new".
class HelpPageController : public korvane::settings::HelpControllerBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString page READ page WRITE setPage NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString intro READ intro NOTIFY changed)
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
public:
    using HelpControllerBase::HelpControllerBase;
    QString page() const { return page_; }
    void setPage(const QString& page);
    QString title() const;
    QString intro() const;
    // faq: {question, answer}; guide: {icon, title, text}; whats-new: {version, date, notes}.
    QVariantList items() const;

private:
    QString page_;
};

// The offline summary of the terms of use or the privacy policy.
class TermsController : public korvane::settings::HelpControllerBase {
    Q_OBJECT
    QML_ELEMENT
    // "terms" or "privacy"
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QStringList paragraphs READ paragraphs NOTIFY changed)
    Q_PROPERTY(QString versionLine READ versionLine NOTIFY changed)
    Q_PROPERTY(bool hasFullVersion READ hasFullVersion NOTIFY changed)
    Q_PROPERTY(QString fullVersionLabel READ fullVersionLabel NOTIFY changed)
public:
    using HelpControllerBase::HelpControllerBase;
    QString kind() const { return kind_; }
    void setKind(const QString& kind);
    QString title() const;
    QString summary() const;
    QStringList paragraphs() const;
    // "Terms version " and the version, empty without legal information.
    QString versionLine() const;
    bool hasFullVersion() const;
    QString fullVersionLabel() const;
    // The full text online; a snack when it cannot be opened.
    Q_INVOKABLE void openFullVersion();

protected:
    void watch(frame::ProviderContainer& c) override;

private:
    bool privacy() const { return kind_ == QLatin1String("privacy"); }
    QString fullAddress() const;
    QString kind_ = QStringLiteral("terms");
};

// The strip above the pages while a newer version is available.
class UpdateBannerController : public korvane::settings::HelpControllerBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString downloadLabel READ downloadLabel NOTIFY changed)
    Q_PROPERTY(QString closeLabel READ closeLabel NOTIFY changed)
public:
    using HelpControllerBase::HelpControllerBase;
    bool shown() const;
    QString text() const;
    QString downloadLabel() const;
    QString closeLabel() const;
    Q_INVOKABLE void download();
    // Hides the banner for 72 hours.
    Q_INVOKABLE void dismiss();

protected:
    void watch(frame::ProviderContainer& c) override;
};

// The page that blocks the app while its version is no longer supported.
class UpdateRequiredController : public korvane::settings::HelpControllerBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(QString downloadLabel READ downloadLabel NOTIFY changed)
    Q_PROPERTY(QString dataSaved READ dataSaved NOTIFY changed)
    // While signed in the page keeps the sync running.
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY changed)
public:
    using HelpControllerBase::HelpControllerBase;
    QString title() const;
    QString explanation() const;
    QString notes() const;
    QString downloadLabel() const;
    QString dataSaved() const;
    bool hasSession() const;
    Q_INVOKABLE void download();

protected:
    void watch(frame::ProviderContainer& c) override;
};

}  // namespace korvane::settings
