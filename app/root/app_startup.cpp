/*
 * Prepares everything the root view needs and hands it over as one provider container. runMain
 * calls the StartupSteps hooks in a fixed order, waits for the preferences and the device record,
 * turns both into provider overrides, adds the start-up and service bindings, and passes the
 * container to runApp. The hooks here are defaults that a subclass may replace; only runApp has
 * none. The licence tables hold paths relative to assetsRoot, and their files are read when the
 * registered collector runs, not during start-up.
 */
#include "app/root/app_startup.h"

#include "app/frame/frame_providers.h"
#include "app/frame/views/licence_registry.h"
#include "platform/plugins/api/services.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QQuickStyle>
#include <QTimeZone>

namespace korvane::root {

using namespace frame;

QString assetsRoot()
{
    // An engine that reports an empty path is treated like no engine, so the search goes on to the
    // environment variable and then to the current folder.
    if (QObject* engine = platform::findService(platform::kEngineService)) {
        const QString path = engine->property(platform::kEngineAssetsPathProperty).toString();
        if (!path.isEmpty()) {
            return path;
        }
    }
    // Outside the engine (tests, tools): the source tree.
    const QString source = qEnvironmentVariable("KORVANE_SOURCE_DIR");
    return source.isEmpty() ? QDir::currentPath() : source;
}

// The table is built on the first call and lives until the process ends, so callers may keep the
// reference.
const std::vector<FontLicence>& fontLicences()
{
    static const std::vector<FontLicence> list{{"Almarai", "assets/fonts/Almarai/OFL.txt"},
                                               {"DM Sans", "assets/fonts/DMSans/OFL.txt"},
                                               {"Geist", "assets/fonts/Geist/OFL.txt"},
                                               {"Material Symbols", "assets/icons/LICENSE.txt"}};
    return list;
}

// Uses the same record as the fonts, so `family` holds a library's name here. The list has eight
// entries, or nine on Windows.
const std::vector<FontLicence>& libraryLicences()
{
    static const std::vector<FontLicence> list{
        {"Qt", "assets/licences/Qt.txt"},
        {"ICU", "assets/licences/ICU.txt"},
        {"SQLite", "assets/licences/SQLite.txt"},
        {"libphonenumber", "assets/licences/libphonenumber.txt"},
        {"Protocol Buffers", "assets/licences/protobuf.txt"},
        {"QtKeychain", "assets/licences/QtKeychain.txt"},
        {"QCoro", "assets/licences/QCoro.txt"},
        {"libqrencode", "assets/licences/libqrencode.txt"},
#ifdef Q_OS_WIN
        // The compiler's runtime DLLs ship beside the program on Windows only.
        {"MinGW-w64 runtime", "assets/licences/mingw-w64-runtime.txt"},
#endif
    };
    return list;
}

void StartupSteps::initBindings()
{
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded, which is
    // why this is the first step of runMain.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
}

QCoro::Task<> StartupSteps::requestPortraitOrientation()
{
    // The co_return is what makes this a coroutine; with it, the caller gets a task that is
    // already finished.
    co_return;
}

void StartupSteps::registerFontLicences()
{
    LicenceRegistry::instance().addLicence([]() -> QCoro::Task<QList<LicenceEntry>> {
        // Asset texts are read once and kept.
        static QHash<QString, QString> cache;
        QList<LicenceEntry> entries;
        const QString root = assetsRoot();
        // A copy, because the libraries are appended to it and the shared font table must stay as
        // it is. Fonts come first, giving twelve entries in all, or thirteen on Windows.
        std::vector<FontLicence> all = fontLicences();
        all.insert(all.end(), libraryLicences().begin(), libraryLicences().end());
        for (const FontLicence& f : all) {
            const QString key = QString::fromLatin1(f.asset);
            if (!cache.contains(key)) {
                QFile file(QDir(root).filePath(key));
                // A file that cannot be opened is kept as an empty text: its name is still listed,
                // and the file is not tried again in this run.
                cache.insert(key, file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
            }
            entries << LicenceEntry{{QString::fromLatin1(f.family)}, cache.value(key)};
        }
        co_return entries;
    });
}

void StartupSteps::loadTimeZones()
{
    // Qt reads the system's zone database on first use; touching it here moves
    // that cost out of the first screen.
    QTimeZone(QByteArrayLiteral("UTC")).isValid();
}

QCoro::Task<std::unique_ptr<PreferencesStore>> StartupSteps::openPreferences()
{
    co_return co_await PreferencesStore::open();
}

QCoro::Task<AppDeviceInfo> StartupSteps::loadDeviceInfo()
{
    co_return co_await AppDeviceInfo::load();
}

std::vector<ProviderOverride> StartupSteps::serviceBindings()
{
    return {};
}

// The coroutine holds only a reference to `steps`, so the object must live until the task has
// finished. An exception from a step leaves through the task, and runApp is then not called.
QCoro::Task<> runMain(StartupSteps& steps)
{
    steps.initBindings();
    co_await steps.requestPortraitOrientation();
    steps.registerFontLicences();
    steps.loadTimeZones();

    // The store and the device record are prepared side by side.
    auto prefsTask = steps.openPreferences();
    // Both tasks are created before either is awaited. Awaiting the first on the line that creates
    // it would make the device record wait for the store.
    auto infoTask = steps.loadDeviceInfo();
    std::unique_ptr<PreferencesStore> prefs = co_await std::move(prefsTask);
    AppDeviceInfo info = co_await std::move(infoTask);

    // Collected in the order preferences, device record, start-up bindings, service bindings. The
    // container is built only after all of them are gathered, so the root view never sees it half
    // filled.
    std::vector<ProviderOverride> overrides;
    overrides.push_back(overrideWithObject(sharedPreferencesProvider, std::move(prefs)));
    overrides.push_back(overrideWithValue(platformInfoProvider, std::move(info)));
    for (auto& b : startupBindings()) {
        overrides.push_back(std::move(b));
    }
    for (auto& b : steps.serviceBindings()) {
        overrides.push_back(std::move(b));
    }
    // Ownership of the container passes to runApp, and nothing here may use it afterwards.
    steps.runApp(std::make_unique<ProviderContainer>(std::move(overrides)));
}

}  // namespace korvane::root
