/*
 * Wraps one native top-level window in an object and routes its messages to that object's virtual
 * HandleMessage. OpenWindow creates the window hidden, sized for the monitor's DPI and work area,
 * and then lets OnWindowCreated fill it. The object's address travels through the creation call
 * into the window's user data, where WndProc finds it for later messages. Closing can start from
 * the object or from Windows; both ways meet in CloseWindow, which is written to be entered again
 * while it runs. A count of live objects decides when the shared window class is unregistered.
 */
#include "host/windows/win32_window.h"

#include "host/window_placement.h"
#include "platform/engine/korvane_engine.h"

#include <dwmapi.h>

namespace korvane::host {

namespace {

constexpr DWORD kImmersiveDarkModeAttribute = 20;
constexpr UINT kDpiChanged = 0x02E0;
constexpr UINT kDwmColorizationColorChanged = 0x0320;
// Both minimums are in units of 96 DPI and are scaled when Windows asks for the size limits.
constexpr int kMinimumWidth = 480;
constexpr int kMinimumHeight = 640;

// Counts Win32Window objects, not open native windows: one that has not been opened yet, or is
// already closed, still keeps the class registered.
int g_liveWindows = 0;

// Registers the window class on first use and forgets it when the last window goes.
class WindowClassRegistrar {
public:
    static WindowClassRegistrar& Instance()
    {
        static WindowClassRegistrar registrar;
        return registrar;
    }

    const wchar_t* ClassName(WNDPROC procedure)
    {
        // The procedure matters only on the call that registers the class; later calls return the
        // name and ignore it.
        if (!registered_) {
            WNDCLASSW windowClass{};
            windowClass.style = CS_HREDRAW | CS_VREDRAW;
            windowClass.lpfnWndProc = procedure;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(Win32Window::kIconResource));
            windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            // Without a brush Windows does not erase the client area before painting, which the
            // child view covers anyway.
            windowClass.hbrBackground = nullptr;
            windowClass.lpszMenuName = nullptr;
            windowClass.lpszClassName = Win32Window::kClassName;
            RegisterClassW(&windowClass);
            registered_ = true;
        }
        return Win32Window::kClassName;
    }

    void Unregister()
    {
        UnregisterClassW(Win32Window::kClassName, GetModuleHandleW(nullptr));
        registered_ = false;
    }

private:
    bool registered_ = false;
};

// Non-client areas follow the monitor's DPI where the system offers it.
void EnableNonClientScaling(HWND window)
{
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (!user32) {
        return;
    }
    using EnableFn = BOOL(WINAPI*)(HWND);
    auto enable =
        reinterpret_cast<EnableFn>(reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    // The function is looked up by name because older systems lack it; there the step is skipped.
    if (enable) {
        enable(window);
    }
    FreeLibrary(user32);
}

unsigned DpiNearestTo(HMONITOR monitor)
{
    return KorvaneDesktopGetDpiForMonitor(monitor);
}

}  // namespace

Win32Window::SetWindowAttributeFn Win32Window::setWindowAttribute = &DwmSetWindowAttribute;

Win32Window::Win32Window()
{
    ++g_liveWindows;
}

Win32Window::~Win32Window()
{
    // Lowered before CloseWindow, which unregisters the class only when it finds the count at 0.
    --g_liveWindows;
    CloseWindow();
}

bool Win32Window::OpenWindow(const wchar_t* title, Point origin, Size size)
{
    // Lets an object be opened again: a window it still has is closed first.
    CloseWindow();
    const wchar_t* className = WindowClassRegistrar::Instance().ClassName(&Win32Window::WndProc);

    const POINT target{origin.x, origin.y};
    // The monitor is chosen by the unscaled origin, since the scale is not known until its DPI is.
    HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const unsigned dpi = DpiNearestTo(monitor);
    const double scale = dpi / 96.0;

    // Never larger than the monitor's work area, and within it.
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    WindowBox work;
    if (GetMonitorInfoW(monitor, &info)) {
        work = {info.rcWork.left, info.rcWork.top, info.rcWork.right - info.rcWork.left,
                info.rcWork.bottom - info.rcWork.top};
    }
    // At 144 DPI the scale is 1.5, so 1280 x 800 at 10,10 becomes 1920 x 1200 at 15,15. On a 1920
    // x 1040 work area starting at 0,0 that is cut to 1920 x 1040 and moved to 0,0. If the monitor
    // could not be read, the work area stays empty and the box is used uncut.
    const WindowBox box = fitWindowToWorkArea(
        {static_cast<int>(origin.x * scale), static_cast<int>(origin.y * scale), static_cast<int>(size.width * scale),
         static_cast<int>(size.height * scale)},
        work);

    // The style leaves out WS_VISIBLE, so the window stays hidden until it is shown explicitly.
    // Passing this is what lets WndProc set window_ before the call returns.
    HWND window = CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW, box.x, box.y, box.width, box.height,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window) {
        return false;
    }
    ApplySystemTheme(window);
    // On false the native window still exists; it goes with the next CloseWindow or with the
    // object.
    return OnWindowCreated();
}

