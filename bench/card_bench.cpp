// Member cards: the shared PNG of both built-in templates (story) and of the classic
// square, and painting a card on screen at 260 px wide and as the 48 px tile.
//
//   card_bench [--benchmark_filter=...]
// Prints every figure and its ratio to the target: a full PNG within 300 ms, the 260 px
// paint within one 16 ms frame, the tile within 2 ms.
#include "app/cards/core/card_render.h"
#include "app/frame/views/theme.h"

#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>
#include <map>
#include <string>

using namespace korvane::cards;

namespace {

// The same fixed values go to the PNG and the paint benchmarks, so their figures differ by
// template, format and size, not by member.
CardBindings member()
{
    CardBindings b;
    b.memberId = QStringLiteral("7c0e4a52-3f1b-4d2e-9a8c-5b6d7e8f9a01");
    b.memberName = QStringLiteral("زياد الحمصي");
    b.membershipNumber = QStringLiteral("1061");
    b.gymName = QStringLiteral("نادي الصقر");
    b.gymPhone = QStringLiteral("0933 123 456");
    b.settings.showPhone = true;
    return b;
}

// Loads a template's images on the first call and keeps them under its key. The returned reference
// stays valid when another template is added, because std::map does not move its elements.
// KORVANE_SOURCE_DIR must be set before the first call, which main does.
const CardImages& imagesOf(const CardTemplate& t)
{
    static std::map<QString, CardImages> cache;
    auto it = cache.find(t.key());
    if (it == cache.end()) {
        it = cache.emplace(t.key(), loadCardImages(CardAssetLoader(qEnvironmentVariable("KORVANE_SOURCE_DIR")), t))
                 .first;
    }
    return it->second;
}

// Bindings and images are fetched before the loop, so loading them is not counted; an iteration
// times one renderCardPng call.
void png(benchmark::State& state, const CardTemplate& t, CardFormat format)
{
    const CardBindings b = member();
    const CardImages& images = imagesOf(t);
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderCardPng(images, b, format, std::nullopt, t));
    }
}

void PngTicketStory(benchmark::State& state)
{
    png(state, ticketCardTemplate(), CardFormat::story);
}
void PngClassicStory(benchmark::State& state)
{
    png(state, classicCardTemplate(), CardFormat::story);
}
void PngClassicSquare(benchmark::State& state)
{
    png(state, classicCardTemplate(), CardFormat::square);
}

// One paint as a view does it: a fresh painter into an image of the view's size.
void paintAt(benchmark::State& state, double width)
{
    const CardTemplate& t = ticketCardTemplate();
    const CardBindings b = member();
    const CardImages& images = imagesOf(t);
    const QSizeF canvas = t.canvasSize(CardFormat::story);
    // The height follows the canvas's proportions and the cast drops the fraction: a 9:16 canvas
    // at width 260 would give 462.2, so 462 rows.
    const QSize size(static_cast<int>(width), static_cast<int>(width * canvas.height() / canvas.width()));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Cleared on each pass, or translucent parts would blend over the previous card. The
        // clearing is part of the measured time.
        image.fill(Qt::transparent);
        QPainter p(&image);
        CardPainter(t, b, CardFormat::story, std::nullopt, images).paintLayers(p, QSizeF(size));
    }
}

void Paint260(benchmark::State& state)
{
    paintAt(state, 260);
}
void PaintTile48(benchmark::State& state)
{
    paintAt(state, 48);
}

// The function names registered here are the keys that main looks up in its rows; a rename has to
// be made in both places.
BENCHMARK(PngTicketStory)->Unit(benchmark::kMillisecond);
BENCHMARK(PngClassicStory)->Unit(benchmark::kMillisecond);
BENCHMARK(PngClassicSquare)->Unit(benchmark::kMillisecond);
BENCHMARK(Paint260)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintTile48)->Unit(benchmark::kMillisecond);

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // Failed runs and aggregates such as mean or median are left out. With repetitions,
            // the last one overwrites the earlier figures.
            if (!r.error_occurred && r.run_type == Run::RT_Iteration) {
                // Brings the time to milliseconds whatever unit the benchmark reports in: 2500
                // microseconds * 1e-3 = 2.5 ms; the last branch is for seconds.
                const double factor = r.time_unit == benchmark::kMillisecond   ? 1.0
                                      : r.time_unit == benchmark::kMicrosecond ? 1e-3
                                      : r.time_unit == benchmark::kNanosecond  ? 1e-6
                                                                               : 1e3;
                millis[r.run_name.function_name] = r.GetAdjustedRealTime() * factor;
            }
        }
    }
    std::map<std::string, double> millis;
};

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when QGuiApplication is constructed, so this comes first. A
    // value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("KORVANE_SOURCE_DIR")) {
        qputenv("KORVANE_SOURCE_DIR", KORVANE_BENCH_SOURCE_TREE);
    }
    QGuiApplication app(argc, argv);
    if (!korvane::frame::loadAppFonts(qEnvironmentVariable("KORVANE_SOURCE_DIR"))) {
        std::fprintf(stderr, "card_bench: the app's fonts are missing (scripts/fonts); figures use system fonts\n");
    }
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nmember cards (time per operation, ratio = time / target; <= 1 meets it)\n");
    const struct {
        const char* name;
        const char* label;
        double target;
    } rows[] = {
        {"PngTicketStory", "PNG, ticket story     ", 300},   {"PngClassicStory", "PNG, classic story    ", 300},
        {"PngClassicSquare", "PNG, classic square   ", 300}, {"Paint260", "paint at 260 px       ", 16},
        {"PaintTile48", "paint the 48 px tile  ", 2},
    };
    for (const auto& row : rows) {
        const auto it = reporter.millis.find(row.name);
        // A benchmark excluded by the filter has no entry and gets no line.
        if (it == reporter.millis.end()) continue;
        // For Paint260, 12 ms / 16 = 0.75 prints ok and 20 ms / 16 = 1.25 prints MISSED. The
        // verdict is only printed; the exit code stays 0.
        const double ratio = it->second / row.target;
        std::printf("  %s %8.3f ms  (target < %g ms)  ratio %5.2f  %s\n", row.label, it->second, row.target, ratio,
                    ratio <= 1.0 ? "ok" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
