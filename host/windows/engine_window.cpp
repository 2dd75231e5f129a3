/*
 * Runs the UI engine inside a top-level window and keeps that window hidden until there is
 * something to see. Opening it leads to OnWindowCreated, which builds the engine and its view at
 * the client size, registers the plug-ins, attaches the view as a child and then waits for a first
 * frame or a timer, whichever comes first, before showing the window maximised. Messages are
 * offered to the engine before the base class sees them. The controller has to be released while
 * the native window still exists, and several paths lead to that release.
 */
#include "host/windows/engine_window.h"

#include "host/windows/host_main.h"
#include "platform/engine/startup_trace.h"
#include "platform/plugins/korvane_plugins.h"

#include <cstdio>

namespace korvane::host {

namespace {

constexpr UINT_PTR kFirstFrameTimer = 1;

// The cloud-services core lives in the program itself; nothing in the app uses
// it, so its registration only keeps its place in the order.
constexpr const char* kCloudServicesCorePlugin = "CloudServicesCorePlugin";
void CloudServicesCorePluginRegisterWithRegistrar(KorvanePluginRegistrarRef) {}

}  // namespace

// L"data" gives data\app_assets, data\icudtl.dat and data\app.so. The paths stay relative, and
// CheckProgramFiles relies on that when it puts the program's folder in front. The entrypoint
// arguments are left empty for the caller to fill.
EngineProject EngineProject::OnFolder(const std::wstring& folder)
{
    EngineProject project;
    project.assetsPath = folder + L"\\app_assets";
    project.icuDataPath = folder + L"\\icudtl.dat";
    project.aotLibraryPath = folder + L"\\app.so";
    return project;
}

// Failure shows in the state afterwards: without a controller, engine() and view() both return
// null, even if the engine itself was created, and OnWindowCreated tests for that.
EngineViewController::EngineViewController(int width, int height, const EngineProject& project)
{
    // These strings must outlive the create call, because the properties hold bare pointers into
    // them. The argument pointers borrow from the project's own strings in the same way.
    const std::string assets = WideToUtf8(project.assetsPath.c_str());
    const std::string icuData = WideToUtf8(project.icuDataPath.c_str());
    const std::string library = WideToUtf8(project.aotLibraryPath.c_str());
    std::vector<const char*> argv;
    for (const auto& argument : project.entrypointArguments) {
        argv.push_back(argument.c_str());
    }
    KorvaneEngineProperties properties{};
    properties.struct_size = sizeof(properties);
    properties.assets_path = assets.c_str();
    properties.icu_data_path = icuData.c_str();
    properties.aot_library_path = library.c_str();
    properties.entrypoint_argc = static_cast<int>(argv.size());
    properties.entrypoint_argv = argv.data();

    engine_ = KorvaneEngineCreate(&properties);
    if (!engine_) {
        return;
    }
    trace::mark("engine_created");
    controller_ = KorvaneViewControllerCreate(width, height, engine_);
    if (controller_) {
        engine_ = nullptr;  // the controller owns it now
        trace::mark("view_created");
    }
}

// At most one of the two is set: a controller takes the engine over and clears engine_, so engine_
// is left here only when creating the view failed.
EngineViewController::~EngineViewController()
{
    if (controller_) {
        KorvaneViewControllerDestroy(controller_);
    }
    if (engine_) {
        KorvaneEngineDestroy(engine_);
    }
}

KorvaneEngineRef EngineViewController::engine() const
{
    return controller_ ? KorvaneViewControllerGetEngine(controller_) : nullptr;
}

KorvaneViewRef EngineViewController::view() const
{
    return controller_ ? KorvaneViewControllerGetView(controller_) : nullptr;
}

void EngineViewController::ForceRedraw()
{
    if (controller_) {
        KorvaneViewControllerForceRedraw(controller_);
    }
}

std::optional<LRESULT> EngineViewController::HandleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam,
                                                                      LPARAM lparam)
{
    if (!controller_) {
        return std::nullopt;
    }
    KorvaneWindowMessage offered{window, message, wparam, lparam};
    intptr_t result = 0;
    // The return value says whether the engine took the message, and the result is a separate
    // matter: an answer of 0 is still an answer and must not be read as none.
    if (KorvaneViewControllerHandleTopLevelWindowEvent(controller_, &offered, &result)) {
        return static_cast<LRESULT>(result);
    }
    return std::nullopt;
}

