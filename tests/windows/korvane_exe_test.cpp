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
            if (owner == s->process && wcscmp(name, L"KORVANE_WINDOW") == 0) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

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
    return condition();
}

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
    }

    void TearDown() override
    {
        if (process_.hProcess) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(process_.hProcess, 99);
            }
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        SetEnvironmentVariableW(L"KORVANE_TEST_LOG", nullptr);
        DeleteFileW(logPath_.c_str());
    }

    // Starts korvane.exe; its standard error goes to `errorFile` when one is given.
    void Start(const std::wstring& arguments, const std::wstring& errorFile = {})
    {
        std::wstring commandLine = L"\"" + ProgramPath() + L"\"";
        if (!arguments.empty()) {
            commandLine += L" " + arguments;
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        HANDLE error = INVALID_HANDLE_VALUE;
        if (!errorFile.empty()) {
            SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
            error = CreateFileW(errorFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(error, INVALID_HANDLE_VALUE);
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
            startup.hStdOutput = error;
            startup.hStdError = error;
        }
        const BOOL started =
            CreateProcessW(ProgramPath().c_str(), commandLine.data(), nullptr, nullptr, error != INVALID_HANDLE_VALUE,
                           0, nullptr, ProgramFolder().c_str(), &startup, &process_);
        if (error != INVALID_HANDLE_VALUE) {
            CloseHandle(error);
        }
        ASSERT_TRUE(started);
    }

    // The exit code, or 259 (still active) when the program does not end in time.
    DWORD ExitCode(DWORD timeoutMs = 20000)
    {
        WaitForSingleObject(process_.hProcess, timeoutMs);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

    HWND WaitForWindow()
    {
        HWND window = nullptr;
        WaitUntil([&] { return (window = MainWindowOf(process_.dwProcessId)) != nullptr; }, 20000);
        return window;
    }

    std::vector<std::string> Log() const { return korvane::wintest::ReadLogLines(logPath_); }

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
    EXPECT_EQ(LogOf({"arg "}), c.expected);
    EXPECT_EQ(LogOf({"engine-create"}).size(), 1u);
    CloseAndExpectZero(window);
}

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
    EXPECT_TRUE(LogHas("apartment sta"));
    EXPECT_FALSE(LogHas("window-shown"));
    EXPECT_TRUE(LogOf({"registrar", "plugin"}).empty());
}

INSTANTIATE_TEST_SUITE_P(Scenarios, KorvaneExeFailureTest,
                         ::testing::Values(FailureCase{"EngineCreationFails", L"KORVANE_TEST_ENGINE", L"fail"},
                                           FailureCase{"ViewMissing", L"KORVANE_TEST_VIEW", L"missing"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KorvaneExeTest, StaysHiddenUntilTheFirstFrameThenOpensMaximised)
{
    SetEnvironmentVariableW(L"KORVANE_TEST_FIRST_FRAME_MS", L"2000");
    Start(L"");
    HWND window = WaitForWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; }, 20000));
    EXPECT_TRUE(IsZoomed(window));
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
    EXPECT_GE(GetTickCount64() - found, 8000u);
    EXPECT_TRUE(IsZoomed(window));
    EXPECT_EQ(LogOf({"first-frame", "window-shown"}), (std::vector<std::string>{"window-shown"}));
    CloseAndExpectZero(window);

    // The fact is logged.
    std::ifstream in(errors.c_str());
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    DeleteFileW(errors.c_str());
    EXPECT_NE(written.find("no first frame after 10000 ms"), std::string::npos) << written;
}

// The resources, read back from the built program.
class KorvaneExeResourcesTest : public ::testing::Test {
protected:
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
            return {};
        }
        const auto* data = static_cast<const char*>(LockResource(LoadResource(module_, found)));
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
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(9, 0));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(15, 3));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(9, 0));
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(15, 3));

    WORD* translation = nullptr;
    ASSERT_TRUE(
        VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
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
    ASSERT_EQ(group.size(), sizeof(GroupIconHeader) + header->count * sizeof(GroupIconEntry));
    const auto* entries = reinterpret_cast<const GroupIconEntry*>(group.data() + sizeof(GroupIconHeader));
    std::set<int> sizes;
    for (int i = 0; i < header->count; ++i) {
        const int width = entries[i].width == 0 ? 256 : entries[i].width;
        const int height = entries[i].height == 0 ? 256 : entries[i].height;
        EXPECT_EQ(width, height);
        EXPECT_EQ(entries[i].bitCount, 32) << width << " px";
        sizes.insert(width);
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 64, 128, 256}));
    EXPECT_EQ(header->count, 7);
}

TEST_F(KorvaneExeResourcesTest, ManifestAsksForInvokerLevelPerMonitorDpiAndWindows10)
{
    const std::string manifest = Resource(RT_MANIFEST, 1);
    ASSERT_FALSE(manifest.empty());
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"), std::string::npos);
    EXPECT_NE(manifest.find(">PerMonitorV2</dpiAwareness>"), std::string::npos);
    EXPECT_NE(manifest.find("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"), std::string::npos);
}

}  // namespace
