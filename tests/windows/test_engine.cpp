// A stand-in for the UI engine on Windows, in plain Win32, for the host's tests.
// It logs every call (test_log.h) and follows a scenario from the environment:
//   KORVANE_TEST_ENGINE=fail          engine creation fails
//   KORVANE_TEST_VIEW=missing         the view controller has no view
//   KORVANE_TEST_DPI=<n>              the DPI of every monitor (96 unless given)
//   KORVANE_TEST_FIRST_FRAME_MS=<n>|never   first frame n ms after the forced redraw (0)
//   KORVANE_TEST_ANSWERS=<msg>=<result>,... messages the engine answers itself
#include "platform/engine/korvane_engine.h"
#include "tests/windows/test_log.h"

#include <objbase.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

using korvane::wintest::EnvironmentText;
using korvane::wintest::LogLine;

struct KorvanePluginRegistrar {
    std::string name;
};

struct KorvaneView {
    HWND window = nullptr;
};

// Test settings are read from the environment once, at creation, and then stay fixed.
// frameCallback and frameData belong together and are cleared as a pair when the frame fires.
struct KorvaneEngine {
    std::map<std::string, std::unique_ptr<KorvanePluginRegistrar>> registrars;
    std::map<unsigned, intptr_t> answers;
    KorvaneFrameCallback frameCallback = nullptr;
    void* frameData = nullptr;
    bool viewMissing = false;
    int firstFrameMs = 0;  // negative: never
};

// Owns the engine it was given and holds the view by value, so pointers to the view are valid only
// until the controller is deleted.
struct KorvaneViewController {
    KorvaneEngine* engine = nullptr;
    KorvaneView view;
    bool hasView = false;
};

namespace {

// FrameTimer receives no user data, so the engine whose frame is due is kept here; with null the
// timer only stops itself.
KorvaneEngine* g_frameEngine = nullptr;
UINT_PTR g_frameTimer = 0;
HHOOK g_showHook = nullptr;

const wchar_t* kViewClass = L"KorvaneTestView";

LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcW(window, message, wparam, lparam);
}

// Notes every time a top-level window of this thread is shown.
LRESULT CALLBACK ShowHook(int code, WPARAM wparam, LPARAM lparam)
{
    if (code == HC_ACTION) {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lparam);
        // ShowWindow sends WM_SHOWWINDOW, while SetWindowPos with SWP_SHOWWINDOW may only show up
        // as WM_WINDOWPOSCHANGING, so both are checked. One show can therefore log two lines.
        const bool shown = (call->message == WM_SHOWWINDOW && call->wParam)
                           || (call->message == WM_WINDOWPOSCHANGING
                               && (reinterpret_cast<const WINDOWPOS*>(call->lParam)->flags & SWP_SHOWWINDOW));
        // GetParent also returns the owner of an owned popup, so such windows are skipped along
        // with children. The class check further leaves out the engine's own view.
        if (shown && !GetParent(call->hwnd)) {
            wchar_t name[64] = {};
            GetClassNameW(call->hwnd, name, 64);
            if (wcscmp(name, kViewClass) != 0) {
                LogLine("window-shown");
            }
        }
    }
    return CallNextHookEx(g_showHook, code, wparam, lparam);
}

// Installs the hook once, and for the calling thread only: the thread that creates the first
// engine is the one watched.
void WatchShows()
{
    if (!g_showHook) {
        g_showHook = SetWindowsHookExW(WH_CALLWNDPROC, &ShowHook, nullptr, GetCurrentThreadId());
    }
}

const char* ApartmentName()
{
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    if (FAILED(CoGetApartmentType(&type, &qualifier))) {
        return "none";
    }
    switch (type) {
    case APTTYPE_STA:
    case APTTYPE_MAINSTA:
        return "sta";
    case APTTYPE_MTA:
        return "mta";
    default:
        return "other";
    }
}

