// The window classes in this process, on the test engine DLL (test_engine.cpp):
// geometry, messages, theme, first frame and the class's lifetime.
#include "host/windows/engine_window.h"
#include "host/windows/win32_window.h"

#include "tests/windows/log_lines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using korvane::host::EngineProject;
using korvane::host::EngineWindow;
using korvane::host::Win32Window;

namespace {

constexpr UINT kDpiChanged = 0x02E0;
constexpr UINT kColorizationChanged = 0x0320;
// Relative to HKEY_CURRENT_USER. The theme tests change AppsUseLightTheme under this key for the
// real user and put it back afterwards.
const wchar_t* kPersonalize = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// EngineWindow with its message handler open to the tests.
class ProbeWindow : public EngineWindow {
public:
    using EngineWindow::EngineWindow;
    using EngineWindow::HandleMessage;
};

// The windows under test belong to the test's own thread, so their timers and posted messages are
// handled only while a loop like this one runs. It goes on for at least the given time, even when
// the queue is empty.
void Pump(DWORD milliseconds)
{
    const ULONGLONG end = GetTickCount64() + milliseconds;
    while (GetTickCount64() < end) {
        MSG message;
        // A null window takes the messages of every window on this thread, the view's child window
        // included.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Gives up the processor between rounds; without it the loop would spin until the time is
        // over.
        Sleep(5);
    }
}

// The condition is tested before the clock, so one that already holds succeeds without pumping,
// and one that comes true in the last round still counts. Each round pumps for about 10 ms, so a
// time-out can be overrun by about that much.
template <typename Condition>
bool PumpUntil(Condition condition, DWORD timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (GetTickCount64() > end) {
            return false;
        }
        Pump(10);
    }
    return true;
}

RECT ChildRectInParent(HWND child)
{
    RECT rect{};
    GetWindowRect(child, &rect);
    // A RECT has the layout of two POINTs, its top left and bottom right corners, so a count of 2
    // converts the whole rectangle from screen to parent coordinates.
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

::testing::AssertionResult SameRect(const RECT& actual, const RECT& expected)
{
    // Comparing through this helper instead of a plain EXPECT_TRUE on EqualRect puts both
    // rectangles into the failure message.
    if (EqualRect(&actual, &expected)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.left << ", " << actual.top << ", " << actual.right << ", "
                                         << actual.bottom << ") instead of (" << expected.left << ", " << expected.top
                                         << ", " << expected.right << ", " << expected.bottom << ")";
}

// The tests steer the test engine through environment variables and read what it did from a log
// file. The variables belong to the whole process, so a test has to set them before it opens its
// window, and SetUp has to undo what an earlier test left.
class HostWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        wchar_t file[MAX_PATH];
        // With 0 as its number, GetTempFileNameW picks a free name and creates the empty file.
        // Each test thus starts with a log of its own that can be read before the engine has
        // written to it.
        GetTempFileNameW(folder, L"kvl", 0, file);
        logPath_ = file;
        SetEnvironmentVariableW(L"KORVANE_TEST_LOG", logPath_.c_str());
        for (const wchar_t* name : {L"KORVANE_TEST_ENGINE", L"KORVANE_TEST_VIEW", L"KORVANE_TEST_DPI",
                                    L"KORVANE_TEST_FIRST_FRAME_MS", L"KORVANE_TEST_ANSWERS"}) {
            // A null value removes the variable, which is different from setting it to an empty
            // text.
            SetEnvironmentVariableW(name, nullptr);
        }
        // Nothing draws unless a test asks for it.
        SetEnvironmentVariableW(L"KORVANE_TEST_FIRST_FRAME_MS", L"never");
    }

    void TearDown() override
    {
        SetEnvironmentVariableW(L"KORVANE_TEST_LOG", nullptr);
        DeleteFileW(logPath_.c_str());
    }

    std::vector<std::string> Log() const { return korvane::wintest::ReadLogLines(logPath_); }

    // Lines of the log from the first one that starts with `from` on.
    std::vector<std::string> LogFrom(const std::string& from) const
    {
        // Log() reads the file again on each call, so this works on one copy; lines written later
        // are not in the result.
        std::vector<std::string> lines = Log();
        for (size_t i = 0; i < lines.size(); ++i) {
            // rfind with position 0 can match only at the start of the line, which makes it a
            // prefix test.
            if (lines[i].rfind(from, 0) == 0) {
                return {lines.begin() + static_cast<long>(i), lines.end()};
            }
        }
        // No match gives an empty list. Tests that go on to expect a line to be absent therefore
        // first assert that the list is not empty, or they would pass without checking anything.
        return {};
    }

    // The log's lines that start with one of `prefixes`, in order.
    std::vector<std::string> LogOf(std::initializer_list<const char*> prefixes) const
    {
        return korvane::wintest::LinesStartingWith(Log(), prefixes);
    }

    static bool Contains(const std::vector<std::string>& lines, const std::string& prefix)
    {
        for (const auto& line : lines) {
            if (line.rfind(prefix, 0) == 0) {
                return true;
            }
        }
        return false;
    }

    static EngineProject Project() { return EngineProject::OnFolder(L"data"); }

    std::wstring logPath_;
};

