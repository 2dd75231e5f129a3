/*
 * Builds the running app around a Qt Quick view: assets first, then the controller over its
 * container, then the root QML. The returned object must outlive the view's use of the controller.
 */
#include "app/root/view_host.h"

#include "app/frame/views/layout_direction.h"
#include "app/frame/views/theme.h"
#include "app/root/app_startup.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>

// Static QML plugins need this reference, or the linker may drop them and their imports fail.
Q_IMPORT_QML_PLUGIN(Korvane_FramePlugin)
Q_IMPORT_QML_PLUGIN(Korvane_RootPlugin)

namespace korvane::root {

std::unique_ptr<RunningApp> showAppRoot(QQuickView& view, std::unique_ptr<frame::ProviderContainer> container,
                                        const QString& initialLocation,
                                        const std::function<void(AppRootController&)>& prepare)
{
    // Keeps the font load to one per process, however many views are opened.
    static bool fontsLoaded = false;
    const QString assets = assetsRoot();
    if (!fontsLoaded) {
        fontsLoaded = true;
        frame::loadAppFonts(assets);
    }
    frame::Theme::instance()->setAssetsRoot(assets);

    auto app = std::make_unique<RunningApp>();
    app->container = std::move(container);
    // Members are destroyed in reverse order, so the controller goes before the container it was
    // built on.
    app->controller = std::make_unique<AppRootController>(*app->container);
    QObject::connect(app->controller.get(), &AppRootController::exitRequested, &view, &QWindow::close);

    // Where the app's static QML modules keep their files.
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setTitle(app->controller->title());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // Must precede setSource, which creates the root object with these properties.
    view.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(app->controller.get())}});
    if (prepare) {
        prepare(*app->controller);
    }
    app->controller->start(initialLocation);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Korvane/Root/qml/AppRoot.qml")));
    // After the root: its QtQuick import is then already resolved for the probe this needs.
    frame::followThemeDirection(view, *view.engine());
    // A load error is only logged; the caller still gets the app.
    if (view.status() == QQuickView::Error) {
        for (const auto& e : view.errors()) {
            qWarning("%s", qPrintable(e.toString()));
        }
    }
    return app;
}

}  // namespace korvane::root
