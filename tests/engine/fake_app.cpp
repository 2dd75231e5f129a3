// A stand-in app library: records its arguments and shows the QML file named by
// its first argument in the engine's view; records its preloads and what they saw.
#include "platform/plugins/api/services.h"

#include <QCoreApplication>
#include <QQuickView>
#include <QStringList>

extern "C" __attribute__((visibility("default"))) void korvane_app_main(int argc, const char* const* argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromUtf8(argv[i]);
    qApp->setProperty("fakeAppArguments", args);
    QObject* engine = korvane::platform::findService(korvane::platform::kEngineService);
    auto* view =
        engine ? qobject_cast<QQuickView*>(engine->property(korvane::platform::kEngineViewProperty).value<QObject*>())
               : nullptr;
    if (view && !args.isEmpty()) view->setSource(QUrl::fromLocalFile(args.first()));
}

extern "C" __attribute__((visibility("default"))) void korvane_app_preload()
{
    qApp->setProperty("fakeAppPreloads", qApp->property("fakeAppPreloads").toInt() + 1);
    QObject* engine = korvane::platform::findService(korvane::platform::kEngineService);
    qApp->setProperty("fakeAppPreloadAssets",
                      engine ? engine->property(korvane::platform::kEngineAssetsPathProperty) : QVariant());
    qApp->setProperty("fakeAppPreloadHadView",
                      engine && engine->property(korvane::platform::kEngineViewProperty).value<QObject*>());
}
