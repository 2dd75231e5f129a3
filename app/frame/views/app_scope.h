#pragma once
// What every screen gets as its `app` property: the running app's provider container.
// The app root is one (and owns the container for as long as it lives); a controller
// made by QML reaches the app's services through it, so views need no other module
// just to find them.
#include "app/frame/provider.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace korvane::frame {

class AppScope : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit AppScope(ProviderContainer& container, QObject* parent = nullptr) : QObject(parent), container_(container)
    {
    }

    ProviderContainer& container() const { return container_; }

    // The container behind a screen's `app`; null when `app` is null or not an AppScope.
    static ProviderContainer* containerFor(QObject* app)
    {
        auto* scope = qobject_cast<AppScope*>(app);
        return scope ? &scope->container_ : nullptr;
    }

private:
    ProviderContainer& container_;
};

}  // namespace korvane::frame
