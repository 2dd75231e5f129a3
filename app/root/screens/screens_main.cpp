// Renders every scene of the app to PNG files for review: each location as a role
// that may open it, the shell of each role, the sign-out sheet and the check-in desk
// at work, in Arabic and English; the desk's screens in both themes and at three sizes.
// Usage: korvane-screens OUTPUT_DIR [FILTER [PART/PARTS]]  (run under a display, e.g.
// xvfb-run). FILTER keeps the shots whose file name or location contains it; PART/PARTS
// (e.g. 0/3) keeps every PARTS-th of those from the PART-th on, so that several
// processes can share the work.
#include "app/root/screens/scene_renderer.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

using namespace korvane::root::screens;

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvane-screens OUTPUT_DIR [FILTER]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    int part = 0;
    int parts = 1;
    if (argc > 3) {
        const QStringList p = QString::fromLocal8Bit(argv[3]).split(QLatin1Char('/'));
        bool partOk = false;
        bool partsOk = false;
        if (p.size() == 2) {
            part = p[0].toInt(&partOk);
            parts = p[1].toInt(&partsOk);
        }
        if (!partOk || !partsOk || parts < 1 || part < 0 || part >= parts) {
            std::fprintf(stderr, "korvane-screens: PART/PARTS must read like 0/3\n");
            return 2;
        }
    }
    QDir().mkpath(out);
    // Whole lines at a time, so that the output of processes sharing the work does not mix.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    prepareRendering();

    int failures = 0;
    int unsettled = 0;
    int index = 0;
    for (const Shot& shot : screenShots()) {
        const QString stem = shot.stem();
        if (!filter.isEmpty() && !stem.contains(filter) && !shot.scene.location.contains(filter)) continue;
        if (index++ % parts != part) continue;
        const std::unique_ptr<Rendering> r = renderShot(shot);
        for (const QString& problem : r->problems) {
            std::printf("FAILED %s: %s\n", qPrintable(stem), qPrintable(problem));
        }
        if (!r->unsettled.isEmpty()) {
            ++unsettled;
            std::printf("warning: %s: %s; taken as it was\n", qPrintable(stem), qPrintable(r->unsettled));
        }
        const QString file = QDir(out).filePath(stem + QStringLiteral(".png"));
        const bool ok = !r->image.isNull() && r->image.save(file);
        std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
        failures += !ok || !r->problems.isEmpty();
    }
    if (unsettled > 0) std::printf("warning: %d screens did not settle\n", unsettled);
    return failures == 0 ? 0 : 1;
}
