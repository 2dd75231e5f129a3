/*
 * Turns a member card into a PNG and delivers it. A template's background and built-in logos are
 * first decoded into a CardImages, which the caller passes back in with the share request. Sharing
 * then paints the card at its canvas size, encodes it in memory, and either saves it where the
 * user chooses or writes it to a folder and passes that path to the platform's share service.
 * Missing artwork is left out of the images, while a failure to render, write or find a service
 * throws CardShareFailed.
 */
#include "app/cards/core/card_render.h"

#include "app/cards/core/card_texts.h"
#include "app/database/known_folders.h"
#include "app/frame/saved_files.h"
#include "platform/plugins/api/file_selector.h"
#include "platform/plugins/api/services.h"
#include "platform/plugins/api/share.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <cmath>

namespace korvane::cards {

namespace {

bool isPlainAssetName(const QString& name)
{
    // With no slash among the allowed characters a name stays a single path segment of 1 to 64
    // characters; the separate ".." test is needed because dots are allowed, and it also refuses a
    // name like "a..b".
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._-]{1,64}")));
    return plain.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

}  // namespace

std::optional<QString> cardAssetPath(const QString& templateId, const QString& fileName)
{
    if (!isPlainAssetName(templateId) || !isPlainAssetName(fileName)) {
        return std::nullopt;
    }
    return QStringLiteral("assets/cards/") + templateId + QLatin1Char('/') + fileName;
}

// Maps by exact match only, so a template can't reach another asset through "src": an unlisted
// name gives none and loadCardImages skips that layer.
std::optional<QString> cardBrandLogoAsset(const QString& src)
{
    if (src == QLatin1String("logos/korvane-mark.svg")) {
        return QStringLiteral("assets/branding/korvane-mark.svg");
    }
    if (src == QLatin1String("logos/korvane-logo-on-dark.svg")) {
        return QStringLiteral("assets/branding/korvane-logo-on-dark.svg");
    }
    return std::nullopt;
}

CardAssetLoader::CardAssetLoader(QString root) : root_(std::move(root)) {}

std::optional<QImage> CardAssetLoader::loadImage(const QString& assetPath) const
{
    QImageReader reader(QDir(root_).filePath(assetPath));
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

std::optional<QImage> CardAssetLoader::loadSvg(const QString& assetPath, const QSizeF& box) const
{
    QSvgRenderer svg(QDir(root_).filePath(assetPath));
    if (!svg.isValid()) {
        return std::nullopt;
    }
    const QSizeF natural = svg.defaultSize();
    // Both sizes must be non-empty before the scale is worked out, since it divides by the natural
    // width and height.
    if (natural.isEmpty() || box.isEmpty()) {
        return std::nullopt;
    }
    // Fits the drawing inside the box with its proportions kept, then doubles it: 100 x 50 in a
    // box of 200 x 60 gives min(2, 1.2) * 2 = 2.4, so 240 x 120 pixels.
    const double s = std::min(box.width() / natural.width(), box.height() / natural.height()) * 2;
    const QSize pixels(static_cast<int>(std::lround(natural.width() * s)),
                       static_cast<int>(std::lround(natural.height() * s)));
    // A very thin drawing can round to nothing: 1000 x 1 in a box of 100 x 100 has scale 0.2 and a
    // height of 0.
    if (pixels.isEmpty()) {
        return std::nullopt;
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setLayoutDirection(Qt::LeftToRight);
    p.setRenderHint(QPainter::Antialiasing, true);
    svg.render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
    // Painting has to end here because the return value is made from the image before p is
    // destroyed.
    p.end();
    return image;
}

CardImages loadCardImages(const CardAssetLoader& loader, const CardTemplate& cardTemplate)
{
    CardImages out;
    const std::optional<QString> image = cardTemplate.backgroundImage();
    if (!cardTemplate.id().isEmpty() && image) {
        if (const std::optional<QString> path = cardAssetPath(cardTemplate.id(), *image)) {
            out.background = loader.loadImage(*path);
        }
    }
    for (CardFormat format : cardTemplate.formats()) {
        for (const CardLayer& layer : cardTemplate.layersFor(format)) {
            if (layer.type() != QLatin1String("image")) {
                continue;
            }
            const std::optional<QString> src = layer.optionalText(QStringLiteral("src"));
            // The first layer that loads a "src" decides its pixels for later layers and formats
            // too; a "src" that failed isn't stored, so a later layer naming it tries again.
            if (!src || out.images.contains(*src)) {
                continue;
            }
            const std::optional<QString> asset = cardBrandLogoAsset(*src);
            if (!asset) {
                continue;
            }
            // An SVG is rasterised for this layer's box, and a missing "w" or "h" counts as 0, for
            // which loadSvg gives none. Other files keep their own pixel size.
            const std::optional<QImage> loaded =
                asset->endsWith(QLatin1String(".svg")) ? loader.loadSvg(
                    *asset, QSizeF(layer.number(QStringLiteral("w"), 0), layer.number(QStringLiteral("h"), 0)))
                                                       : loader.loadImage(*asset);
            if (loaded) {
                out.images.insert(*src, *loaded);
            }
        }
    }
    return out;
}

QByteArray renderCardPng(const CardImages& images, const CardBindings& bindings, CardFormat format,
                         const std::optional<QImage>& logo, const CardTemplate& cardTemplate)
{
    const QSizeF canvas = cardTemplate.canvasSize(format);
    QImage image(QSize(static_cast<int>(std::lround(canvas.width())), static_cast<int>(std::lround(canvas.height()))),
                 QImage::Format_ARGB32_Premultiplied);
    // QImage is null when a side rounds to 0 or less, or when its memory can't be allocated.
    if (image.isNull()) {
        throw CardShareFailed("card image could not be made");
    }
    image.fill(Qt::transparent);
    {
        // The inner block destroys the painter, finishing the drawing before the writer reads the
        // image.
        QPainter p(&image);
        CardPainter(cardTemplate, bindings, format, logo, images).paintLayers(p, canvas);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        throw CardShareFailed("card image could not be encoded");
    }
    return png;
}

QString cardShareFileName(const QString& membershipNumber, CardFormat format)
{
    // File names have a length limit; a number past it would make sharing fail.
    QString number = membershipNumber.left(100);
    for (QChar& c : number) {
        const char16_t u = c.unicode();
        // Works on single UTF-16 units and keeps only ASCII letters, digits and "-", so "A/12 b"
        // becomes "A_12_b" and a character outside the BMP becomes two underscores.
        const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-';
        if (!plain) {
            c = QLatin1Char('_');
        }
    }
    return QStringLiteral("card-") + number + QLatin1Char('-') + cardFormatName(format) + QStringLiteral(".png");
}

QString cardShareMessage(const QString& gymName, bool english)
{
    return texts::shareMessageStart.pick(english) + gymName + texts::shareMessageEnd.pick(english);
}

// Takes the request by value so that it lives in the coroutine's frame: the gym name and other
// fields are still read after the caller's expression has ended.
QCoro::Task<CardShareResult> shareMemberCard(CardShareRequest request)
{
    // A format the template doesn't offer falls back to story, and the file name below uses the
    // format really drawn.
    const CardFormat format = request.cardTemplate.offers(request.format) ? request.format : CardFormat::story;
    const QByteArray png = renderCardPng(request.images, request.bindings, format, request.logo, request.cardTemplate);
    const QString fileName = cardShareFileName(request.bindings.membershipNumber, format);
    const bool en = request.english;
    if (request.imageOnly) {
        auto* selector = platform::service<platform::FileSelector>(QString::fromLatin1(platform::kFileSelectorService));
        if (!selector) {
            throw CardShareFailed("no save dialog");
        }
        const platform::SaveFileRequest ask{.title = texts::saveTitle.pick(en),
                                            .nameFilters = {texts::pngImages.pick(en)},
                                            .fileName = fileName,
                                            .defaultSuffix = QStringLiteral("png"),
                                            .acceptLabel = texts::saveAccept.pick(en),
                                            .cancelLabel = texts::saveCancel.pick(en),
                                            .fileNameLabel = texts::saveFileName.pick(en),
                                            .fileTypeLabel = texts::saveFileType.pick(en),
                                            .lookInLabel = texts::saveLookIn.pick(en),
                                            .rightToLeft = !en};
        const std::optional<QString> chosen = co_await selector->saveFile(ask);
        // Closing the dialog without a choice is a normal end, not an error: nothing is written
        // and the default result is returned.
        if (!chosen || chosen->isEmpty()) {
            co_return CardShareResult{};
        }
        if (!frame::writeFileReplacing(*chosen, png)) {
            throw CardShareFailed("card image could not be saved there");
        }
        co_return CardShareResult{.path = *chosen, .handedOver = true};
    }
    const QString folder = request.folder.isEmpty() ? privateFilesFolder() : request.folder;
    // The name depends only on the membership number and the format, so sharing the same card
    // again aims at the same path. No usable path and a failed write end in the same exception.
    const std::optional<QString> path = frame::fileDirectlyIn(folder, fileName);
    if (!path || !frame::writeFileReplacing(*path, png)) {
        throw CardShareFailed("card image could not be written");
    }
    auto* share = platform::service<platform::Share>(QString::fromLatin1(platform::kShareService));
    if (!share) {
        throw CardShareFailed("no share facility");
    }
    // The share service gets a path, not the bytes, so the file must be written first. It isn't
    // removed here afterwards, and its path is returned even when handedOver is false.
    const bool shared =
        co_await share->shareFile(*path, QStringLiteral("image/png"), cardShareMessage(request.bindings.gymName, en));
    co_return CardShareResult{.path = *path, .handedOver = shared};
}

}  // namespace korvane::cards
