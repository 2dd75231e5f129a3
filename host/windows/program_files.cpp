/*
 * Finds out, before the engine is used, whether the installation is whole, and words what is wrong
 * for the user. The program's own product version is the yardstick: CheckProgramFiles walks the
 * library list and stops at the first file that is absent, has a different version or will not
 * load. The resulting StartProblem carries just the details its kind needs, and StartProblemText
 * and ReportStartProblem turn it into a message. Library names are relative to the program's
 * folder.
 */
#include "host/windows/program_files.h"

#include "host/windows/host_main.h"

#include <cstdio>

namespace korvane::host {

namespace {

// A plug-in DLL that is not listed here is not checked at start.
const wchar_t* const kProgramDlls[] = {
    L"korvane_engine.dll",
    L"korvane_plugin_audio_player.dll",
    L"korvane_plugin_connectivity.dll",
    L"korvane_plugin_file_selector.dll",
    L"korvane_plugin_secure_store.dll",
    L"korvane_plugin_share.dll",
    L"korvane_plugin_url_launcher.dll",
};

bool IsDll(const std::wstring& file)
{
    // The size test comes first so that the pointer stays inside the string. x.DLL passes, as case
    // is ignored, while data\app.so does not and is therefore not loaded by the check.
    return file.size() > 4 && _wcsicmp(file.c_str() + file.size() - 4, L".dll") == 0;
}

}  // namespace

std::wstring ProgramPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A path that does not fit is cut and the return value equals the buffer size, so only a
        // smaller value means the whole path was read. Otherwise the buffer doubles, from 260 to
        // 520 to 1040 and so on.
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n == 0) {
            return {};
        }
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring ProgramFolder()
{
    const std::wstring path = ProgramPath();
    const size_t slash = path.find_last_of(L"\\/");
    // C:\k\korvane.exe gives C:\k. When the path could not be read there is no separator, and the
    // current folder stands in.
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

std::wstring ProductVersionOf(const std::wstring& path)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) {
        return {};
    }
    std::vector<char> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) {
        return {};
    }
    struct Translation {
        WORD language;
        WORD codePage;
    }* translations = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                        &length)
        || length < sizeof(Translation)) {
        return {};
    }
    wchar_t query[64];
    // The strings are filed under language and code page in hex, and the first listed pair is
    // used: 0x0409 with 0x04b0 gives \StringFileInfo\040904b0\ProductVersion.
    swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\ProductVersion", translations[0].language,
             translations[0].codePage);
    wchar_t* value = nullptr;
    if (!VerQueryValueW(block.data(), query, reinterpret_cast<void**>(&value), &length) || !value) {
        return {};
    }
    // The value points into the block, so it is copied before the block goes. The reported length
    // can include the terminator, which would make equal versions compare as different; wcsnlen
    // stops ahead of it.
    return std::wstring(value, wcsnlen(value, length));
}

std::vector<std::wstring> ProgramLibraries(const EngineProject& project)
{
    std::vector<std::wstring> files(std::begin(kProgramDlls), std::end(kProgramDlls));
    files.push_back(project.aotLibraryPath);
    return files;
}

std::optional<StartProblem> CheckProgramFiles(const std::wstring& folder, const EngineProject& project,
                                              const std::wstring& version)
{
    // The ICU data is read, not loaded: it has to be there.
    if (GetFileAttributesW((folder + L"\\" + project.icuDataPath).c_str()) == INVALID_FILE_ATTRIBUTES) {
        return StartProblem{StartProblem::Kind::missingFile, project.icuDataPath, {}, {}, 0};
    }
    for (const std::wstring& file : ProgramLibraries(project)) {
        const std::wstring path = folder + L"\\" + file;
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            return StartProblem{StartProblem::Kind::missingFile, file, {}, {}, 0};
        }
        const std::wstring found = ProductVersionOf(path);
        // The texts must match exactly. A library without a version block yields "", which passes
        // only if the program has no version either.
        if (found != version) {
            return StartProblem{StartProblem::Kind::otherVersion, file, found, version, 0};
        }
        // The program imports these DLLs when it first calls them; loading them now turns a
        // missing dependency into a message instead of a crash later.
        if (IsDll(file) && !LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {
            return StartProblem{StartProblem::Kind::cannotLoad, file, {}, {}, GetLastError()};
        }
    }
    return std::nullopt;
}

std::wstring StartProblemText(const StartProblem& problem)
{
    const std::wstring& file = problem.file;
    // A file without a version shows as a question mark, so the brackets in the message are not
    // left blank.
    const std::wstring found = problem.found.empty() ? std::wstring(L"?") : problem.found;
    const std::wstring error = std::to_wstring(problem.error);
    switch (problem.kind) {
    case StartProblem::Kind::missingFile:
        return L"تعذّر تشغيل korvane: الملف " + file + L" غير موجود. أعد تثبيت البرنامج.\n\n"
               L"korvane cannot start: the file " + file + L" is missing. Please install korvane again.";
    case StartProblem::Kind::otherVersion:
        return L"تعذّر تشغيل korvane: الملف " + file + L" من إصدار آخر (" + found + L" بدل " + problem.expected
               + L"). أعد تثبيت البرنامج.\n\n"
                 L"korvane cannot start: the file " + file + L" belongs to another version (" + found + L", not "
               + problem.expected + L"). Please install korvane again.";
    case StartProblem::Kind::cannotLoad:
        return L"تعذّر تشغيل korvane: لا يمكن تحميل الملف " + file + L" (" + error + L"). أعد تثبيت البرنامج.\n\n"
               L"korvane cannot start: Windows cannot load " + file + L" (error " + error
               + L"). Please install korvane again.";
    // This kind has no file to name, so it leaves the switch for the general text below.
    case StartProblem::Kind::engineFailed:
        break;
    }
    return L"تعذّر تشغيل korvane. أعد تثبيت البرنامج، وإن تكرّر ذلك فتواصل مع الدعم.\n\n"
           L"korvane could not start. Please install it again; if this happens again, contact support.";
}

void ReportStartProblem(const StartProblem& problem)
{
    const std::wstring text = StartProblemText(problem);
    std::fprintf(stderr, "korvane: %s\n", WideToUtf8(text.c_str()).c_str());
    // Flushed now because the message box blocks until the user closes it.
    std::fflush(stderr);
    // With no buffer the call returns the size needed, terminator included, so a variable set to
    // an empty value gives 1 and still suppresses the box.
    if (GetEnvironmentVariableW(L"KORVANE_NO_ERROR_DIALOG", nullptr, 0) > 0) {
        return;
    }
    MessageBoxW(nullptr, text.c_str(), L"korvane", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace korvane::host
