#ifndef KORVANE_ENGINE_H
#define KORVANE_ENGINE_H
// The UI engine embedding library: what the host program needs to run the app
// library in a window. C-style so that any host can drive it.
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(KORVANE_ENGINE_IMPLEMENTATION)
#define KORVANE_ENGINE_EXPORT __declspec(dllexport)
#else
#define KORVANE_ENGINE_EXPORT __declspec(dllimport)
#endif
#elif defined(KORVANE_ENGINE_IMPLEMENTATION)
#define KORVANE_ENGINE_EXPORT __attribute__((visibility("default")))
#else
#define KORVANE_ENGINE_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KorvaneEngine* KorvaneEngineRef;
typedef struct KorvaneViewController* KorvaneViewControllerRef;
typedef struct KorvaneView* KorvaneViewRef;
typedef struct KorvanePluginRegistrar* KorvanePluginRegistrarRef;

// The project the engine runs. Relative paths are resolved against the folder of
// the running program.
typedef struct {
    size_t struct_size;
    const char* assets_path;       // the app's asset folder
    const char* icu_data_path;     // ICU data file (optional here: ICU comes with the system)
    const char* aot_library_path;  // the app library
    int entrypoint_argc;
    const char** entrypoint_argv;  // UTF-8
} KorvaneEngineProperties;

// The name of the entry point that the app library exports:
//   void korvane_app_main(int argc, const char* const* argv)
#define KORVANE_APP_ENTRY_SYMBOL "korvane_app_main"
// Optional: void korvane_app_preload(void), called once right after the library is loaded,
// before the view exists, for work the app can start on its own threads meanwhile.
#define KORVANE_APP_PRELOAD_SYMBOL "korvane_app_preload"

// Creates the application object (once per process) and loads the app library.
// Null when the library or its entry point cannot be loaded.
KORVANE_ENGINE_EXPORT KorvaneEngineRef KorvaneEngineCreate(const KorvaneEngineProperties* project);
KORVANE_ENGINE_EXPORT void KorvaneEngineDestroy(KorvaneEngineRef engine);

// Creates a hidden view of the given logical size on the engine and takes
// ownership of the engine. The app's entry point runs from the event loop, after
// the host has registered its plug-ins. Null when the view cannot be created.
KORVANE_ENGINE_EXPORT KorvaneViewControllerRef KorvaneViewControllerCreate(int width, int height,
                                                                           KorvaneEngineRef engine);
KORVANE_ENGINE_EXPORT void KorvaneViewControllerDestroy(KorvaneViewControllerRef controller);
KORVANE_ENGINE_EXPORT KorvaneEngineRef KorvaneViewControllerGetEngine(KorvaneViewControllerRef controller);
KORVANE_ENGINE_EXPORT KorvaneViewRef KorvaneViewControllerGetView(KorvaneViewControllerRef controller);
KORVANE_ENGINE_EXPORT void KorvaneViewControllerForceRedraw(KorvaneViewControllerRef controller);

// Offers an event of the top-level window (a QEvent*; on Windows a
// KorvaneWindowMessage*) to the engine first. True when the engine consumed it;
// *result then holds its answer.
typedef struct {
    void* window;  // HWND
    unsigned message;
    uintptr_t wparam;
    intptr_t lparam;
} KorvaneWindowMessage;
KORVANE_ENGINE_EXPORT bool KorvaneViewControllerHandleTopLevelWindowEvent(KorvaneViewControllerRef controller,
                                                                          void* event, intptr_t* result);

// The view's native window (a QWindow*; on Windows an HWND).
KORVANE_ENGINE_EXPORT void* KorvaneViewGetNativeWindow(KorvaneViewRef view);

KORVANE_ENGINE_EXPORT void KorvaneEngineReloadSystemFonts(KorvaneEngineRef engine);

// Calls `callback` once, on the UI thread, when the app has produced its first
// content for the view (or at once if it already has).
typedef void (*KorvaneFrameCallback)(void* user_data);
KORVANE_ENGINE_EXPORT void KorvaneEngineSetNextFrameCallback(KorvaneEngineRef engine, KorvaneFrameCallback callback,
                                                             void* user_data);

// Dots per inch of a monitor (a QScreen*; on Windows an HMONITOR); null means the
// primary screen.
KORVANE_ENGINE_EXPORT unsigned KorvaneDesktopGetDpiForMonitor(void* monitor);

// Points the engine's own output streams at the process's standard output and
// error again, after the host attached or opened a console.
KORVANE_ENGINE_EXPORT void KorvaneDesktopResyncOutputStreams(void);

KORVANE_ENGINE_EXPORT KorvanePluginRegistrarRef KorvaneEngineGetPluginRegistrarForName(KorvaneEngineRef engine,
                                                                                       const char* plugin_name);

// For plug-ins: publishes `service` (a QObject*) under `service_name` for the app to
// find; the application object owns it from then on.
KORVANE_ENGINE_EXPORT void KorvanePluginRegistrarAddService(KorvanePluginRegistrarRef registrar,
                                                            const char* service_name, void* service);
KORVANE_ENGINE_EXPORT const char* KorvanePluginRegistrarGetName(KorvanePluginRegistrarRef registrar);

// Runs the event loop until the last window closes; returns the loop's code.
KORVANE_ENGINE_EXPORT int KorvaneEngineRunLoop(KorvaneEngineRef engine);

#ifdef __cplusplus
}
#endif

#endif
