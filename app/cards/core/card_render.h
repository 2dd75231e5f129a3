#pragma once
// Card images from the app's assets, the card as PNG bytes, and sharing it.
#include "app/cards/core/card_painter.h"

#include <QByteArray>
#include <QCoroTask>
#include <QRectF>
#include <QString>
#include <optional>
#include <stdexcept>

namespace korvane::cards {

// "assets/cards/<template id>/<file>", or none when either name is not a plain file
// name (letters, digits, ".", "_", "-"; at most 64; never "..").
std::optional<QString> cardAssetPath(const QString& templateId, const QString& fileName);
// The asset of a built-in "src" name, or none.
std::optional<QString> cardBrandLogoAsset(const QString& src);

// Decodes images from the asset tree under `root` (the app's assets root).
class CardAssetLoader {
public:
    explicit CardAssetLoader(QString root);
    virtual ~CardAssetLoader() = default;
    virtual std::optional<QImage> loadImage(const QString& assetPath) const;
    // The SVG rasterised at twice the scale that fits it into `box`.
    virtual std::optional<QImage> loadSvg(const QString& assetPath, const QSizeF& box) const;

private:
    QString root_;
};

CardImages loadCardImages(const CardAssetLoader& loader, const CardTemplate& cardTemplate);

// The card at its canvas size for the format, as PNG bytes. Throws when encoding fails.
QByteArray renderCardPng(const CardImages& images, const CardBindings& bindings, CardFormat format,
                         const std::optional<QImage>& logo, const CardTemplate& cardTemplate);

// "card-<number>-<format>.png"; the number keeps letters, digits and "-", anything else
// becomes "_", so the name never leaves its folder.
QString cardShareFileName(const QString& membershipNumber, CardFormat format);

struct CardShareFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct CardShareRequest {
    CardTemplate cardTemplate = ticketCardTemplate();
    CardBindings bindings;
    CardFormat format = CardFormat::story;
    bool imageOnly = false;
    bool english = false;
    std::optional<QImage> logo;
    CardImages images;
    QString folder;  // where a shared image is written; the user's private files folder when empty
};

// What became of a card's image.
struct CardShareResult {
    // Where the image is: the user's choice when saving, the private file when sharing;
    // empty when the user cancelled the save.
    QString path;
    // The share facility took it (sharing), or the image is where the user chose (saving).
    bool handedOver = false;
};

// The message that goes with a shared card.
QString cardShareMessage(const QString& gymName, bool english);

// Renders the card (story when the template lacks the format). Sharing writes it to the
// private files folder and hands it, with its message, to the share plug-in; saving
// (imageOnly) asks where with the file selector's save dialog and writes it there.
// Throws CardShareFailed when nothing was produced (rendering or writing failed, or no
// dialog or share facility); a share that did not take the file is not a failure.
QCoro::Task<CardShareResult> shareMemberCard(CardShareRequest request);

}  // namespace korvane::cards
