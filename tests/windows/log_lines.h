#pragma once
// Reading the test engine's call log back in the tests.
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace korvane::wintest {

inline std::vector<std::string> ReadLogLines(const std::wstring& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path.c_str());
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The lines that start with one of `prefixes`, in order.
inline std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                                  std::initializer_list<const char*> prefixes)
{
    std::vector<std::string> picked;
    for (const auto& line : lines) {
        for (const char* prefix : prefixes) {
            if (line.rfind(prefix, 0) == 0) {
                picked.push_back(line);
                break;
            }
        }
    }
    return picked;
}

}  // namespace korvane::wintest
