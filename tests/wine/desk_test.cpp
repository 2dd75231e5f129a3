// The real korvane.exe under Wine, driven as a front desk would drive it: the Arabic
// sign-in screen as the Linux program draws it, the owner signed in by typed keys, a member
// checked in by the membership number typed into the reader field, the visit on the
// development server, exit code 0 when the window is closed. Also: a profile folder that
// cannot be written gives the start-up failure screen.
// tests/wine/run-desk starts the development server and renders the Linux references,
// then runs this program with:
//   KORVANE_PROGRAM       korvane.exe to start
//   KORVANE_API_BASE_URL  the development server
//   KORVANE_DEVSERVER_DB  its SQLite file
//   KORVANE_REFERENCES    folder of the Linux renderings (<scene>_ar_dark_1280.png)
//   KORVANE_SHOTS         folder for the screenshots this run takes
//   KORVANE_DESK_ONLY_SIGN_IN  set: stop at the sign-in screen (the installed program)
#include "screen_likeness.h"

#include <windows.h>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

using namespace korvane::wintest;

namespace {

constexpr int kWidth = 1280;  // the client area, as the Linux rendering's scene
constexpr int kHeight = 800;

QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

// Waits on a condition of the program, polled; the limit only ends a test that hangs.
bool waitFor(const std::function<bool()>& condition, int seconds = 120)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return condition();
}

