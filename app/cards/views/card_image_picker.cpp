/*
 * Asks the platform's file selector service for one image file and returns its path, leaving size
 * checks and the upload to the caller.
 */
#include "app/cards/views/card_image_picker.h"

#include "app/cards/views/card_settings_texts.h"
#include "platform/plugins/api/file_selector.h"
#include "platform/plugins/api/services.h"

#include <stdexcept>

namespace korvane::cards {

QCoro::Task<std::optional<QString>> CardImagePicker::pickImage(bool english)
{
    auto* selector = platform::service<platform::FileSelector>(QString::fromLatin1(platform::kFileSelectorService));
    // Thrown inside a coroutine, so it reaches the caller at its co_await; CardSettingsPage turns
    // it into a message.
    if (!selector) throw std::runtime_error("no file selector on this computer");
    const QString title = settingstexts::chooseLogo.pick(english);
    const QStringList filters{QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)")};
    const std::optional<QString> picked = co_await selector->openFile(title, filters);
    // An empty path counts as a cancelled dialog, which leaves callers one case to test.
    if (!picked || picked->isEmpty()) co_return std::nullopt;
    co_return picked;
}

const frame::Provider<CardImagePicker> cardImagePickerProvider{
    QStringLiteral("cardImagePickerProvider"),
    [](frame::ProviderContainer&) { return std::make_unique<CardImagePicker>(); }};

}  // namespace korvane::cards