// `window` is the expected frame in screen pixels, as left, top, right and bottom, and `minimum`
// the smallest size that the window may be dragged to.
struct GeometryCase {
    const wchar_t* dpi;
    RECT window;
    SIZE minimum;
};

class HostWindowGeometryTest : public HostWindowTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(HostWindowGeometryTest, WindowAndMinimumFollowTheMonitorDpi)
{
    const GeometryCase& c = GetParam();
    // Set before OpenWindow, as the size and position are already scaled when that call returns.
    SetEnvironmentVariableW(L"KORVANE_TEST_DPI", c.dpi);
    ProbeWindow window(Project());
    ASSERT_TRUE(window.OpenWindow(L"korvane", {10, 10}, {1280, 800}));
    HWND handle = window.GetHandle();

    RECT frame{};
    GetWindowRect(handle, &frame);
    EXPECT_TRUE(SameRect(frame, c.window));
    // SetUp chose `never` for the first frame, so the window has no reason to be visible yet.
    EXPECT_FALSE(IsWindowVisible(handle));

    // The structure starts at zero, so the minimum read back can only have been written while this
    // message was handled.
    MINMAXINFO info{};
    SendMessageW(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, c.minimum.cx);
    EXPECT_EQ(info.ptMinTrackSize.y, c.minimum.cy);

    // The view starts on the whole client area.
    HWND child = GetWindow(handle, GW_CHILD);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(SameRect(ChildRectInParent(child), window.ClientRect()));
}

// Positions and sizes are given at 96 dpi and scaled by dpi / 96, with fractions dropped. At 120
// the factor is 1.25: the corner 10 becomes 12.5 and then 12, the width 1280 becomes 1600, and the
// right edge is 12 + 1600 = 1612. The minimum of 480 by 640 grows in the same way to 600 by 800.
INSTANTIATE_TEST_SUITE_P(Dpi, HostWindowGeometryTest,
                         ::testing::Values(GeometryCase{L"96", {10, 10, 1290, 810}, {480, 640}},
                                           GeometryCase{L"120", {12, 12, 1612, 1012}, {600, 800}},
                                           GeometryCase{L"144", {15, 15, 1935, 1215}, {720, 960}}),
                         [](const auto& info) {
                             const std::wstring dpi = info.param.dpi;
                             // Copying wide characters one by one into a narrow string is enough
                             // here, because the dpi texts consist of ASCII digits.
                             return "At" + std::string(dpi.begin(), dpi.end());
                         });