// Runs a query on an SQLite file (read-only, waiting out writers) and gives the first
// column of the first row as text.
std::optional<QString> queryText(const QString& file, const char* sql, const QString& argument = {})
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QDir::toNativeSeparators(file).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return std::nullopt;
    }
    sqlite3_busy_timeout(db, 5000);
    std::optional<QString> out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        if (!argument.isNull()) {
            const QByteArray a = argument.toUtf8();
            sqlite3_bind_text(stmt, 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL) {
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

class Desk {
public:
    // Starts the program on `profile` (the user's own folders when empty); the environment
    // otherwise is this process's.
    explicit Desk(const QString& profile)
    {
        SetEnvironmentVariableW(L"KORVANE_PROFILE_DIR", profile.isEmpty() ? nullptr : profile.toStdWString().c_str());
        // Wine has no Direct3D 11 that Qt Quick can draw with; its software renderer draws
        // the same scene. (Variables starting with QT_ reach a program only when set
        // inside Wine, as here.)
        SetEnvironmentVariableW(L"QT_QUICK_BACKEND", L"software");
        SetEnvironmentVariableW(L"KORVANE_NO_ERROR_DIALOG", L"1");
        const std::wstring program = QDir::toNativeSeparators(env("KORVANE_PROGRAM")).toStdWString();
        std::wstring commandLine = L"\"" + program + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        const std::wstring folder = program.substr(0, program.find_last_of(L'\\'));
        started_ = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  folder.c_str(), &startup, &process_);
    }
    ~Desk()
    {
        if (started_) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 99);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
    }
    bool started() const { return started_; }

    HWND window()
    {
        if (window_ && IsWindow(window_)) return window_;
        struct Search {
            DWORD process;
            HWND found;
        } search{process_.dwProcessId, nullptr};
        EnumWindows(
            [](HWND w, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                DWORD owner = 0;
                GetWindowThreadProcessId(w, &owner);
                wchar_t name[64] = {};
                GetClassNameW(w, name, 64);
                if (owner == s->process && wcscmp(name, L"KORVANE_WINDOW") == 0) {
                    s->found = w;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        window_ = search.found;
        return window_;
    }

    // Shown, then set to the scene's size: restored and sized so its client area is 1280 x 800.
    bool showAtSceneSize()
    {
        if (!waitFor([&] { return window() && IsWindowVisible(window()); })) return false;
        ShowWindow(window_, SW_RESTORE);
        RECT frame{0, 0, kWidth, kHeight};
        AdjustWindowRectEx(&frame, DWORD(GetWindowLongW(window_, GWL_STYLE)), FALSE,
                           DWORD(GetWindowLongW(window_, GWL_EXSTYLE)));
        SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOZORDER);
        SetForegroundWindow(window_);
        return waitFor([&] {
            RECT client{};
            GetClientRect(window_, &client);
            return client.right == kWidth && client.bottom == kHeight;
        });
    }

    // The client area as the screen shows it.
    QImage grab()
    {
        POINT origin{0, 0};
        ClientToScreen(window_, &origin);
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = -kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, kWidth, kHeight, screen, origin.x, origin.y, SRCCOPY);
        GdiFlush();
        QImage image(static_cast<const uchar*>(bits), kWidth, kHeight, QImage::Format_RGB32);
        QImage copy = image.copy();
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        return copy;
    }

    // Waits until the window shows `scene` (within `part`) as the Linux program draws it;
    // the last shot and its likeness are kept in KORVANE_SHOTS.
    Likeness waitForScene(const QString& scene, QRect part = QRect(0, 0, kWidth, kHeight))
    {
        const QImage reference = QImage(QDir(env("KORVANE_REFERENCES")).filePath(scene + QStringLiteral("_ar_dark_1280.png")))
                                     .convertToFormat(QImage::Format_RGB32)
                                     .copy(part);
        Likeness last;
        QImage shot;
        waitFor([&] {
            shot = grab();
            last = compareScreens(shot.copy(part), reference);
            return sameLayout(last);
        });
        QDir().mkpath(env("KORVANE_SHOTS"));
        shot.save(QDir(env("KORVANE_SHOTS")).filePath(scene + QStringLiteral("_wine.png")));
        std::printf("%s: %s\n", qPrintable(scene), qPrintable(last.describe()));
        return last;
    }

    void click(int x, int y)
    {
        POINT at{x, y};
        ClientToScreen(window_, &at);
        SetCursorPos(at.x, at.y);
        INPUT input[2]{};
        input[0].type = input[1].type = INPUT_MOUSE;
        input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, input, sizeof(INPUT));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    // Typed as a keyboard would type it, character by character.
    void type(const QString& text)
    {
        for (QChar c : text) {
            INPUT input[2]{};
            input[0].type = input[1].type = INPUT_KEYBOARD;
            input[0].ki.wScan = input[1].ki.wScan = c.unicode();
            input[0].ki.dwFlags = KEYEVENTF_UNICODE;
            input[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
            SendInput(2, input, sizeof(INPUT));
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    }

    void press(WORD key)
    {
        INPUT input[2]{};
        input[0].type = input[1].type = INPUT_KEYBOARD;
        input[0].ki.wVk = input[1].ki.wVk = key;
        input[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, input, sizeof(INPUT));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    void close() { PostMessageW(window_, WM_CLOSE, 0, 0); }

    std::optional<DWORD> exitCode(int seconds = 60)
    {
        if (WaitForSingleObject(process_.hProcess, DWORD(seconds) * 1000) != WAIT_OBJECT_0) return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

private:
    bool started_ = false;
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
};

// A new desk's profile whose user has seen the introduction, in a folder with an Arabic
// name ("مكتب الاستقبال", the front desk), as a gym's Windows account may have. The
// installed program runs on the user's own folders instead (an empty profile).
QString newProfile(const char* name)
{
    const bool own = !env("KORVANE_DESK_ONLY_SIGN_IN").isEmpty();
    const QString profile =
        own ? QString() : QDir::temp().filePath(QStringLiteral("korvane-%1-مكتب الاستقبال").arg(name));
    const QString settings = own ? QDir(env("APPDATA")).filePath(QStringLiteral("korvane")) : profile;
    if (!own) QDir(profile).removeRecursively();
    QDir().mkpath(settings);
    QFile prefs(QDir(settings).filePath(QStringLiteral("preferences.ini")));
    if (prefs.open(QIODevice::WriteOnly)) prefs.write("[General]\nonboarding.seen=true\n");
    return profile;
}

TEST(WineDeskTest, SignsInChecksAMemberInAndEndsWithZero)
{
    const QString profile = newProfile("desk");
    Desk desk(profile);
    ASSERT_TRUE(desk.started());
    ASSERT_TRUE(desk.showAtSceneSize()) << "no window of the scene's size";
    const Likeness signIn = desk.waitForScene(QStringLiteral("login"));
    EXPECT_TRUE(sameLayout(signIn)) << "the sign-in screen differs from the Linux program's: " << qPrintable(signIn.describe());
    if (!env("KORVANE_DESK_ONLY_SIGN_IN").isEmpty()) {
        desk.close();
        EXPECT_EQ(desk.exitCode(), std::optional<DWORD>(0));
        return;
    }

    // The owner, as the demo accounts of the development server have it; the phone field
    // stands where the Linux rendering has it.
    desk.click(kWidth / 2, 246);
    desk.type(QStringLiteral("0944000001"));
    desk.press(VK_RETURN);  // on to the password
    desk.type(QStringLiteral("korvane-owner"));
    desk.press(VK_RETURN);
    const QString database = QDir(profile).filePath(QStringLiteral("plovest.sqlite"));
    ASSERT_TRUE(waitFor([&] {
        return queryText(database, "SELECT membership_number FROM members WHERE membership_number IS NOT NULL").has_value();
    })) << "the members never arrived from the server";
    const QString number =
        *queryText(database, "SELECT membership_number FROM members WHERE membership_number IS NOT NULL");
    const QString member = *queryText(database, "SELECT id FROM members WHERE membership_number = ?1", number);

    const QString server = env("KORVANE_DEVSERVER_DB");
    const char* serverCheckins =
        "SELECT count(*) FROM records WHERE tbl = 'checkins' AND json_extract(data, '$.member_id') = ?1";
    const int before = queryText(server, serverCheckins, member).value_or(QStringLiteral("0")).toInt();

    // The check-in screen opens first for the owner; its reader field takes the keys.
    desk.type(number);
    desk.press(VK_RETURN);
    EXPECT_TRUE(waitFor([&] {
        return queryText(server, serverCheckins, member).value_or(QStringLiteral("0")).toInt() > before;
    })) << "the check-in of member " << qPrintable(number) << " never reached the server";

    desk.close();
    EXPECT_EQ(desk.exitCode(), std::optional<DWORD>(0));
}

TEST(WineDeskTest, AProfileThatCannotBeWrittenShowsTheStartUpFailureScreen)
{
    // A file where the profile folder should be: nothing can be made in it.
    const QString profile = QDir::temp().filePath(QStringLiteral("korvane-blocked-ملف"));
    QDir(profile).removeRecursively();
    QFile blocker(profile);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Desk desk(profile);
    ASSERT_TRUE(desk.started());
    ASSERT_TRUE(desk.showAtSceneSize());
    // The screen's sign and its first line, which every cause shares (the lines below name
    // the cause and the file).
    const Likeness failure = desk.waitForScene(QStringLiteral("startup-failure"), QRect(320, 224, 640, 80));
    EXPECT_TRUE(sameLayout(failure)) << qPrintable(failure.describe());
    desk.close();
    EXPECT_EQ(desk.exitCode(), std::optional<DWORD>(0));
    QFile::remove(profile);
}

}  // namespace
