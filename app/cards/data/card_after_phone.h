#pragma once
// The card step after a phone number was captured at check-in: send the card when the
// PC is online and the member's change has reached the server, else hand the card to
// the share sheet.
#include "app/frame/provider.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace korvane::cards {

// Opens the share sheet with the member's portrait card and the share text; true once it
// has been opened, false when the member is gone. A failed share throws.
using MemberCardShare = std::function<QCoro::Task<bool>(QString memberId)>;
extern const frame::Provider<MemberCardShare> memberCardShareProvider;

// The message to show after the step: the send's confirmation, an empty text when the
// share sheet opened, none when neither happened (the form keeps its own message).
QCoro::Task<std::optional<QString>> sendCardAfterPhoneSaved(frame::ProviderContainer& c, QString memberId,
                                                            std::function<bool()> stillShown);

// The step with its container, as the add-phone form's seam takes it.
std::function<QCoro::Task<std::optional<QString>>(QString, std::function<bool()>)> cardAfterPhoneStep(
    frame::ProviderContainer& c);

}  // namespace korvane::cards
