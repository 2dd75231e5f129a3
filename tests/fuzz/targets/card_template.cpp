// A card template as stored text: read with the built-in fallback, its layers for both
// formats, painted small and at its own (bounded) canvas size.
#include "fuzz/targets/fuzz_support.h"

#include "app/cards/core/card_limits.h"
#include "app/cards/core/card_painter.h"
#include "app/cards/core/card_template.h"

#include <QImage>
#include <QPainter>
#include <cmath>

using namespace korvane;
using namespace korvane::cards;

namespace {

// Turns the low five bits of the selector into card data, so the fuzzer can reach combinations a
// real gym rarely has. For example 21 (16 + 4 + 1) gives the English name and language, a brand
// colour, and the phone switched on with no phone number set. Bits 32 and 64 are left for the
// target below.
CardBindings bindingsFor(uint8_t selector)
{
    CardBindings b;
    b.memberId = QStringLiteral("3f1c9a52-0d4e-4d7a-9a51-6a2b0c7d8e90");
    b.memberName = (selector & 1) ? QStringLiteral("Sara Khalil") : QStringLiteral("سارة خليل");
    b.membershipNumber = QStringLiteral("A-0042");
    b.gymName = QStringLiteral("Iron Oasis");
    if (selector & 2) b.gymPhone = QStringLiteral("+962790000001");
    b.settings.showPhone = (selector & 4) != 0;
    b.settings.accentLogo = (selector & 8) != 0;
    if (selector & 16) b.settings.brandColor = QStringLiteral("#12ab34");
    b.language = (selector & 1) ? QStringLiteral("en") : QStringLiteral("ar");
    return b;
}

void paint(const CardTemplate& t, const CardBindings& b, CardFormat format, const QSize& size, bool withLogo)
{
    std::optional<QImage> logo;
    if (withLogo) {
        logo = QImage(24, 12, QImage::Format_ARGB32_Premultiplied);
        logo->fill(Qt::darkCyan);
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is painted on it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    CardPainter(t, b, format, logo).paintLayers(painter, QSizeF(size));
}

}  // namespace

KORVANE_FUZZ_TARGET(card_template, "CardTemplate", "CardGradient")
{
    // The first byte selects the options and the rest is the template text, so the options can
    // change without touching the text.
    const auto input = fuzz::splitInput(data, size);
    if (!input) return 0;
    const QString text = QString::fromUtf8(input->rest);
    const CardTemplate t = CardTemplate::fromDefinition(text, QStringLiteral("plovest-ticket"));
    (void)t.backgroundGradient();
    (void)t.backgroundImage();
    const CardBindings bindings = bindingsFor(input->selector);
    for (const CardFormat format : {CardFormat::story, CardFormat::square}) {
        for (const CardLayer& layer : t.layersFor(format)) {
            (void)layer.textFor(bindings.language);
            (void)CardGradient::read(layer.object().value(QLatin1String("fill")));
        }
        const QSizeF canvas = t.canvasSize(format);
        // Checked before painting, because the full-size paint below allocates an image of this
        // size. The isfinite tests also turn away NaN and infinity.
        fuzz::require(std::isfinite(canvas.width()) && std::isfinite(canvas.height()) && canvas.width() >= 1
                          && canvas.height() >= 1 && canvas.width() <= CardLimits::maxCanvasSide
                          && canvas.height() <= CardLimits::maxCanvasSide,
                      QStringLiteral("a canvas outside its bounds: %1 x %2").arg(canvas.width()).arg(canvas.height()));
        // Both formats are painted at 108 x 192, so the square one also meets a target of another
        // shape.
        paint(t, bindings, format, QSize(108, 192), (input->selector & 32) != 0);
        // The costly full-size paint runs only when bit 64 is set.
        if (input->selector & 64) paint(t, bindings, format, canvas.toSize(), (input->selector & 32) != 0);
    }
    return 0;
}
