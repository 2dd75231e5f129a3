#pragma once
// Native services that the host's plug-ins publish and the app looks up by name.
// The registry is the application object itself (every service is a named child
// of it), so the app and the plug-ins share nothing but Qt and these headers.
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QString>

namespace korvane::platform {

inline constexpr char kAudioPlayerService[] = "audio_player";
inline constexpr char kConnectivityService[] = "connectivity";
inline constexpr char kFileSelectorService[] = "file_selector";
inline constexpr char kSecureStoreService[] = "secure_store";
inline constexpr char kShareService[] = "share";
inline constexpr char kUrlLauncherService[] = "url_launcher";

inline QString serviceObjectName(const QString& name)
{
    return QStringLiteral("korvane.service.") + name;
}

// Publishes `service` under `name`; the application object takes ownership and a
// service published earlier under the same name is deleted (tests swap fakes in).
inline void registerService(const QString& name, QObject* service)
{
    QObject* app = QCoreApplication::instance();
    Q_ASSERT(app && service);
    const QString objectName = serviceObjectName(name);
    const auto old = app->findChildren<QObject*>(objectName, Qt::FindDirectChildrenOnly);
    for (QObject* o : old) {
        if (o != service) {
            o->setObjectName(QString());
            o->deleteLater();
        }
    }
    service->setObjectName(objectName);
    service->setParent(app);
}

inline void unregisterService(const QString& name)
{
    if (QObject* app = QCoreApplication::instance()) {
        const auto old = app->findChildren<QObject*>(serviceObjectName(name), Qt::FindDirectChildrenOnly);
        for (QObject* o : old) {
            o->setObjectName(QString());
            o->deleteLater();
        }
    }
}

inline QObject* findService(const QString& name)
{
    QObject* app = QCoreApplication::instance();
    if (!app) {
        return nullptr;
    }
    return app->findChild<QObject*>(serviceObjectName(name), Qt::FindDirectChildrenOnly);
}

// The service under `name` as `Interface` (declared with Q_DECLARE_INTERFACE), or null
// when nothing is published there or it does not implement the interface.
template <class Interface>
Interface* service(const QString& name)
{
    return qobject_cast<Interface*>(findService(name));
}

}  // namespace korvane::platform

namespace korvane::platform {

// The engine publishes itself as the service "engine": a plain object whose
// properties tell the app what it runs in.
inline constexpr char kEngineService[] = "engine";
inline constexpr char kEngineAssetsPathProperty[] = "assetsPath";     // QString, absolute
inline constexpr char kEngineViewProperty[] = "view";                 // QObject*: the QQuickView
inline constexpr char kEngineArgumentsProperty[] = "entryArguments";  // QStringList

}  // namespace korvane::platform
