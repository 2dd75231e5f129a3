// korvane.exe as a process under Wine, with the test engine and plug-ins beside
// it: start, window, plug-ins, arguments, exit codes, and the resources it carries.
#include <windows.h>

#include "tests/windows/log_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The folder of the running test program, which is where korvane.exe is expected. For
// C:\t\tests.exe it gives C:\t, without a backslash at the end, so callers add their own.
std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

std::wstring ProgramPath()
{
    return ProgramFolder() + L"\\korvane.exe";
}

std::string ReadFileText(const std::wstring& path)
{
    // Binary mode keeps line ends as they were written. A file that cannot be opened gives an
    // empty text and no error.
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Utf8(const std::wstring& text)
{
    // The first call only measures, the second one fills the buffer. The length is passed
    // explicitly, so no terminating null is counted. For an empty text the measured length is 0
    // and the result is empty.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// EnumWindows hands its callback a single value, so the process to look for and the window found
// travel together behind one pointer.
struct FindWindowOf {
    DWORD process;
    HWND found;
};

// The program's main window, none while it has none.
HWND MainWindowOf(DWORD process)
{
    FindWindowOf search{process, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<FindWindowOf*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            // Both tests are needed: a process can own other top-level windows, and another
            // running copy of the program would have a window of the same class.
            if (owner == s->process && wcscmp(name, L"KORVANE_WINDOW") == 0) {
                s->found = window;
                // FALSE ends the enumeration at the first match; the return value of EnumWindows
                // is therefore no sign of success, and `found` is used instead.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Polls without running a message loop, as the windows it waits for belong to another process that
// handles its own messages.
template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (GetTickCount64() < end) {
        if (condition()) {
            return true;
        }
        Sleep(20);
    }
    // One last look after the time is up, for a condition that came true during the final sleep.
    return condition();
}

// The program inherits this process's environment, which is how the KORVANE_TEST variables reach
// the test engine. They have to be set before Start; later changes do not reach the running
// program.
class KorvaneExeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        wchar_t file[MAX_PATH];
        GetTempFileNameW(folder, L"kve", 0, file);
        logPath_ = file;
        SetEnvironmentVariableW(L"KORVANE_TEST_LOG", logPath_.c_str());
        for (const wchar_t* name : {L"KORVANE_TEST_ENGINE", L"KORVANE_TEST_VIEW", L"KORVANE_TEST_DPI",
                                    L"KORVANE_TEST_FIRST_FRAME_MS", L"KORVANE_TEST_ANSWERS"}) {
            SetEnvironmentVariableW(name, nullptr);
        }
        // A start that fails says so on standard error only; one test lets the box show.
        SetEnvironmentVariableW(L"KORVANE_NO_ERROR_DIALOG", L"1");
    }

    void TearDown() override
    {
        // The handle stays null when no program was started, and then there is nothing to end or
        // close.
        if (process_.hProcess) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
                // Ends a program that a failed test left running, so that it does not hold its
                // files or disturb the next test. The code 99 differs from the 0 and 1 that the
                // tests expect from the program itself.
                TerminateProcess(process_.hProcess, 99);
            }
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        SetEnvironmentVariableW(L"KORVANE_TEST_LOG", nullptr);
        SetEnvironmentVariableW(L"KORVANE_NO_ERROR_DIALOG", nullptr);
        DeleteFileW(logPath_.c_str());
    }

    // Starts korvane.exe (the one in `folder` when given); its standard error goes to
    // `errorFile` when one is given.
    void Start(const std::wstring& arguments, const std::wstring& errorFile = {}, const std::wstring& folder = {})
    {
        const std::wstring programFolder = folder.empty() ? ProgramFolder() : folder;
        const std::wstring program = programFolder + L"\\korvane.exe";
        // The quotes keep a folder name with spaces in one piece. The program's path comes first
        // because the first word of a command line is by convention the program and not an
        // argument.
        std::wstring commandLine = L"\"" + program + L"\"";
        if (!arguments.empty()) {
            commandLine += L" " + arguments;
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        HANDLE error = INVALID_HANDLE_VALUE;
        if (!errorFile.empty()) {
            // The TRUE makes the file handle inheritable. CreateProcessW must also be told to pass
            // handles on, which it is only when an error file was opened.
            SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
            error = CreateFileW(errorFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(error, INVALID_HANDLE_VALUE);
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
            // Standard output goes to the same file, so a text found there may have come from
            // either stream.
            startup.hStdOutput = error;
            startup.hStdError = error;
        }
        // CreateProcessW may write to the command line, so it gets the string's own modifiable
        // buffer. The null environment passes this process's variables on, and the program's
        // folder becomes its working directory.
        const BOOL started =
            CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, error != INVALID_HANDLE_VALUE, 0,
                           nullptr, programFolder.c_str(), &startup, &process_);
        // The program has its own copy of the handle by now. Closing ours before the assertion
        // below means it is released when the start fails as well.
        if (error != INVALID_HANDLE_VALUE) {
            CloseHandle(error);
        }
        // A failed assertion leaves only this function. The calling test goes on, with `process_`
        // still empty.
        ASSERT_TRUE(started);
    }

    // The exit code, or 259 (still active) when the program does not end in time.
    DWORD ExitCode(DWORD timeoutMs = 20000)
    {
        // The result of the wait is not needed: if the time runs out, the code read below is
        // STILL_ACTIVE, which no test accepts as an ending.
        WaitForSingleObject(process_.hProcess, timeoutMs);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

    HWND WaitForWindow()
    {
        HWND window = nullptr;
        // The window is assigned inside the condition, so the handle that ended the wait is the
        // one returned. After 20 seconds without a window the result is null.
        WaitUntil([&] { return (window = MainWindowOf(process_.dwProcessId)) != nullptr; }, 20000);
        return window;
    }

    std::vector<std::string> Log() const { return korvane::wintest::ReadLogLines(logPath_); }

    // Compares whole lines, unlike LogOf, which matches only their beginnings.
    bool LogHas(const std::string& line) const
    {
        const auto lines = Log();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // The log's lines that start with one of `prefixes`, in order.
    std::vector<std::string> LogOf(std::initializer_list<const char*> prefixes) const
    {
        return korvane::wintest::LinesStartingWith(Log(), prefixes);
    }

    void CloseAndExpectZero(HWND window)
    {
        // Posting returns at once and leaves the program to close in its own time; ExitCode then
        // does the waiting. The log line checked afterwards shows that the view controller was
        // destroyed on the way out.
        PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(ExitCode(), 0u);
        EXPECT_TRUE(LogHas("view-controller-destroy"));
    }

    std::wstring logPath_;
    PROCESS_INFORMATION process_{};
};

TEST_F(KorvaneExeTest, RunsTheAppRegistersThePluginsAndEndsWithZeroWhenClosed)
{
    SetEnvironmentVariableW(L"KORVANE_TEST_FIRST_FRAME_MS", L"0");
    Start(L"");
    HWND window = WaitForWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; }, 20000));
    EXPECT_TRUE(IsZoomed(window));
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    EXPECT_STREQ(title, L"korvane");

    EXPECT_TRUE(LogHas("engine-create assets=data\\app_assets icu=data\\icudtl.dat library=data\\app.so argc=0"));
    EXPECT_TRUE(LogHas("apartment sta"));
    // The order is part of the expectation. CloudServicesCorePlugin is listed with a registrar
    // line only, while every other plug-in has a registrar line followed by a plug-in line that
    // names the same registrar.
    const std::vector<std::string> plugins{"registrar AudioPlayerPlugin",
                                           "plugin AudioPlayerPlugin registrar=AudioPlayerPlugin",
                                           "registrar ConnectivityPlugin",
                                           "plugin ConnectivityPlugin registrar=ConnectivityPlugin",
                                           "registrar FileSelectorPlugin",
                                           "plugin FileSelectorPlugin registrar=FileSelectorPlugin",
                                           "registrar CloudServicesCorePlugin",
                                           "registrar SecureStorePlugin",
                                           "plugin SecureStorePlugin registrar=SecureStorePlugin",
                                           "registrar SharePlugin",
                                           "plugin SharePlugin registrar=SharePlugin",
                                           "registrar UrlLauncherPlugin",
                                           "plugin UrlLauncherPlugin registrar=UrlLauncherPlugin"};
    // The two prefixes pick out every line of this kind, so an additional or repeated registration
    // fails the comparison as well.
    EXPECT_EQ(LogOf({"registrar", "plugin"}), plugins);
    // Plug-ins are in place before anything is drawn.
    EXPECT_EQ(LogOf({"plugin UrlLauncher", "force-redraw", "first-frame", "window-shown"}),
              (std::vector<std::string>{"plugin UrlLauncherPlugin registrar=UrlLauncherPlugin", "force-redraw",
                                        "first-frame", "window-shown"}));

    CloseAndExpectZero(window);
}

struct ArgumentsCase {
    const char* name;
    const wchar_t* commandLine;
    std::vector<std::string> expected;
};

class KorvaneExeArgumentsTest : public KorvaneExeTest, public ::testing::WithParamInterface<ArgumentsCase> {};

TEST_P(KorvaneExeArgumentsTest, ReachTheEngineAsUtf8)
{
    const ArgumentsCase& c = GetParam();
    SetEnvironmentVariableW(L"KORVANE_TEST_FIRST_FRAME_MS", L"0");
    Start(c.commandLine);
    HWND window = WaitForWindow();
    ASSERT_NE(window, nullptr);
    // The window exists a moment before the engine that it creates.
    ASSERT_TRUE(WaitUntil([&] { return LogHas("force-redraw"); }, 20000));
    // The space in the prefix restricts the match to the lines with one argument each. The
    // program's own path must not be among them: with no arguments the list is empty.
    EXPECT_EQ(LogOf({"arg "}), c.expected);
    EXPECT_EQ(LogOf({"engine-create"}).size(), 1u);
    CloseAndExpectZero(window);
}

// The quotes group `a b` into one argument and are not part of it. The Arabic word goes in as four
// UTF-16 units and has to come out as eight bytes.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, KorvaneExeArgumentsTest,
    ::testing::Values(ArgumentsCase{"None", L"", {}},
                      ArgumentsCase{"QuotedAndPlain", L"\"a b\" c", {"arg [a b]", "arg [c]"}},
                      ArgumentsCase{"Arabic", L"\x0646\x0627\x062F\x064A", {"arg [\xD9\x86\xD8\xA7\xD8\xAF\xD9\x8A]"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    const wchar_t* variable;
    const wchar_t* value;
};

class KorvaneExeFailureTest : public KorvaneExeTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(KorvaneExeFailureTest, EndsWithOneAndNeverShowsAWindow)
{
    SetEnvironmentVariableW(GetParam().variable, GetParam().value);
    SetEnvironmentVariableW(L"KORVANE_TEST_FIRST_FRAME_MS", L"0");
    Start(L"");
    EXPECT_EQ(ExitCode(), 1u);
    // Expected even though the start fails, so the apartment has to be set up before the engine
    // and the view are created.
    EXPECT_TRUE(LogHas("apartment sta"));
    EXPECT_FALSE(LogHas("window-shown"));
    // Plug-ins may only be registered once engine and view both exist; a failure of either must
    // come before the first registrar.
    EXPECT_TRUE(LogOf({"registrar", "plugin"}).empty());
}

INSTANTIATE_TEST_SUITE_P(Scenarios, KorvaneExeFailureTest,
                         ::testing::Values(FailureCase{"EngineCreationFails", L"KORVANE_TEST_ENGINE", L"fail"},
                                           FailureCase{"ViewMissing", L"KORVANE_TEST_VIEW", L"missing"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A copy of the program's folder to break: korvane.exe, its DLLs and data\app.so.
class ProgramCopy {
public:
    ProgramCopy()
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The process id and the tick count together keep the folder apart from those of other
        // runs and of earlier cases.
        folder_ = std::wstring(temp) + L"korvane-copy-" + std::to_wstring(GetCurrentProcessId()) + L"-"
                  + std::to_wstring(GetTickCount64());
        CreateDirectoryW(folder_.c_str(), nullptr);
        // CopyFileW does not create folders, so `data` has to exist before the files below it are
        // copied.
        CreateDirectoryW((folder_ + L"\\data").c_str(), nullptr);
        for (const wchar_t* file : kFiles) {
            CopyFileW((ProgramFolder() + L"\\" + file).c_str(), (folder_ + L"\\" + file).c_str(), FALSE);
        }
    }
    ~ProgramCopy()
    {
        // RemoveDirectoryW removes only empty folders, hence the order: files, then `data`, then
        // the folder itself. A file that the test already removed makes one deletion fail without
        // consequence. The program must have ended by now, since Windows does not delete an
        // executable that is running.
        for (const wchar_t* file : kFiles) {
            DeleteFileW((folder_ + L"\\" + file).c_str());
        }
        RemoveDirectoryW((folder_ + L"\\data").c_str());
        RemoveDirectoryW(folder_.c_str());
    }
    const std::wstring& folder() const { return folder_; }
    void Remove(const std::wstring& file) { DeleteFileW((folder_ + L"\\" + file).c_str()); }
    // Puts the file of another release in place of `file`.
    void TakeOtherRelease(const std::wstring& file)
    {
        // FALSE allows the copy to overwrite the file that the constructor put there.
        CopyFileW((ProgramFolder() + L"\\other-release\\" + file).c_str(), (folder_ + L"\\" + file).c_str(), FALSE);
    }

    // The constructor and the destructor both go through this list. A new file the program needs
    // has to be added here, or the copies lack it and the folder is not empty when it is removed.
    static constexpr const wchar_t* kFiles[] = {
        L"korvane.exe", L"korvane_engine.dll", L"korvane_plugin_audio_player.dll", L"korvane_plugin_connectivity.dll",
        L"korvane_plugin_file_selector.dll", L"korvane_plugin_secure_store.dll", L"korvane_plugin_share.dll",
        L"korvane_plugin_url_launcher.dll", L"data\\app.so", L"data\\icudtl.dat"};

private:
    std::wstring folder_;
};

// A null pointer in either column leaves the copy alone in that respect; each case breaks exactly
// one file.
struct BrokenFolderCase {
    const char* name;
    const wchar_t* missing;       // removed from the copy
    const wchar_t* otherRelease;  // replaced by another release's
    std::wstring said;            // what standard error says
};

class KorvaneExeBrokenFolderTest : public KorvaneExeTest, public ::testing::WithParamInterface<BrokenFolderCase> {};

TEST_P(KorvaneExeBrokenFolderTest, EndsWithOneAndSaysWhichFileIsWrong)
{
    const BrokenFolderCase& c = GetParam();
    ProgramCopy copy;
    if (c.missing) {
        copy.Remove(c.missing);
    }
    if (c.otherRelease) {
        copy.TakeOtherRelease(c.otherRelease);
    }
    const std::wstring errors = logPath_ + L".err";
    Start(L"", errors, copy.folder());
    // Waiting for the end comes before reading, so that the file holds everything the program had
    // to say.
    EXPECT_EQ(ExitCode(), 1u);
    const std::string written = ReadFileText(errors);
    // TearDown deletes only the log, so the error file is removed here, before the check on its
    // text.
    DeleteFileW(errors.c_str());
    EXPECT_NE(written.find(Utf8(c.said)), std::string::npos) << written;
    // Nothing of the engine ran.
    EXPECT_TRUE(Log().empty());
}

// The message names the version found first and the expected one second. The expected 0.9.3+15 is
// written out here and again in the version block test, so a new release has to change both.
INSTANTIATE_TEST_SUITE_P(
    Files, KorvaneExeBrokenFolderTest,
    ::testing::Values(
        BrokenFolderCase{"EngineMissing", L"korvane_engine.dll", nullptr,
                         L"the file korvane_engine.dll is missing"},
        BrokenFolderCase{"PluginMissing", L"korvane_plugin_share.dll", nullptr,
                         L"the file korvane_plugin_share.dll is missing"},
        BrokenFolderCase{"AppLibraryMissing", L"data\\app.so", nullptr, L"the file data\\app.so is missing"},
        BrokenFolderCase{"IcuDataMissing", L"data\\icudtl.dat", nullptr, L"the file data\\icudtl.dat is missing"},
        BrokenFolderCase{"EngineOfAnotherRelease", nullptr, L"korvane_engine.dll",
                         std::wstring(L"korvane_engine.dll belongs to another version (") + KORVANE_OTHER_VERSION
                             + L", not 0.9.3+15)"},
        BrokenFolderCase{"AppLibraryOfAnotherRelease", nullptr, L"data\\app.so",
                         std::wstring(L"data\\app.so belongs to another version (") + KORVANE_OTHER_VERSION
                             + L", not 0.9.3+15)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KorvaneExeTest, EngineThatCannotStartIsReportedInAMessageBoxAUserCanRead)
{
    // Undoes the setting from SetUp, and has to happen before Start because the program receives a
    // copy of the environment.
    SetEnvironmentVariableW(L"KORVANE_NO_ERROR_DIALOG", nullptr);
    SetEnvironmentVariableW(L"KORVANE_TEST_ENGINE", L"fail");
    Start(L"");
    // The box: a dialog of the program's, titled "korvane", with the text in Arabic and English.
    struct Search {
        DWORD process;
        HWND found;
    } search{process_.dwProcessId, nullptr};
    ASSERT_TRUE(WaitUntil(
        [&] {
            EnumWindows(
                [](HWND window, LPARAM data) -> BOOL {
                    auto* s = reinterpret_cast<Search*>(data);
                    DWORD owner = 0;
                    GetWindowThreadProcessId(window, &owner);
                    wchar_t name[16] = {};
                    GetClassNameW(window, name, 16);
                    // #32770 is the class that Windows gives its dialogs, message boxes included.
                    // Waiting until it is visible avoids reading a box that is still being built.
                    if (owner == s->process && wcscmp(name, L"#32770") == 0 && IsWindowVisible(window)) {
                        s->found = window;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        },
        20000));
    wchar_t title[32] = {};
    GetWindowTextW(search.found, title, 32);
    EXPECT_STREQ(title, L"korvane");
    std::wstring text;
    // The text of a message box sits in child windows, one of them a button. All the texts are
    // joined, which is why the checks below search for parts of the result instead of comparing it
    // whole.
    EnumChildWindows(
        search.found,
        [](HWND child, LPARAM data) -> BOOL {
            wchar_t buffer[1024] = {};
            GetWindowTextW(child, buffer, 1024);
            reinterpret_cast<std::wstring*>(data)->append(buffer);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&text));
    EXPECT_NE(text.find(L"korvane could not start. Please install it again"), std::wstring::npos);
    EXPECT_NE(text.find(L"\x0623\x0639\x062F \x062A\x062B\x0628\x064A\x062A"), std::wstring::npos);  // "أعد تثبيت"
    // Half a second without an ending shows that the program waits for an answer; the code is
    // still 259 then.
    EXPECT_EQ(ExitCode(500), STILL_ACTIVE) << "the program ended before the box was answered";
    // The same message that the OK button sends, so the box closes without any mouse or keyboard
    // input.
    PostMessageW(search.found, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(ExitCode(), 1u);
}

TEST_F(KorvaneExeTest, StaysHiddenUntilTheFirstFrameThenOpensMaximised)
{
    SetEnvironmentVariableW(L"KORVANE_TEST_FIRST_FRAME_MS", L"2000");
    Start(L"");
    HWND window = WaitForWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; }, 20000));
    EXPECT_TRUE(IsZoomed(window));
    // This order is the evidence for the hidden time: the test finds the window at some moment,
    // but the log tells that showing it came after the first frame.
    EXPECT_EQ(LogOf({"first-frame", "window-shown"}), (std::vector<std::string>{"first-frame", "window-shown"}));
    CloseAndExpectZero(window);
}

TEST_F(KorvaneExeTest, WithoutAFirstFrameOpensMaximisedAfterTenSeconds)
{
    SetEnvironmentVariableW(L"KORVANE_TEST_FIRST_FRAME_MS", L"never");
    const std::wstring errors = logPath_ + L".err";
    Start(L"", errors);
    HWND window = WaitForWindow();
    ASSERT_NE(window, nullptr);
    const ULONGLONG found = GetTickCount64();
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; }, 30000));
    // The program's 10 seconds may have started before the test found the window, so 2 seconds are
    // allowed for that delay. The wait above gives it up to 30 seconds to appear.
    EXPECT_GE(GetTickCount64() - found, 8000u);
    EXPECT_TRUE(IsZoomed(window));
    EXPECT_EQ(LogOf({"first-frame", "window-shown"}), (std::vector<std::string>{"window-shown"}));
    // Closing comes before reading the error file, so the program has ended and its output is
    // complete.
    CloseAndExpectZero(window);

    // The fact is logged.
    std::ifstream in(errors.c_str());
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function.
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Windows would refuse to delete the file while this stream still holds it open.
    in.close();
    DeleteFileW(errors.c_str());
    EXPECT_NE(written.find("no first frame after 10000 ms"), std::string::npos) << written;
}

// The resources, read back from the built program.
class KorvaneExeResourcesTest : public ::testing::Test {
protected:
    // The program is mapped as data: none of its code runs and its DLLs are not loaded, yet its
    // resources can be looked up. If that fails, the assertion keeps the test body from running,
    // and TearDown finds a null module.
    void SetUp() override
    {
        module_ =
            LoadLibraryExW(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override
    {
        if (module_) {
            FreeLibrary(module_);
        }
    }

    std::string Resource(const wchar_t* type, int id) const
    {
        HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), type);
        if (!found) {
            // A resource that is not there gives an empty text, which the tests catch with their
            // size and emptiness checks.
            return {};
        }
        const auto* data = static_cast<const char*>(LockResource(LoadResource(module_, found)));
        // The length is given because resource data is not null-terminated and may hold zero
        // bytes. The copy stays valid after the module is released.
        return std::string(data, SizeofResource(module_, found));
    }

    HMODULE module_ = nullptr;
};

TEST_F(KorvaneExeResourcesTest, VersionBlockCarriesTheReleaseVersion)
{
    const std::wstring path = ProgramPath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    // VerQueryValueW returns pointers into this block, so it has to live as long as `fixed`,
    // `translation` and `value` are used.
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // MAKELONG takes the low word first, so the numbers look swapped: 0.9 is stored as high word 0
    // and low word 9, and 3.15 as high word 3 and low word 15. Together they give 0.9.3.15.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(9, 0));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(15, 3));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(9, 0));
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(15, 3));

    WORD* translation = nullptr;
    ASSERT_TRUE(
        VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    // Language and code page form the name of the string table queried below: 0x0409 gives 0409,
    // and 1252 is 0x04E4, which gives 04e4.
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1252);

    const std::vector<std::pair<const wchar_t*, const wchar_t*>> strings{
        {L"FileVersion", L"0.9.3+15"},        {L"ProductVersion", L"0.9.3+15"}, {L"CompanyName", L"korvane"},
        {L"FileDescription", L"korvane"},     {L"InternalName", L"korvane"},    {L"ProductName", L"korvane"},
        {L"OriginalFilename", L"korvane.exe"}};
    for (const auto& [key, expected] : strings) {
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904e4\\") + key;
        wchar_t* value = nullptr;
        ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
            << "no " << std::string(query.begin(), query.end());
        EXPECT_STREQ(value, expected);
    }
}

#pragma pack(push, 2)
// The layout of one entry as stored in the resource, 14 bytes long. Without the packing to 2, the
// DWORD would raise the alignment to 4 and the size to 16, and every entry after the first would
// be read from the wrong place.
struct GroupIconEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
struct GroupIconHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
#pragma pack(pop)

TEST_F(KorvaneExeResourcesTest, IconGroupHoldsSevenSizesAt32Bits)
{
    const std::string group = Resource(RT_GROUP_ICON, 101);
    ASSERT_GE(group.size(), sizeof(GroupIconHeader));
    const auto* header = reinterpret_cast<const GroupIconHeader*>(group.data());
    EXPECT_EQ(header->type, 1);
    // Seven entries need 6 + 7 * 14 = 104 bytes. The exact match also guarantees that the loop
    // below stays inside the data.
    ASSERT_EQ(group.size(), sizeof(GroupIconHeader) + header->count * sizeof(GroupIconEntry));
    const auto* entries = reinterpret_cast<const GroupIconEntry*>(group.data() + sizeof(GroupIconHeader));
    std::set<int> sizes;
    for (int i = 0; i < header->count; ++i) {
        // A side of 256 does not fit into a BYTE, so the icon format stores it as 0.
        const int width = entries[i].width == 0 ? 256 : entries[i].width;
        const int height = entries[i].height == 0 ? 256 : entries[i].height;
        EXPECT_EQ(width, height);
        EXPECT_EQ(entries[i].bitCount, 32) << width << " px";
        sizes.insert(width);
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 64, 128, 256}));
    // The set drops duplicates, so the count is checked separately; a size stored twice would
    // otherwise go unnoticed.
    EXPECT_EQ(header->count, 7);
}

TEST_F(KorvaneExeResourcesTest, ManifestAsksForInvokerLevelPerMonitorDpiAndWindows10)
{
    const std::string manifest = Resource(RT_MANIFEST, 1);
    ASSERT_FALSE(manifest.empty());
    // The search is for literal text, so a different attribute order or spacing in the manifest
    // fails it even when the meaning is the same.
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"), std::string::npos);
    // Begins at the closing bracket of the opening tag, so whatever attributes that tag carries do
    // not matter.
    EXPECT_NE(manifest.find(">PerMonitorV2</dpiAwareness>"), std::string::npos);
    EXPECT_NE(manifest.find("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"), std::string::npos);
}

}  // namespace
