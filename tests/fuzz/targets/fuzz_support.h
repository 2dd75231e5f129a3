#pragma once
// What every fuzz target shares: the entry point (libFuzzer's, or a registered function
// when the same source is replayed by a plain test), the input as JSON or text, and the
// properties' checks. A broken property aborts, which both libFuzzer and the test report.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

namespace korvane::fuzz {

using Entry = int (*)(const uint8_t* data, size_t size);

struct Target {
    QString name;
    Entry run = nullptr;
    // The types whose JSON readers this target drives.
    QStringList readers;
};

// The targets of this program (the replay test links them all).
QList<Target>& registeredTargets();

struct Registration {
    Registration(const char* name, Entry run, std::initializer_list<const char*> readers);
};

// Stops the run with the message; libFuzzer keeps the input as a crash.
[[noreturn]] void broken(const QString& what);

inline void require(bool holds, const QString& what)
{
    if (!holds) broken(what);
}

// The reader chosen by the input's first byte and the rest of the input.
struct Input {
    uint8_t selector = 0;
    QByteArray rest;
};
std::optional<Input> splitInput(const uint8_t* data, size_t size);

// The rest of the input as a JSON object; none for anything else.
std::optional<QJsonObject> objectOf(const QByteArray& bytes);

// Runs a reader: it may fail only with the format error. Any other exception (an
// ApiException above all) is a broken property. Returns whether it gave a value.
bool readsOrFormatError(const char* reader, const std::function<void()>& read);

// The app's event loop for targets that await the database; made once.
void ensureApplication();

}  // namespace korvane::fuzz

namespace korvane::db {
class AppDatabase;
}

namespace korvane::fuzz {

// One database file per process, made with the app's schema on first use; each input
// clears what it wrote.
db::AppDatabase& scratchDatabase();

}  // namespace korvane::fuzz

// A target's entry point, named by the target and listing the readers it drives.
#ifdef KORVANE_FUZZ_REPLAY
#define KORVANE_FUZZ_TARGET(name, ...)                                                                   \
    static int korvaneFuzz_##name(const uint8_t* data, size_t size);                                     \
    static const ::korvane::fuzz::Registration korvaneFuzzRegistration_##name(#name, korvaneFuzz_##name, \
                                                                              {__VA_ARGS__});            \
    static int korvaneFuzz_##name(const uint8_t* data, size_t size)
#else
#define KORVANE_FUZZ_TARGET(name, ...)                 \
    extern "C" int LLVMFuzzerInitialize(int*, char***) \
    {                                                  \
        ::korvane::fuzz::ensureApplication();          \
        return 0;                                      \
    }                                                  \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
#endif
