#pragma once
// Qt's regular expressions on Windows run in PCRE2's interpreter, set before the first
// pattern of the process is matched. Compiled to machine code, each thread that matched
// one kept a stack in Qt's per-thread storage, and freeing it crashed the database's
// worker thread at its end or hung the process at exit. The matches are the same; the
// patterns the program matches are short.
#include <QByteArray>
#include <QtGlobal>

namespace korvane::engine {

inline void useRegexInterpreter()
{
#ifdef _WIN32
    qputenv("QT_ENABLE_REGEXP_JIT", "0");
#endif
}

}  // namespace korvane::engine
