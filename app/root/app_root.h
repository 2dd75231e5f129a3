#pragma once
// The root of the app's views: binds the router, the theme mode, the language
// and the shell's tabs to QML, and keeps app-wide services alive.
#include "app/frame/provider.h"
#include "app/frame/views/app_scope.h"
#include "app/root/router.h"
#include "app/root/shell_logic.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantList>
#include <memory>

namespace korvane::root {

// The `app` that every screen is given (see AppScope).
class AppRootController : public frame::AppScope {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app entry")
    Q_PROPERTY(korvane::root::Router* router READ router CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool arabic READ arabic NOTIFY languageChanged)
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY shellChanged)
    Q_PROPERTY(int selectedTab READ selectedTab NOTIFY shellChanged)
    Q_PROPERTY(bool kiosk READ kiosk NOTIFY shellChanged)
    Q_PROPERTY(QString startupFailure READ startupFailure NOTIFY startupFailureChanged)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY languageChanged)
public:
    explicit AppRootController(frame::ProviderContainer& container, QObject* parent = nullptr);
    ~AppRootController() override;

    Router* router() const { return router_.get(); }
    QString title() const { return QStringLiteral("korvane"); }
    bool arabic() const;
    QVariantList tabs() const;
    int selectedTab() const;
    bool kiosk() const;
    QString startupFailure() const { return startupFailure_; }
    QVariantMap texts() const;

    // Starts the router at its first location.
    void start(const QString& initialLocation = QStringLiteral("/splash"));

    // A tap on the visible tab at `index`; the tab shown already resets its branch.
    Q_INVOKABLE void tapTab(int index);
    // Escape: pops a page when some stack can pop, else nothing.
    Q_INVOKABLE void escapePressed();
    // A back request that nothing inside took (the shell's back-to-exit rule).
    Q_INVOKABLE void backRequested();
    // The QML file that shows a route's screen.
    Q_INVOKABLE QUrl screenUrl(const QString& screen) const;
    // The stand-in onboarding's "Continue".
    Q_INVOKABLE void finishOnboarding();

Q_SIGNALS:
    void languageChanged();
    void shellChanged();
    void startupFailureChanged();
    void exitRequested();

private:
    std::optional<frame::UserRole> role() const;
    void applyTheme(bool animate);
    // A local database that cannot be used stops the app here, whoever ran the start-up
    // work: the router stays where it is and the root view shows why.
    void showStartupFailure();

    std::unique_ptr<frame::RouterRefresh> refresh_;
    std::unique_ptr<Router> router_;
    BackToExit backToExit_;
    QString startupFailure_;
};

}  // namespace korvane::root
