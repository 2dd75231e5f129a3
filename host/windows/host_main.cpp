/*
 * Takes the program from process start to exit code. HostMain picks a console, starts COM, checks
 * the installed files, opens the window and pumps messages until it is told to quit. The file
 * check has to come before the window, since opening the window calls into the engine and plug-in
 * libraries. Both kinds of failed start are reported to the user and end with EXIT_FAILURE.
 */
#include "host/windows/host_main.h"

#include "host/windows/engine_window.h"
#include "host/windows/program_files.h"
#include "platform/engine/korvane_engine.h"
#include "platform/engine/startup_trace.h"

#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <shellapi.h>
#include <iostream>

namespace korvane::host {

namespace {
constexpr int kMaxConvertedUnits = 32767;
}

bool ConsoleApi::ReopenStream(const char* path, const char* mode, FILE* stream)
{
    FILE* reopened = nullptr;
    return freopen_s(&reopened, path, mode, stream) == 0;
}

void ConsoleApi::DuplicateStdout(int target)
{
    _dup2(_fileno(stdout), target);
}

void ConsoleApi::ResyncEngineStreams()
{
    KorvaneDesktopResyncOutputStreams();
}

void ChooseConsole(const ConsoleApi& api)
{
    // The debugger is asked about only when attaching fails, so a program started from a terminal
    // writes there even while being debugged.
    if (!api.attachConsole(ATTACH_PARENT_PROCESS) && api.isDebuggerPresent()) {
        AttachDebugConsole(api);
    }
}

void AttachDebugConsole(const ConsoleApi& api)
{
    if (!api.allocConsole()) {
        return;
    }
    if (!api.reopen("CONOUT$", "w", stdout)) {
        api.duplicateStdout(1);
    }
    if (!api.reopen("CONOUT$", "w", stderr)) {
        api.duplicateStdout(2);
    }
    std::ios::sync_with_stdio();
    // Output tried before the console existed may have left these streams in a failed state, in
    // which they drop further text.
    std::cout.clear();
    std::cerr.clear();
    api.resyncEngineStreams();
}

std::vector<std::string> CollectEntrypointArguments()
{
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) {
        return arguments;
    }
    // For korvane.exe "a b" c the count is 3 and the result holds a b and c. An argument with
    // invalid UTF-16 keeps its place as an empty string.
    for (int i = 1; i < count; ++i) {
        arguments.push_back(WideToUtf8(argv[i]));
    }
    LocalFree(argv);
    return arguments;
}

std::string WideToUtf8(const wchar_t* text)
{
    if (!text) {
        return {};
    }
    // Passing the length keeps the terminator out of the result: L"é" is 1 unit and needs 2 bytes.
    // For empty text the length is 0, which the call refuses, so that ends as "" too.
    const int length = static_cast<int>(wcsnlen(text, kMaxConvertedUnits));
    const int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
    if (needed == 0) {
        return {};
    }
    std::string utf8(static_cast<size_t>(needed), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, utf8.data(), needed, nullptr, nullptr) == 0) {
        return {};
    }
    return utf8;
}

int HostMain(HINSTANCE, HINSTANCE, wchar_t*, int)
{
    trace::mark("host_main");
    ChooseConsole();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project = EngineProject::OnFolder(L"data");
    project.entrypointArguments = CollectEntrypointArguments();

    // A missing or mismatched engine, plug-in or app library ends here, with a message
    // instead of the loader's or none.
    if (auto problem = CheckProgramFiles(ProgramFolder(), project, ProductVersionOf(ProgramPath()))) {
        ReportStartProblem(*problem);
        return EXIT_FAILURE;
    }

    auto window = std::make_unique<EngineWindow>(project);
    if (!window->OpenWindow(L"korvane", {10, 10}, {1280, 800})) {
        // Torn down first, so that no half-started engine runs behind the message box.
        window.reset();
        ReportStartProblem(StartProblem{});
        return EXIT_FAILURE;
    }
    window->SetQuitWhenClosed(true);

    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 on an error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    window.reset();
    return EXIT_SUCCESS;
}

}  // namespace korvane::host
