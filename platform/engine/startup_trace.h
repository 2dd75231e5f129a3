#pragma once
// The start-up trace: with KORVANE_STARTUP_TRACE set to a file path (or "stderr"), each
// step of a start appends "<step> <ms>" to it, the milliseconds of the monotonic clock
// since the process started. Without it a step costs one check of a cached flag.
// Header only: the host, the engine and the app library each write their own steps
// and share nothing but the file, opened for appending at every step.
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace korvane::trace {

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

inline const char* target()
{
    static const char* const where = std::getenv("KORVANE_STARTUP_TRACE");
    return where && *where ? where : nullptr;
}

inline bool enabled()
{
    return target() != nullptr;
}

inline void mark(const char* step)
{
    const char* where = target();
    if (!where) return;
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const double ms = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6 - processStartMs();
    char line[128];
    const int len = std::snprintf(line, sizeof line, "%s %.1f\n", step, ms);
    if (len <= 0) return;
    if (std::strcmp(where, "stderr") == 0) {
        (void)!::write(STDERR_FILENO, line, size_t(len));
        return;
    }
    const int fd = ::open(where, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    (void)!::write(fd, line, size_t(len));
    ::close(fd);
}

}  // namespace korvane::trace
