/*
 * Reads test settings from the environment and appends formatted lines to a log file. LogLine
 * looks up the path and opens and closes the file on each call, so no state is kept between calls.
 */
#pragma once
// The call log the Windows tests read: one line per call, appended to the file
// named by KORVANE_TEST_LOG (nothing is written without it).
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace korvane::wintest {

inline std::string EnvironmentText(const wchar_t* name)
{
    wchar_t buffer[1024];
    const DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
    // Unset, empty and too long values all give an empty string. At most 1023 UTF-16 units remain,
    // which need no more than 3069 bytes in UTF-8.
    if (length == 0 || length >= 1024) {
        return {};
    }
    char utf8[4096];
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), utf8, sizeof(utf8), nullptr, nullptr);
    return std::string(utf8, static_cast<size_t>(bytes));
}

inline void LogLine(const char* format, ...)
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"KORVANE_TEST_LOG", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return;
    }
    char line[2048];
    va_list args;
    va_start(args, format);
    int size = vsnprintf(line, sizeof(line) - 1, format, args);
    va_end(args);
    if (size < 0) {
        return;
    }
    // vsnprintf returns the length it wanted, not what it wrote: 5000 is cut to 2046, and the
    // newline then replaces the terminator.
    if (size > static_cast<int>(sizeof(line)) - 2) {
        size = static_cast<int>(sizeof(line)) - 2;
    }
    line[size++] = '\n';
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(file);
}

}  // namespace korvane::wintest
