// The program's start pieces that need no window: text conversion and the
// console decision.
#include "host/windows/host_main.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using korvane::host::AttachDebugConsole;
using korvane::host::ChooseConsole;
using korvane::host::ConsoleApi;
using korvane::host::WideToUtf8;

namespace {

// With `none` set, the test passes a null pointer and leaves `input` unused. Null and an empty
// string are therefore separate cases, although both expect an empty result.
struct Utf8Case {
    const char* name;
    std::wstring input;
    bool none;
    std::string expected;
};

class WideToUtf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(WideToUtf8Test, Converts)
{
    const Utf8Case& c = GetParam();
    EXPECT_EQ(WideToUtf8(c.none ? nullptr : c.input.c_str()), c.expected);
}

// A surrogate without its partner empties the whole result: the valid `a` and `b` around it are
// lost too. That input is joined from pieces because a hex escape takes in every hex digit after
// it, so `b` written directly after D800 would become part of the number. The last case cuts 40000
// units to 32767, which is also 32767 bytes as `x` takes one byte.
INSTANTIATE_TEST_SUITE_P(
    Texts, WideToUtf8Test,
    ::testing::Values(Utf8Case{"None", L"", true, ""}, Utf8Case{"Empty", L"", false, ""},
                      Utf8Case{"Ascii", L"korvane --dev", false, "korvane --dev"},
                      // "نادي" (club): four Arabic letters, two bytes each.
                      Utf8Case{"Arabic", L"\x0646\x0627\x062F\x064A", false, "\xD9\x86\xD8\xA7\xD8\xAF\xD9\x8A"},
                      Utf8Case{"UnpairedSurrogate", std::wstring(L"a") + wchar_t(0xD800) + L"b", false, ""},
                      Utf8Case{"CutAt32767Units", std::wstring(40000, L'x'), false, std::string(32767, 'x')}),
    [](const auto& info) { return std::string(info.param.name); });

// The console calls as they happen, answered from the case.
struct ConsoleWorld {
    // The test fills these fields by position, so their order has to stay attachWorks, debugger,
    // allocWorks, reopenWorks, calls.
    bool attachWorks = false;
    bool debugger = false;
    bool allocWorks = true;
    bool reopenWorks = true;
    std::vector<std::string> calls;
};
// The lambdas in FakeConsole capture nothing and find their answers and call list here. It has to
// point to a live ConsoleWorld whenever one of them runs.
ConsoleWorld* g_world = nullptr;

ConsoleApi FakeConsole()
{
    ConsoleApi api;
    api.attachConsole = [](DWORD process) -> BOOL {
        g_world->calls.push_back(process == ATTACH_PARENT_PROCESS ? "attach parent" : "attach other");
        return g_world->attachWorks;
    };
    api.isDebuggerPresent = []() -> BOOL {
        g_world->calls.push_back("debugger?");
        return g_world->debugger;
    };
    api.allocConsole = []() -> BOOL {
        g_world->calls.push_back("alloc");
        return g_world->allocWorks;
    };
    api.reopen = [](const char* path, const char* mode, FILE* stream) {
        g_world->calls.push_back(std::string("reopen ") + path + " " + mode + " "
                                 + (stream == stdout   ? "stdout"
                                    : stream == stderr ? "stderr"
                                                       : "?"));
        // The answer decides what comes next: after false, the expected calls show standard output
        // duplicated onto the descriptor of the stream that failed.
        return g_world->reopenWorks;
    };
    api.duplicateStdout = [](int target) { g_world->calls.push_back("dup stdout to " + std::to_string(target)); };
    api.resyncEngineStreams = [] { g_world->calls.push_back("resync engine"); };
    return api;
}

struct ConsoleCase {
    const char* name;
    bool attachWorks;
    bool debugger;
    bool allocWorks;
    bool reopenWorks;
    std::vector<std::string> expected;
};

class ConsoleDecisionTest : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleDecisionTest, FollowsParentConsoleAndDebugger)
{
    const ConsoleCase& c = GetParam();
    ConsoleWorld world{c.attachWorks, c.debugger, c.allocWorks, c.reopenWorks, {}};
    g_world = &world;
    ChooseConsole(FakeConsole());
    // `world` is a local of this test, so the pointer is cleared before it could dangle.
    g_world = nullptr;
    EXPECT_EQ(world.calls, c.expected);
}

// Each list is the complete sequence, so an extra call fails as much as a missing one. A parent
// console ends the decision after one call, and without a debugger nothing is allocated. If both
// reopens fail, descriptor 1 is handled before stderr is tried, then descriptor 2, and the engine
// is still resynchronised at the end.
INSTANTIATE_TEST_SUITE_P(
    Starts, ConsoleDecisionTest,
    ::testing::Values(
        ConsoleCase{"FromCommandPrompt", true, true, true, true, {"attach parent"}},
        ConsoleCase{"FromDesktop", false, false, true, true, {"attach parent", "debugger?"}},
        ConsoleCase{"UnderDebugger",
                    false,
                    true,
                    true,
                    true,
                    {"attach parent", "debugger?", "alloc", "reopen CONOUT$ w stdout", "reopen CONOUT$ w stderr",
                     "resync engine"}},
        ConsoleCase{"UnderDebuggerWithoutConsole", false, true, false, true, {"attach parent", "debugger?", "alloc"}},
        ConsoleCase{"UnderDebuggerReopenFails",
                    false,
                    true,
                    true,
                    false,
                    {"attach parent", "debugger?", "alloc", "reopen CONOUT$ w stdout", "dup stdout to 1",
                     "reopen CONOUT$ w stderr", "dup stdout to 2", "resync engine"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