TEST_F(HostWindowTest, TheWindowStaysWithinTheMonitorsWorkArea)
{
    // At 96 dpi the requested sizes equal pixels, so they can be compared directly with the work
    // area.
    SetEnvironmentVariableW(L"KORVANE_TEST_DPI", L"96");
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint({10, 10}, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT work = monitor.rcWork;
    const LONG workWidth = work.right - work.left;
    const LONG workHeight = work.bottom - work.top;

    // Larger than the screen: as large as the work area, on it.
    {
        // Each case has its own block, so the first window is gone before the second one opens.
        ProbeWindow window(Project());
        ASSERT_TRUE(window.OpenWindow(L"korvane", {10, 10}, {int(workWidth) + 500, int(workHeight) + 300}));
        RECT frame{};
        GetWindowRect(window.GetHandle(), &frame);
        EXPECT_TRUE(SameRect(frame, work));
    }
    // Asked for past the far corner: moved back inside.
    {
        ProbeWindow window(Project());
        ASSERT_TRUE(window.OpenWindow(L"korvane", {int(work.right) - 100, int(work.bottom) - 100}, {800, 700}));
        RECT frame{};
        GetWindowRect(window.GetHandle(), &frame);
        // The size is kept and only the position gives way: asked to start 100 pixels before the
        // right edge, a window 800 wide starts 800 before it. This expectation needs a work area
        // of at least 800 by 700.
        EXPECT_TRUE(SameRect(frame, RECT{work.right - 800, work.bottom - 700, work.right, work.bottom}));
    }
}

TEST_F(HostWindowTest, ResizeActivateAndDpiChangeKeepTheViewInPlace)
{
    ProbeWindow window(Project());
    ASSERT_TRUE(window.OpenWindow(L"korvane", {10, 10}, {1280, 800}));
    HWND handle = window.GetHandle();
    HWND child = GetWindow(handle, GW_CHILD);
    ASSERT_NE(child, nullptr);

    // The flags leave position, stacking order and activation alone, so the size is the only thing
    // that changes.
    SetWindowPos(handle, nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT client = window.ClientRect();
    // The frame takes part of the 900 pixels. The check shows that the view is compared with the
    // client area and not with the outer window.
    EXPECT_LT(client.right, 900);
    EXPECT_TRUE(SameRect(ChildRectInParent(child), client));

    // Takes the focus away first; otherwise the view might already have it and the activation
    // would prove nothing.
    SetFocus(nullptr);
    ASSERT_NE(GetFocus(), child);
    EXPECT_EQ(SendMessageW(handle, WM_ACTIVATE, WA_ACTIVE, 0), 0);
    EXPECT_EQ(GetFocus(), child);

    // The message carries a ready-made rectangle, here 1600 by 1000 pixels, and the frame has to
    // take it exactly, without scaling it again.
    RECT suggested{100, 60, 1700, 1060};
    EXPECT_EQ(SendMessageW(handle, kDpiChanged, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested)), 0);
    RECT frame{};
    GetWindowRect(handle, &frame);
    EXPECT_TRUE(SameRect(frame, suggested));
    EXPECT_TRUE(SameRect(ChildRectInParent(child), window.ClientRect()));
}

TEST_F(HostWindowTest, MessagesTheEngineAnswersNeverReachTheWindow)
{
    // Each entry pairs a message number with the result that the test engine returns for it:
    // 0x0005 is WM_SIZE and 0x0024 is WM_GETMINMAXINFO. An answer from the engine ends the
    // handling, so the window's own code for these two must leave no trace.
    SetEnvironmentVariableW(L"KORVANE_TEST_ANSWERS", L"0x0005=7,0x0024=9");
    ProbeWindow window(Project());
    ASSERT_TRUE(window.OpenWindow(L"korvane", {10, 10}, {1280, 800}));
    HWND handle = window.GetHandle();
    HWND child = GetWindow(handle, GW_CHILD);
    const RECT before = ChildRectInParent(child);

    MINMAXINFO info{};
    // Deliberately tiny values that the window's own minimum would overwrite, so their survival
    // shows that its handler did not run.
    info.ptMinTrackSize = {1, 2};
    EXPECT_EQ(SendMessageW(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 9);
    EXPECT_EQ(info.ptMinTrackSize.x, 1);
    EXPECT_EQ(info.ptMinTrackSize.y, 2);

    SetWindowPos(handle, nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The outer window did change size, but the view is moved in the window's own WM_SIZE
    // handling, which the engine's answer cut off.
    EXPECT_TRUE(SameRect(ChildRectInParent(child), before));
    EXPECT_EQ(SendMessageW(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(10, 10)), 7);
}

TEST_F(HostWindowTest, FontChangeReloadsTheEngineFonts)
{
    ProbeWindow window(Project());
    ASSERT_TRUE(window.OpenWindow(L"korvane", {10, 10}, {1280, 800}));
    EXPECT_FALSE(Contains(Log(), "reload-fonts"));
    SendMessageW(window.GetHandle(), WM_FONTCHANGE, 0, 0);
    // 0x001d is WM_FONTCHANGE. Reading the log from this line on also checks the order: the engine
    // is offered the message first, and the reload follows.
    const auto after = LogFrom("offer 0x001d");
    ASSERT_FALSE(after.empty());
    EXPECT_TRUE(Contains(after, "reload-fonts"));
}

TEST_F(HostWindowTest, MessagesBeforeCreationAndAfterDestructionGoToTheBaseHandling)
{
    ProbeWindow window(Project());
    // No window exists yet, hence the null handle. The call has to work without an engine and must
    // leave the log empty.
    EXPECT_EQ(window.HandleMessage(nullptr, WM_FONTCHANGE, 0, 0), 0);
    EXPECT_TRUE(Log().empty());

    ASSERT_TRUE(window.OpenWindow(L"korvane", {10, 10}, {1280, 800}));
    HWND handle = window.GetHandle();
    // The window's own creation messages come before the engine exists.
    const auto log = Log();
    // Has to hold before the loop below, which uses this line as its end; without it the loop
    // would run over the whole log.
    ASSERT_TRUE(Contains(log, "view-controller-create"));
    for (const auto& line : log) {
        if (line.rfind("view-controller-create", 0) == 0) {
            break;
        }
        EXPECT_NE(line.rfind("offer", 0), 0u) << line;
    }

    window.CloseWindow();
    EXPECT_FALSE(IsWindow(handle));
    // Only the log is checked after this call. It must neither reach for the destroyed view
    // controller nor ask the engine to reload its fonts.
    window.HandleMessage(nullptr, WM_FONTCHANGE, 0, 0);
    const auto afterClose = LogFrom("view-controller-destroy");
    ASSERT_FALSE(afterClose.empty());
    EXPECT_FALSE(Contains(afterClose, "offer"));
    EXPECT_FALSE(Contains(afterClose, "reload-fonts"));
}

TEST_F(HostWindowTest, ClosingTheLastWindowUnregistersItsClass)
{
    WNDCLASSEXW info{};
    // GetClassInfoExW expects the size of the structure to be filled in beforehand.
    info.cbSize = sizeof(info);
    {
        ProbeWindow window(Project());
        ASSERT_TRUE(window.OpenWindow(L"korvane", {10, 10}, {1280, 800}));
        EXPECT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), Win32Window::kClassName, &info));
        EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
        // Without a background brush, Windows does not paint the client area by itself before the
        // view draws.
        EXPECT_EQ(info.hbrBackground, nullptr);
        window.CloseWindow();
        // The object still lives and may open again.
        EXPECT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), Win32Window::kClassName, &info));
    }
    // The class goes with the last window object, not with the last open window: it survived
    // CloseWindow above and disappears at the end of the block.
    EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), Win32Window::kClassName, &info));

    // Opening again in the same process shows that the class can be registered anew after it was
    // removed.
    ProbeWindow second(Project());
    ASSERT_TRUE(second.OpenWindow(L"korvane", {10, 10}, {1280, 800}));
    EXPECT_TRUE(IsWindow(second.GetHandle()));
}

