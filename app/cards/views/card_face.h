#pragma once
// One card as a view draws it, handed to QML as a value: the template, the member's
// values, and the images it uses (the gym logo and the template's images; none while
// they load).
#include <QMetaType>

#ifndef Q_MOC_RUN
#include "app/cards/core/card_painter.h"
#endif

namespace korvane::cards {

struct CardFace {
    CardTemplate cardTemplate = ticketCardTemplate();
    CardBindings bindings{};
    std::optional<QImage> logo{};
    CardImages images{};
};

}  // namespace korvane::cards

Q_DECLARE_METATYPE(korvane::cards::CardFace)