EngineWindow::EngineWindow(EngineProject project, UINT firstFrameTimeoutMs)
    : project_(std::move(project)), firstFrameTimeoutMs_(firstFrameTimeoutMs)
{
}

EngineWindow::~EngineWindow()
{
    // The base destructor also closes the window, but by then virtual calls no longer reach this
    // class's OnWindowDestroyed, so the engine is released here, ahead of the window.
    controller_.reset();
}

bool EngineWindow::OnWindowCreated()
{
    if (!Win32Window::OnWindowCreated()) {
        return false;
    }
    const RECT frame = ClientRect();
    controller_ = std::make_unique<EngineViewController>(frame.right - frame.left, frame.bottom - frame.top, project_);
    if (!controller_->engine() || !controller_->view()) {
        return false;
    }
    RegisterNativePlugins(controller_->engine());
    AttachChildView(static_cast<HWND>(KorvaneViewGetNativeWindow(controller_->view())));
    // The flag and the timer are set before the callback is registered; the other way round, an
    // early frame could have its mark overwritten and leave the timer running.
    firstFrameSeen_ = false;
    SetTimer(GetHandle(), kFirstFrameTimer, firstFrameTimeoutMs_, nullptr);
    KorvaneEngineSetNextFrameCallback(
        controller_->engine(), [](void* self) { static_cast<EngineWindow*>(self)->OnFirstFrame(); }, this);
    // Requested once the callback is in place. A frame drawn before that would go unnoticed and
    // leave the window hidden until the timer fires.
    controller_->ForceRedraw();
    return true;
}

void EngineWindow::OnFirstFrame()
{
    firstFrameSeen_ = true;
    KillTimer(GetHandle(), kFirstFrameTimer);
    ShowMaximized();
}

// CloseWindow calls this before a first open too, and again from WM_DESTROY while the window is
// being destroyed. Resetting an empty pointer does nothing, so repeated calls are fine.
void EngineWindow::OnWindowDestroyed()
{
    controller_.reset();
}

LRESULT EngineWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (controller_) {
        if (auto result = controller_->HandleTopLevelWindowProc(window, message, wparam, lparam)) {
            return *result;
        }
    }
    switch (message) {
    case WM_FONTCHANGE:
        if (controller_) {
            KorvaneEngineReloadSystemFonts(controller_->engine());
        }
        break;
    case WM_TIMER:
        if (wparam == kFirstFrameTimer) {
            // SetTimer repeats until stopped, and one tick is enough.
            KillTimer(window, kFirstFrameTimer);
            // KillTimer leaves a WM_TIMER that is already queued, so a tick can still arrive after
            // OnFirstFrame; the flag makes it harmless.
            if (!firstFrameSeen_) {
                // An engine that never draws must not leave an invisible process behind.
                std::fprintf(stderr, "korvane: no first frame after %u ms; showing the window anyway\n",
                             firstFrameTimeoutMs_);
                OutputDebugStringW(L"korvane: no first frame in time; showing the window anyway\n");
                ShowMaximized();
            }
            return 0;
        }
        break;
    default:
        break;
    }
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

void RegisterNativePlugins(KorvaneEngineRef engine)
{
    AudioPlayerPluginRegisterWithRegistrar(KorvaneEngineGetPluginRegistrarForName(engine, KORVANE_AUDIO_PLAYER_PLUGIN));
    ConnectivityPluginRegisterWithRegistrar(
        KorvaneEngineGetPluginRegistrarForName(engine, KORVANE_CONNECTIVITY_PLUGIN));
    FileSelectorPluginRegisterWithRegistrar(
        KorvaneEngineGetPluginRegistrarForName(engine, KORVANE_FILE_SELECTOR_PLUGIN));
    CloudServicesCorePluginRegisterWithRegistrar(
        KorvaneEngineGetPluginRegistrarForName(engine, kCloudServicesCorePlugin));
    SecureStorePluginRegisterWithRegistrar(KorvaneEngineGetPluginRegistrarForName(engine, KORVANE_SECURE_STORE_PLUGIN));
    SharePluginRegisterWithRegistrar(KorvaneEngineGetPluginRegistrarForName(engine, KORVANE_SHARE_PLUGIN));
    UrlLauncherPluginRegisterWithRegistrar(KorvaneEngineGetPluginRegistrarForName(engine, KORVANE_URL_LAUNCHER_PLUGIN));
}

}  // namespace korvane::host