TEST_F(HostWindowTest, HiddenUntilTheFirstFrameThenMaximised)
{
    SetEnvironmentVariableW(L"KORVANE_TEST_FIRST_FRAME_MS", L"200");
    ProbeWindow window(Project());
    ASSERT_TRUE(window.OpenWindow(L"korvane", {10, 10}, {1280, 800}));
    HWND handle = window.GetHandle();
    // The test has not run its message loop since OpenWindow returned, so the window is still
    // hidden here whatever the 200 ms have done.
    EXPECT_FALSE(IsWindowVisible(handle));
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(handle) != FALSE; }, 10000));
    // Being visible is not enough: the window has to be maximised when it first appears, although
    // it was opened at 1280 by 800.
    EXPECT_TRUE(IsZoomed(handle));
    EXPECT_EQ(LogOf({"first-frame", "window-shown"}), (std::vector<std::string>{"first-frame", "window-shown"}));
}

TEST_F(HostWindowTest, WithoutAFirstFrameTheWindowIsShownAfterTheTimeOut)
{
    // The second argument is how long the window waits for a first frame, in milliseconds. A short
    // wait keeps the test quick, and the frame itself stays at `never` from SetUp.
    ProbeWindow window(Project(), 400);
    ASSERT_TRUE(window.OpenWindow(L"korvane", {10, 10}, {1280, 800}));
    const ULONGLONG opened = GetTickCount64();
    HWND handle = window.GetHandle();
    EXPECT_FALSE(IsWindowVisible(handle));
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(handle) != FALSE; }, 10000));
    // The clock is read only after OpenWindow has returned, when part of the 400 ms may already be
    // over, so the bound leaves 50 ms of room.
    EXPECT_GE(GetTickCount64() - opened, 350u);
    EXPECT_TRUE(IsZoomed(handle));
    // The missing first-frame line shows that it was the time-out and not a drawn frame that
    // showed the window.
    EXPECT_EQ(LogOf({"first-frame", "window-shown"}), (std::vector<std::string>{"window-shown"}));
}

