#pragma once
// The program's start and end: console, COM, the engine project, the window and
// the message loop.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace korvane::host {

// The console calls, replaceable in tests.
struct ConsoleApi {
    BOOL(WINAPI* attachConsole)(DWORD processId) = &AttachConsole;
    BOOL(WINAPI* isDebuggerPresent)() = &IsDebuggerPresent;
    BOOL(WINAPI* allocConsole)() = &AllocConsole;
    // Reopens `stream` on `path`; false when that fails.
    bool (*reopen)(const char* path, const char* mode, FILE* stream) = &ReopenStream;
    // Makes descriptor `target` a copy of standard output's.
    void (*duplicateStdout)(int target) = &DuplicateStdout;
    void (*resyncEngineStreams)() = &ResyncEngineStreams;

    static bool ReopenStream(const char* path, const char* mode, FILE* stream);
    static void DuplicateStdout(int target);
    static void ResyncEngineStreams();
};

// A console for a developer: the parent's when there is one, a new one only under
// a debugger, none otherwise.
void ChooseConsole(const ConsoleApi& api = {});
// Opens a console and points standard output and error at it.
void AttachDebugConsole(const ConsoleApi& api = {});

// The command line's arguments after the program path, as UTF-8.
std::vector<std::string> CollectEntrypointArguments();
// UTF-16 to UTF-8; at most 32767 units are converted, invalid input gives "".
std::string WideToUtf8(const wchar_t* text);

int HostMain(HINSTANCE instance, HINSTANCE previous, wchar_t* commandLine, int showCommand);

}  // namespace korvane::host
