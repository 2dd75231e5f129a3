#pragma once
// Picking the gym logo: the host's file-open dialog under a title in the desk's language.
// The picked file is uploaded as it is, so its size is the one checked.
#include "app/frame/provider.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace korvane::cards {

class CardImagePicker {
public:
    virtual ~CardImagePicker() = default;
    // The chosen file, or none when the user chose nothing. Throws when no chooser exists.
    virtual QCoro::Task<std::optional<QString>> pickImage(bool english);
};

extern const frame::Provider<CardImagePicker> cardImagePickerProvider;

}  // namespace korvane::cards
