#pragma once
// Calendar dates and times of day that do not exist, beside their real neighbours: every
// reader of instants must refuse the first and keep the second.
namespace korvane::test {

struct DateTimeCase {
    const char* date;
    const char* time;
    bool real;
};

inline constexpr DateTimeCase kDateTimeCases[] = {
    {"2024-02-31", "00:00:00", false}, {"2023-02-29", "00:00:00", false}, {"2024-02-29", "00:00:00", true},
    {"2024-04-31", "00:00:00", false}, {"2024-04-30", "00:00:00", true},  {"2024-13-01", "00:00:00", false},
    {"2024-00-10", "00:00:00", false}, {"2024-03-00", "00:00:00", false}, {"2024-03-05", "24:00:00", false},
    {"2024-03-05", "23:60:00", false}, {"2024-03-05", "23:59:59", true},
};

}  // namespace korvane::test