// Splits the text at commas and each item at its first equals sign. Base 0 accepts hex and
// decimal: "0x10=0,132=2" gives {16: 0, 132: 2}. Items without an equals sign are skipped, and a
// repeated message keeps its last answer.
std::map<unsigned, intptr_t> ParseAnswers(const std::string& text)
{
    std::map<unsigned, intptr_t> answers;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string item = text.substr(start, end - start);
        const size_t equals = item.find('=');
        if (equals != std::string::npos) {
            answers[static_cast<unsigned>(std::strtoul(item.substr(0, equals).c_str(), nullptr, 0))] =
                static_cast<intptr_t>(std::strtoll(item.substr(equals + 1).c_str(), nullptr, 0));
        }
        start = end + 1;
    }
    return answers;
}

// The callback is one-shot: it is copied out and cleared before the call, so it may register a new
// one without that being wiped afterwards. The log line is written even when no callback is set.
void FireFirstFrame(KorvaneEngine* engine)
{
    LogLine("first-frame");
    if (!engine->frameCallback) {
        return;
    }
    auto callback = engine->frameCallback;
    void* data = engine->frameData;
    engine->frameCallback = nullptr;
    engine->frameData = nullptr;
    callback(data);
}

void CALLBACK FrameTimer(HWND, UINT, UINT_PTR, DWORD)
{
    // A timer repeats until killed, so it is stopped before the callback runs.
    KillTimer(nullptr, g_frameTimer);
    g_frameTimer = 0;
    if (g_frameEngine) {
        FireFirstFrame(g_frameEngine);
    }
}

}  // namespace

