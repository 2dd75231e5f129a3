#pragma once
// The host's top-level window: a base with virtual hooks, and the window that owns
// the engine's view.
#include "platform/engine/korvane_engine.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

namespace korvane::host {

// What the engine runs, relative to the program's folder.
struct EngineProject {
    std::string assetsPath;
    std::string icuDataPath;
    std::string appLibraryPath;
    std::vector<std::string> entrypointArguments;

    static EngineProject onFolder(const std::string& folder);
};

class HostWindow : public QObject {
public:
    HostWindow();
    ~HostWindow() override;

    // Creates the window hidden, with `title`, at `origin` with `size` (logical
    // units). False when the window or what it hosts cannot be created.
    bool openWindow(const QString& title, QPoint origin, QSize size);
    void closeWindow();
    void setQuitWhenClosed(bool quit) { quitWhenClosed_ = quit; }
    // Shows the window maximised; true when it was visible before.
    bool showMaximized();
    QWindow* window() const { return window_; }

    static QSize minimumSize() { return {480, 640}; }
    // The window's box on opening: `size` at `origin`, within the work area of the
    // screen under the origin (the primary screen when none is).
    static QRect placedGeometry(QPoint origin, QSize size);

protected:
    virtual bool onWindowCreated() { return true; }
    virtual void onWindowDestroyed() {}
    // Offered every event of the window; true when it was consumed.
    virtual bool handleEvent(QEvent* event);
    // The hosted view becomes the window's content.
    void attachChildView(QWindow* view);

    QString title_;
    QPoint origin_;
    QSize size_;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    bool quitWhenClosed_ = false;
    QPointer<QWindow> window_;
};

class EngineWindow : public HostWindow {
public:
    explicit EngineWindow(EngineProject project);
    ~EngineWindow() override;

protected:
    bool onWindowCreated() override;
    void onWindowDestroyed() override;
    bool handleEvent(QEvent* event) override;

private:
    EngineProject project_;
    KorvaneViewControllerRef controller_ = nullptr;
};

// Registers the native plug-ins with the engine, in their fixed order.
void registerNativePlugins(KorvaneEngineRef engine);

}  // namespace korvane::host
