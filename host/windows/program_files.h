#pragma once
// Before the engine starts: the files the program loads are where it expects them and
// of its own version. A user who meets a broken or mixed installation is told so.
#include "host/windows/engine_window.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace korvane::host {

struct StartProblem {
    enum class Kind {
        missingFile,   // `file` is not there
        otherVersion,  // `file` carries version `found`, the program `expected`
        cannotLoad,    // `file` is there but Windows cannot load it (`error`)
        engineFailed,  // the engine or its view could not be created
    };
    Kind kind = Kind::engineFailed;
    std::wstring file;  // as the user finds it beside the program, e.g. "data\app.so"
    std::wstring found;
    std::wstring expected;
    DWORD error = 0;
};

// The running program's file, and its folder without a trailing separator.
std::wstring ProgramPath();
std::wstring ProgramFolder();
// The "ProductVersion" text of a file's version block; empty when it has none.
std::wstring ProductVersionOf(const std::wstring& path);

// The engine and plug-in DLLs beside the program and the app library of the project,
// in the order they are checked.
std::vector<std::wstring> ProgramLibraries(const EngineProject& project);

// Checks the files of `project` in `folder`: the ICU data is there, and each library is
// there, carries `version` and, when a DLL, loads (it stays loaded for the program).
std::optional<StartProblem> CheckProgramFiles(const std::wstring& folder, const EngineProject& project,
                                              const std::wstring& version);

// The message a user reads: Arabic, then English.
std::wstring StartProblemText(const StartProblem& problem);

// Writes the message to standard error and shows it in a message box, unless
// KORVANE_NO_ERROR_DIALOG is set (tests).
void ReportStartProblem(const StartProblem& problem);

}  // namespace korvane::host
