#pragma once
// Renders one shot of a scene into a window of its own, with the sample data and a
// signed-in session of the scene's role, and waits until the screen has settled.
#include "app/root/screens/scenes.h"
#include "app/root/view_host.h"

#include <QImage>
#include <QQuickView>
#include <QRectF>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QQuickItem;

namespace korvane::root::screens {

// A rendered shot; the window stays up (for a look at its items) until this is dropped.
struct Rendering {
    QTemporaryDir profileDir;
    std::unique_ptr<QQuickView> view;
    std::unique_ptr<RunningApp> app;
    QImage image;
    // What went wrong on the way (a sheet that did not open, an item not found, ...).
    QStringList problems;
    // Empty when the screen settled; else why it had not when the wait ran out (the
    // last grab is kept).
    QString unsettled;

    Rendering() = default;
    Rendering(const Rendering&) = delete;
    Rendering& operator=(const Rendering&) = delete;
    ~Rendering();
};

// Once per process, after the application object exists: reduced motion (no pulsing
// placeholders, no transitions), the controls' style and the licence texts.
void prepareRendering();

// How long a screen may take to settle before it is taken as it is.
inline constexpr int settleCapMs = 5000;

std::unique_ptr<Rendering> renderShot(const Shot& shot);

// The type name of a QML object without the engine's suffix ("AppText", "QQuickText").
QString qmlTypeName(const QObject* object);

// The part of the item's box that the window shows: inside the window and inside every
// ancestor that clips (a list scrolled past it, a stack showing another page). Empty
// when nothing of it can be seen.
QRectF shownRect(const QQuickItem* item);

// An object by name anywhere under the item, following the visual tree too (pages made
// by loaders and stacks are not QObject children of the root).
QObject* findNamed(QQuickItem* item, const QString& name);

// Runs the event loop for `ms` milliseconds.
void spin(int ms);

}  // namespace korvane::root::screens