void Win32Window::CloseWindow()
{
    OnWindowDestroyed();
    if (window_) {
        HWND window = window_;
        // Cleared before DestroyWindow, which sends WM_DESTROY at once. That handler enters
        // CloseWindow again and must find no handle, or the window would be destroyed twice.
        window_ = nullptr;
        DestroyWindow(window);
    }
    if (g_liveWindows == 0) {
        WindowClassRegistrar::Instance().Unregister();
    }
}

bool Win32Window::ShowMaximized()
{
    // ShowWindow reports whether the window was visible before, so false on the first showing is
    // normal and not a failure.
    return ShowWindow(window_, SW_SHOWMAXIMIZED) != 0;
}

RECT Win32Window::ClientRect() const
{
    RECT rect{};
    GetClientRect(window_, &rect);
    return rect;
}

void Win32Window::AttachChildView(HWND child)
{
    child_ = child;
    const RECT frame = ClientRect();
    SetParent(child, window_);
    MoveWindow(child, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    // Keyboard input goes to the window with the focus, so the view needs it rather than its
    // frame.
    SetFocus(child);
}

void Win32Window::ApplySystemTheme(HWND window)
{
    DWORD light = 1;
    DWORD size = sizeof(light);
    const LSTATUS read =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    // If the setting is absent or not a DWORD, the title bar stays as it is.
    if (read != ERROR_SUCCESS) {
        return;
    }
    // A light setting is passed on as well, as FALSE, so that switching back from dark takes
    // effect.
    const BOOL dark = light == 0;
    setWindowAttribute(window, kImmersiveDarkModeAttribute, &dark, sizeof(dark));
}

LRESULT CALLBACK Win32Window::WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The first message to carry the creation parameter. The few that Windows sends earlier find
    // no object in the user data and get the default handling below.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        EnableNonClientScaling(window);
        self->window_ = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        return self->HandleMessage(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY:
        // Windows is already destroying the window here, so the handle is dropped first and
        // CloseWindow just releases what belongs to it.
        window_ = nullptr;
        CloseWindow();
        if (quitWhenClosed_) {
            PostQuitMessage(0);
        }
        return 0;
    case WM_SIZE:
        if (child_) {
            const RECT frame = ClientRect();
            MoveWindow(child_, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (child_) {
            SetFocus(child_);
        }
        return 0;
    case WM_GETMINMAXINFO: {
        const unsigned dpi = DpiNearestTo(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        // At 144 DPI, 480 x 640 becomes 720 x 960.
        info->ptMinTrackSize.x = MulDiv(kMinimumWidth, static_cast<int>(dpi), 96);
        info->ptMinTrackSize.y = MulDiv(kMinimumHeight, static_cast<int>(dpi), 96);
        return 0;
    }
    case kDpiChanged: {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        // Windows suggests a rectangle that suits the new DPI. Taking it over also brings a
        // WM_SIZE when the size changes, which refits the child view.
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case kDwmColorizationColorChanged:
        ApplySystemTheme(window);
        return 0;
    default:
        // After WM_DESTROY the stored handle is gone, yet WM_NCDESTROY still needs
        // the default handling of the window it belongs to.
        return DefWindowProcW(window_ ? window_ : window, message, wparam, lparam);
    }
}

}  // namespace korvane::host
