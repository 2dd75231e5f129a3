#pragma once
// The controllers of the sync views: the status bar (state from the sync providers,
// tap to sync, the full re-sync) and the lifecycle scope that runs the scheduler while
// the shell is shown and the app is not hidden.
#include "app/frame/provider.h"
#include "app/sync/engine/sync_bar.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

namespace korvane::syncviews {

class SyncStatusBarController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString colorRole READ colorRole NOTIFY changed)
    Q_PROPERTY(bool tinted READ tinted NOTIFY changed)
    Q_PROPERTY(QString key READ key NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(bool actionsEnabled READ actionsEnabled NOTIFY changed)
    Q_PROPERTY(QVariantMap sheet READ sheet NOTIFY changed)
    Q_PROPERTY(bool resyncRunning READ resyncRunning NOTIFY changed)
public:
    explicit SyncStatusBarController(QObject* parent = nullptr);

    QObject* app() const { return app_; }
    void setApp(QObject* app);
    // Works on this container directly, without a root view (setApp finds it there).
    void setContainer(frame::ProviderContainer* c);

    const sync::SyncBarState& state() const { return state_; }
    QString text() const { return state_.text; }
    QString icon() const { return state_.icon; }
    QString colorRole() const { return state_.colorRole; }
    bool tinted() const { return state_.tinted; }
    QString key() const { return state_.key; }
    QString hint() const { return state_.hint; }
    bool actionsEnabled() const { return state_.actionsEnabled; }
    QVariantMap sheet() const;
    bool resyncRunning() const { return resyncRunning_; }

    // Tap: sync now (ignored while syncing).
    Q_INVOKABLE void tap();
    // Long press: whether the confirmation sheet may open (not while syncing).
    Q_INVOKABLE bool canOfferResync() const { return state_.actionsEnabled && !resyncRunning_; }
    // The sheet closed with "Re-sync": run the full re-sync, then show its message.
    Q_INVOKABLE void confirmResync();

signals:
    void changed();
    void message(const QString& text);

private:
    void refresh();
    QCoro::Task<void> runResync();

    QPointer<QObject> app_;
    frame::ProviderContainer* c_ = nullptr;
    sync::SyncBarState state_;
    QTimer tick_;
    bool resyncRunning_ = false;
};

class SyncLifecycleController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY changed)
public:
    explicit SyncLifecycleController(QObject* parent = nullptr);
    ~SyncLifecycleController() override;

    QObject* app() const { return app_; }
    void setApp(QObject* app);
    void setContainer(frame::ProviderContainer* c);
    bool shown() const { return shown_; }
    // True once the subtree has drawn its first frame; it stays true while the subtree
    // exists, also under a page pushed over it.
    void setShown(bool shown);
    // Active starts, hidden or suspended stops; losing focus (inactive) changes nothing.
    void onApplicationState(Qt::ApplicationState state);

signals:
    void changed();

private:
    void apply();

    QPointer<QObject> app_;
    frame::ProviderContainer* c_ = nullptr;
    bool shown_ = false;
    bool foreground_ = true;
    // Counted among the scopes that keep the scheduler running.
    bool wanting_ = false;
};

}  // namespace korvane::syncviews
