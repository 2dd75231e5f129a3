#pragma once
// The entry point's steps, in order, before the root view runs. Each step is a
// hook so tests can watch the order and stand in for the platform.
#include "app/frame/device_info.h"
#include "app/frame/preferences_store.h"
#include "app/frame/provider.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <vector>

namespace korvane::root {

class StartupSteps {
public:
    virtual ~StartupSteps() = default;

    // 1. The toolkit's bindings (QML types, the controls style).
    virtual void initBindings();
    // 2. Portrait only: there is no orientation on a desktop, so this answers at once.
    virtual QCoro::Task<> requestPortraitOrientation();
    // 3. The licence texts of the fonts, the icons and the libraries the program ships,
    //    collected only when the licences page asks.
    virtual void registerFontLicences();
    // 4. The time-zone database (Qt's, from the system).
    virtual void loadTimeZones();
    // 5. Both at the same time.
    virtual QCoro::Task<std::unique_ptr<frame::PreferencesStore>> openPreferences();
    virtual QCoro::Task<frame::AppDeviceInfo> loadDeviceInfo();
    // The bindings of the app's services that later subsystems provide.
    virtual std::vector<frame::ProviderOverride> serviceBindings();
    // 7. Runs the root view in the container, which lives until the process ends.
    virtual void runApp(std::unique_ptr<frame::ProviderContainer> container) = 0;
};

// The asset folder (the licence texts and other assets are read from it).
QString assetsRoot();

// Runs the steps in order; returns when the root view has been handed over.
QCoro::Task<> runMain(StartupSteps& steps);

// The licence entries of the bundled fonts and icons, in order: Almarai, DM Sans,
// Geist, Material Symbols.
struct FontLicence {
    const char* family;
    const char* asset;
};
const std::vector<FontLicence>& fontLicences();
// Then the libraries the program ships with (on Windows also the compiler's runtime).
const std::vector<FontLicence>& libraryLicences();

}  // namespace korvane::root
