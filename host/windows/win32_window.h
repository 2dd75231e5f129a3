#pragma once
// The program's top-level window: class registration, DPI-scaled creation, the
// child view kept on the client area, the minimum size and the title bar theme.
#include <windows.h>

namespace korvane::host {

class Win32Window {
public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the window hidden; origin and size are logical units, scaled by the
    // DPI of the monitor nearest to the origin, then kept within that monitor's work
    // area. False when nothing could be opened.
    bool OpenWindow(const wchar_t* title, Point origin, Size size);
    void CloseWindow();
    void SetQuitWhenClosed(bool quitWhenClosed) { quitWhenClosed_ = quitWhenClosed; }
    // True when the window was visible before.
    bool ShowMaximized();
    HWND GetHandle() const { return window_; }
    RECT ClientRect() const;

    // Follows the user's app theme ("AppsUseLightTheme") in the title bar.
    static void ApplySystemTheme(HWND window);

    // The call that darkens the title bar; tests replace it.
    using SetWindowAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
    static SetWindowAttributeFn setWindowAttribute;

    static constexpr const wchar_t* kClassName = L"KORVANE_WINDOW";
    static constexpr int kIconResource = 101;

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool OnWindowCreated() { return true; }
    virtual void OnWindowDestroyed() {}
    void AttachChildView(HWND child);

private:
    static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    bool quitWhenClosed_ = false;
    HWND window_ = nullptr;
    HWND child_ = nullptr;
};

}  // namespace korvane::host
