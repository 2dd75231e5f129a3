#pragma once
// The window that hosts the UI engine's view and the native plug-ins.
#include "host/windows/win32_window.h"
#include "platform/engine/korvane_engine.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::host {

// What the engine runs; the folder is resolved by the engine against the program's.
struct EngineProject {
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring aotLibraryPath;
    std::vector<std::string> entrypointArguments;  // UTF-8

    static EngineProject OnFolder(const std::wstring& folder);
};

// The engine with its view, owned together.
class EngineViewController {
public:
    EngineViewController(int width, int height, const EngineProject& project);
    ~EngineViewController();
    EngineViewController(const EngineViewController&) = delete;
    EngineViewController& operator=(const EngineViewController&) = delete;

    KorvaneEngineRef engine() const;
    KorvaneViewRef view() const;
    void ForceRedraw();
    // The engine's answer to a top-level window message, none when it leaves it.
    std::optional<LRESULT> HandleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

private:
    KorvaneEngineRef engine_ = nullptr;  // until a controller owns it
    KorvaneViewControllerRef controller_ = nullptr;
};

class EngineWindow : public Win32Window {
public:
    // Windows shows the window all the same when the engine has not drawn by then.
    static constexpr UINT kFirstFrameTimeoutMs = 10000;

    explicit EngineWindow(EngineProject project, UINT firstFrameTimeoutMs = kFirstFrameTimeoutMs);
    ~EngineWindow() override;

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool OnWindowCreated() override;
    void OnWindowDestroyed() override;

private:
    void OnFirstFrame();

    EngineProject project_;
    std::unique_ptr<EngineViewController> controller_;
    UINT firstFrameTimeoutMs_;
    bool firstFrameSeen_ = false;
};

// Registers the native plug-ins with the engine, in their fixed order.
void RegisterNativePlugins(KorvaneEngineRef engine);

}  // namespace korvane::host
