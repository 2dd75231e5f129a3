#pragma once
// Texts of member cards.
#include "app/frame/app_localizations.h"

namespace korvane::cards::texts {

using frame::AppText;

// Goes with a shared card: start + gym name + end.
inline constexpr AppText shareMessageStart{"بطاقة عضويتك في ", "Your membership card at "};
inline constexpr AppText shareMessageEnd{". اعرض رمز QR عند الاستقبال.", ". Show the QR code at reception."};

// The dialog that asks where to save a card's image.
inline constexpr AppText saveTitle{"حفظ صورة البطاقة", "Save the card image"};
inline constexpr AppText saveAccept{"حفظ", "Save"};
inline constexpr AppText saveCancel{"إلغاء", "Cancel"};
inline constexpr AppText saveFileName{"اسم الملف:", "File name:"};
inline constexpr AppText saveFileType{"النوع:", "Save as type:"};
inline constexpr AppText saveLookIn{"المجلد:", "Folder:"};
inline constexpr AppText pngImages{"صورة PNG (*.png)", "PNG image (*.png)"};

}  // namespace korvane::cards::texts
