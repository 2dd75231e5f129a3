// korvane on Linux: runs the app from the "data" folder beside the program in one
// window, shown maximised at its first frame, until the window is closed.
#include "host/posix/host_window.h"
#include "platform/engine/startup_trace.h"

#include <QString>

int main(int argc, char** argv)
{
    korvane::trace::mark("host_main");
    auto project = korvane::host::EngineProject::onFolder("data");
    for (int i = 1; i < argc; ++i) {
        project.entrypointArguments.emplace_back(argv[i]);
    }

    auto window = std::make_unique<korvane::host::EngineWindow>(project);
    if (!window->openWindow(QStringLiteral("korvane"), {10, 10}, {1280, 800})) {
        return 1;
    }
    window->setQuitWhenClosed(true);
    KorvaneEngineRunLoop(nullptr);
    window.reset();
    return 0;
}
