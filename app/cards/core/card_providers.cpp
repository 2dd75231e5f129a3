/*
 * Builds the card objects a provider container hands out: an asset loader rooted at the theme's
 * assets folder, the decoded images of each template, and a sharer wrapping the share function so
 * that callers reach it through the container.
 */
#include "app/cards/core/card_providers.h"

#include "app/frame/views/theme.h"

namespace korvane::cards {

const frame::Provider<CardAssetLoader> cardAssetLoaderProvider{
    QStringLiteral("cardAssetLoaderProvider"), [](frame::ProviderContainer&) {
        return std::make_unique<CardAssetLoader>(frame::Theme::instance()->assetsRoot());
    }};

// Loaded once per template when first read; a failed image is missing, never retried.
const frame::ProviderFamily<CardImagesHolder, CardTemplate> cardImagesProvider{
    QStringLiteral("cardImagesProvider"), [](frame::ProviderContainer& c, const CardTemplate& t) {
        // Takes the loader from the container instead of building one, so its assets root is set
        // in a single place.
        return std::make_unique<CardImagesHolder>(CardImagesHolder{loadCardImages(c.read(cardAssetLoaderProvider), t)});
    }};

const frame::Provider<CardSharer> shareMemberCardProvider{
    QStringLiteral("shareMemberCardProvider"),
    [](frame::ProviderContainer&) { return std::make_unique<CardSharer>(CardSharer{&shareMemberCard}); }};

}  // namespace korvane::cards