TEST_F(HostWindowTest, EngineOrViewMissingFailsTheOpening)
{
    for (const auto& [name, value] : {std::pair{L"KORVANE_TEST_ENGINE", L"fail"}, {L"KORVANE_TEST_VIEW", L"missing"}}) {
        SetEnvironmentVariableW(name, value);
        ProbeWindow window(Project());
        EXPECT_FALSE(window.OpenWindow(L"korvane", {10, 10}, {1280, 800})) << "with " << value;
        // Cleared before the next round, so that the view's failure is tested with an engine that
        // starts.
        SetEnvironmentVariableW(name, nullptr);
    }
}

// The title bar's theme, through a stand-in for DwmSetWindowAttribute.
struct AttributeCall {
    HWND window;
    DWORD attribute;
    BOOL value;
    DWORD size;
};
std::vector<AttributeCall> g_attributeCalls;

HRESULT WINAPI RecordAttribute(HWND window, DWORD attribute, LPCVOID data, DWORD size)
{
    // The value is copied during the call, because the caller's variable may be gone by the time
    // the test looks at it.
    g_attributeCalls.push_back({window, attribute, *static_cast<const BOOL*>(data), size});
    return S_OK;
}

// `dark` is the value expected for the title bar and the reverse of the registry setting: 0 for
// light apps gives TRUE. When the registry value is absent no call is expected, and `dark` is not
// looked at.
struct ThemeCase {
    const char* name;
    bool present;
    DWORD appsUseLightTheme;
    bool expectCall;
    BOOL dark;
};

class HostWindowThemeTest : public HostWindowTest, public ::testing::WithParamInterface<ThemeCase> {
protected:
    void SetUp() override
    {
        HostWindowTest::SetUp();
        // RegGetValueW reads the size of the buffer from this variable and writes the size of the
        // data back, so it has to be set before the call.
        DWORD size = sizeof(saved_);
        hadValue_ = RegGetValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr,
                                 &saved_, &size)
                    == ERROR_SUCCESS;
        original_ = Win32Window::setWindowAttribute;
        Win32Window::setWindowAttribute = &RecordAttribute;
        g_attributeCalls.clear();
    }
    void TearDown() override
    {
        // GoogleTest also calls TearDown after a failed assertion in the test body, so the pointer
        // and the registry are restored in that case too.
        Win32Window::setWindowAttribute = original_;
        if (hadValue_) {
            RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_DWORD, &saved_, sizeof(saved_));
        } else {
            // The value did not exist before the test, so it is deleted; writing `saved_` would
            // leave behind a 0 that the user never had.
            RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme");
        }
        HostWindowTest::TearDown();
    }

    bool hadValue_ = false;
    DWORD saved_ = 0;
    Win32Window::SetWindowAttributeFn original_ = nullptr;
};

TEST_P(HostWindowThemeTest, TitleBarFollowsAppsUseLightTheme)
{
    const ThemeCase& c = GetParam();
    if (c.present) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_DWORD,
                                  &c.appsUseLightTheme, sizeof(DWORD)),
                  ERROR_SUCCESS);
    } else {
        // The result is not checked, because the deletion also fails when the value is already
        // absent, which is the state this case wants.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme");
    }
    ProbeWindow window(Project());
    ASSERT_TRUE(window.OpenWindow(L"korvane", {10, 10}, {1280, 800}));
    HWND handle = window.GetHandle();

    const size_t expectedCalls = c.expectCall ? 1 : 0;
    // An assertion that stops the test, because the entries are accessed by index below.
    ASSERT_EQ(g_attributeCalls.size(), expectedCalls);
    if (c.expectCall) {
        EXPECT_EQ(g_attributeCalls[0].window, handle);
        EXPECT_EQ(g_attributeCalls[0].attribute, 20u);
        EXPECT_EQ(g_attributeCalls[0].value, c.dark);
        EXPECT_EQ(g_attributeCalls[0].size, 4u);
    }

    // Windows reports a colourisation change: the theme is read again.
    EXPECT_EQ(SendMessageW(handle, kColorizationChanged, 0, 0), 0);
    // The total doubles: 2 calls when the value is present, and still 0 when it is absent. A
    // missing setting leaves the title bar alone on both occasions.
    ASSERT_EQ(g_attributeCalls.size(), 2 * expectedCalls);
    if (c.expectCall) {
        EXPECT_EQ(g_attributeCalls[1].value, c.dark);
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, HostWindowThemeTest,
                         ::testing::Values(ThemeCase{"Dark", true, 0, true, TRUE},
                                           ThemeCase{"Light", true, 1, true, FALSE},
                                           ThemeCase{"Absent", false, 0, false, FALSE}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