extern "C" {

// Logs its inputs before looking at the failure setting, so a scenario with a failed engine still
// leaves the arguments in the log. Each argument gets its own bracketed line, which keeps spaces
// and empty strings visible.
KorvaneEngineRef KorvaneEngineCreate(const KorvaneEngineProperties* project)
{
    WatchShows();
    LogLine("engine-create assets=%s icu=%s library=%s argc=%d", project->assets_path, project->icu_data_path,
            project->aot_library_path, project->entrypoint_argc);
    for (int i = 0; i < project->entrypoint_argc; ++i) {
        LogLine("arg [%s]", project->entrypoint_argv[i]);
    }
    LogLine("apartment %s", ApartmentName());
    if (EnvironmentText(L"KORVANE_TEST_ENGINE") == "fail") {
        LogLine("engine-create-failed");
        return nullptr;
    }
    auto* engine = new KorvaneEngine;
    engine->viewMissing = EnvironmentText(L"KORVANE_TEST_VIEW") == "missing";
    const std::string firstFrame = EnvironmentText(L"KORVANE_TEST_FIRST_FRAME_MS");
    // atoi gives 0 for an unset variable, so the frame then comes without added delay; -1 stands
    // for never.
    engine->firstFrameMs = firstFrame == "never" ? -1 : std::atoi(firstFrame.c_str());
    engine->answers = ParseAnswers(EnvironmentText(L"KORVANE_TEST_ANSWERS"));
    return engine;
}

void KorvaneEngineDestroy(KorvaneEngineRef engine)
{
    LogLine("engine-destroy");
    // A frame timer may still be pending; clearing the pointer keeps FrameTimer from using the
    // deleted engine.
    if (g_frameEngine == engine) {
        g_frameEngine = nullptr;
    }
    delete engine;
}

// Takes over the engine: KorvaneViewControllerDestroy deletes it, so a caller must not also
// destroy it separately.
KorvaneViewControllerRef KorvaneViewControllerCreate(int width, int height, KorvaneEngineRef engine)
{
    LogLine("view-controller-create %dx%d", width, height);
    auto* controller = new KorvaneViewController;
    controller->engine = engine;
    if (!engine->viewMissing) {
        WNDCLASSW viewClass{};
        viewClass.lpfnWndProc = &ViewProc;
        viewClass.hInstance = GetModuleHandleW(nullptr);
        viewClass.lpszClassName = kViewClass;
        RegisterClassW(&viewClass);  // fails harmlessly when already registered
        controller->view.window = CreateWindowExW(0, kViewClass, L"view", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                                  HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
        controller->hasView = controller->view.window != nullptr;
    }
    return controller;
}

void KorvaneViewControllerDestroy(KorvaneViewControllerRef controller)
{
    LogLine("view-controller-destroy");
    if (controller->view.window) {
        DestroyWindow(controller->view.window);
    }
    KorvaneEngineDestroy(controller->engine);
    delete controller;
}

KorvaneEngineRef KorvaneViewControllerGetEngine(KorvaneViewControllerRef controller)
{
    return controller->engine;
}

KorvaneViewRef KorvaneViewControllerGetView(KorvaneViewControllerRef controller)
{
    return controller->hasView ? &controller->view : nullptr;
}

void KorvaneViewControllerForceRedraw(KorvaneViewControllerRef controller)
{
    LogLine("force-redraw");
    KorvaneEngine* engine = controller->engine;
    if (engine->firstFrameMs < 0) {
        return;
    }
    g_frameEngine = engine;
    // The frame comes through the thread's message loop, so the callback does not run inside this
    // call, even with 0 ms, and the thread has to dispatch messages for it to arrive.
    g_frameTimer = SetTimer(nullptr, 0, static_cast<UINT>(engine->firstFrameMs), &FrameTimer);
}

// event has to point to a KorvaneWindowMessage. With the setting 0x10=0, message 0x0010 logs an
// offer and an answer, stores 0 in result and returns true; a message not listed returns false and
// leaves result untouched.
bool KorvaneViewControllerHandleTopLevelWindowEvent(KorvaneViewControllerRef controller, void* event, intptr_t* result)
{
    const auto* message = static_cast<const KorvaneWindowMessage*>(event);
    LogLine("offer 0x%04x", message->message);
    const auto answer = controller->engine->answers.find(message->message);
    if (answer == controller->engine->answers.end()) {
        return false;
    }
    LogLine("answer 0x%04x %lld", message->message, static_cast<long long>(answer->second));
    *result = answer->second;
    return true;
}

void* KorvaneViewGetNativeWindow(KorvaneViewRef view)
{
    return view->window;
}

void KorvaneEngineReloadSystemFonts(KorvaneEngineRef)
{
    LogLine("reload-fonts");
}

void KorvaneEngineSetNextFrameCallback(KorvaneEngineRef engine, KorvaneFrameCallback callback, void* user_data)
{
    LogLine("next-frame-callback");
    engine->frameCallback = callback;
    engine->frameData = user_data;
}

// Read from the environment on each call, so a changed setting takes effect at once; the monitor
// argument is ignored.
unsigned KorvaneDesktopGetDpiForMonitor(void*)
{
    const std::string dpi = EnvironmentText(L"KORVANE_TEST_DPI");
    return dpi.empty() ? 96u : static_cast<unsigned>(std::atoi(dpi.c_str()));
}

void KorvaneDesktopResyncOutputStreams(void)
{
    LogLine("resync-output-streams");
}

KorvanePluginRegistrarRef KorvaneEngineGetPluginRegistrarForName(KorvaneEngineRef engine, const char* plugin_name)
{
    LogLine("registrar %s", plugin_name);
    // operator[] adds an empty slot for a new name, which is filled below; the same name later
    // gives the same registrar. The engine keeps ownership.
    auto& slot = engine->registrars[plugin_name];
    if (!slot) {
        slot = std::make_unique<KorvanePluginRegistrar>();
        slot->name = plugin_name;
    }
    return slot.get();
}

void KorvanePluginRegistrarAddService(KorvanePluginRegistrarRef registrar, const char* service_name, void*)
{
    LogLine("service %s %s", registrar->name.c_str(), service_name);
}

const char* KorvanePluginRegistrarGetName(KorvanePluginRegistrarRef registrar)
{
    return registrar ? registrar->name.c_str() : "";
}

// Returns at once; no messages are dispatched here.
int KorvaneEngineRunLoop(KorvaneEngineRef)
{
    return 0;
}

}  // extern "C"
