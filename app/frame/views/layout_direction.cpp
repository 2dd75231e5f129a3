#include "app/frame/views/layout_direction.h"

#include "app/frame/views/theme.h"

#include <QtQml/qqml.h>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace korvane::frame {

namespace {

// LayoutMirroring has no C++ interface. Its attached type is found from a probe
// item that declares it, then attached to the window's content item through the
// public attached-properties lookup, exactly as QML does for "Window {
// LayoutMirroring.enabled: ... }".
QObject* mirroringOf(QQuickItem* item, QQmlEngine& engine)
{
    static const QMetaObject* attachedType = nullptr;
    if (!attachedType) {
        QQmlComponent probe(&engine);
        probe.setData("import QtQuick\nItem { LayoutMirroring.enabled: true }", QUrl());
        std::unique_ptr<QObject> probeItem(probe.create());
        if (!probeItem) return nullptr;
        for (QObject* child : probeItem->children()) {
            if (child->metaObject()->indexOfProperty("childrenInherit") >= 0) {
                attachedType = child->metaObject();
                break;
            }
        }
        if (!attachedType) return nullptr;
    }
    const QQmlAttachedPropertiesFunc func = qmlAttachedPropertiesFunction(&engine, attachedType);
    return func ? qmlAttachedPropertiesObject(item, func, true) : nullptr;
}

}  // namespace

void followThemeDirection(QQuickWindow& window, QQmlEngine& engine)
{
    QPointer<QObject> mirroring = mirroringOf(window.contentItem(), engine);
    if (!mirroring) {
        qWarning("layout: the window cannot be mirrored");
        return;
    }
    const auto apply = [mirroring] {
        if (!mirroring) return;
        mirroring->setProperty("enabled", Theme::instance()->arabic());
        mirroring->setProperty("childrenInherit", true);
    };
    apply();
    QObject::connect(Theme::instance(), &Theme::themeChanged, mirroring.data(), apply);
}

}  // namespace korvane::frame
