#pragma once
// The card objects the app keeps: the asset loader, each template's decoded images and
// the share function (replaceable in one container, for tests and previews).
#include "app/cards/core/card_render.h"
#include "app/frame/provider.h"

#include <functional>
#include <memory>

namespace korvane::cards {

// The decoded images of one template; equal templates share one.
struct CardImagesHolder {
    CardImages images;
};

using ShareMemberCard = std::function<QCoro::Task<CardShareResult>(CardShareRequest)>;
struct CardSharer {
    ShareMemberCard share;
};

// The loader over the app's assets root (the theme's).
extern const frame::Provider<CardAssetLoader> cardAssetLoaderProvider;
extern const frame::ProviderFamily<CardImagesHolder, CardTemplate> cardImagesProvider;
extern const frame::Provider<CardSharer> shareMemberCardProvider;

}  // namespace korvane::cards
