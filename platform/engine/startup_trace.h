#pragma once
// The start-up trace: with KORVANE_STARTUP_TRACE set to a file path (or "stderr"), each
// step of a start appends "<step> <ms>" to it, the milliseconds of the monotonic clock
// since the process started. Without it a step costs one check of a cached flag.
// Header only: the host, the engine and the app library each write their own steps
// and share nothing but the file, opened for appending at every step.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace korvane::trace {

#ifdef _WIN32

// The process's own creation time against the same clock; Windows keeps both.
inline double msSinceProcessStart()
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1.0;
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return double(ticks(now) - ticks(created)) / 1e4;  // 100 ns units
}

// The variable as UTF-8: the C runtime's getenv answers in the ANSI code page, which
// cannot hold every folder name.
inline std::string traceVariable()
{
    const wchar_t* value = _wgetenv(L"KORVANE_STARTUP_TRACE");
    if (!value || !*value) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, value, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string utf8(size_t(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, value, -1, utf8.data(), n, nullptr, nullptr);
    return utf8;
}

inline void appendLine(const char* where, const char* line, size_t len)
{
    if (std::strcmp(where, "stderr") == 0) {
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, DWORD(len), &written, nullptr);
        return;
    }
    const int n = MultiByteToWideChar(CP_UTF8, 0, where, -1, nullptr, 0);
    if (n <= 1) return;
    std::wstring path(size_t(n - 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, where, -1, path.data(), n);
    // Appends land at the end even with the host, engine and app writing in turn.
    const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, line, DWORD(len), &written, nullptr);
    CloseHandle(file);
}

#else

// Where the process started on the boot-time clock, from /proc (in clock ticks, so to
// within 10 ms); the monotonic clocks do not say.
inline double processStartMs()
{
    static const double start = [] {
        char buf[1024];
        const int fd = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return -1.0;
        const ssize_t n = ::read(fd, buf, sizeof buf - 1);
        ::close(fd);
        if (n <= 0) return -1.0;
        buf[n] = '\0';
        // The command name may hold spaces and parentheses: fields count from the last ')'.
        const char* p = std::strrchr(buf, ')');
        if (!p) return -1.0;
        // Field 22 (starttime) is the 20th after the name.
        for (int field = 0; field < 20 && p; ++field) p = std::strchr(p + 1, ' ');
        if (!p) return -1.0;
        const double ticks = std::strtod(p + 1, nullptr);
        return ticks * 1000.0 / double(::sysconf(_SC_CLK_TCK));
    }();
    return start;
}

inline double msSinceProcessStart()
{
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6 - processStartMs();
}

inline std::string traceVariable()
{
    const char* value = std::getenv("KORVANE_STARTUP_TRACE");
    return value ? std::string(value) : std::string();
}

inline void appendLine(const char* where, const char* line, size_t len)
{
    if (std::strcmp(where, "stderr") == 0) {
        (void)!::write(STDERR_FILENO, line, len);
        return;
    }
    const int fd = ::open(where, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    (void)!::write(fd, line, len);
    ::close(fd);
}

#endif

inline const char* target()
{
    static const std::string where = traceVariable();
    return where.empty() ? nullptr : where.c_str();
}

inline bool enabled()
{
    return target() != nullptr;
}

inline void mark(const char* step)
{
    const char* where = target();
    if (!where) return;
    const double ms = msSinceProcessStart();
    char line[128];
    const int len = std::snprintf(line, sizeof line, "%s %.1f\n", step, ms);
    if (len <= 0) return;
    appendLine(where, line, size_t(len));
}

}  // namespace korvane::trace
