#pragma once
// Puts the root view into a Qt Quick view: fonts, theme assets, the controller.
#include "app/frame/provider.h"
#include "app/root/app_root.h"

#include <QQuickView>
#include <functional>
#include <memory>

namespace korvane::root {

// Owns the container and the controller for as long as the view shows them.
struct RunningApp {
    std::unique_ptr<frame::ProviderContainer> container;
    std::unique_ptr<AppRootController> controller;
};

// Loads the fonts and assets, makes the controller, loads AppRoot into `view`
// and starts the router at `initialLocation`.
// `prepare` runs on the controller before the first location shows.
std::unique_ptr<RunningApp> showAppRoot(QQuickView& view, std::unique_ptr<frame::ProviderContainer> container,
                                        const QString& initialLocation = QStringLiteral("/splash"),
                                        const std::function<void(AppRootController&)>& prepare = {});

}  // namespace korvane::root
