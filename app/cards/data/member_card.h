#pragma once
// One member's card as the screens use it: the member row, the values the card shows
// and the gym's template; watched so that a send, a pull, a new phone, a gym or
// template change show at once. Also the gym's logo image for cards, and the share of a
// loaded card.
#include "app/frame/provider.h"

#include <QImage>
#include <QString>

#include <optional>

#ifndef Q_MOC_RUN
#include "app/cards/core/card_render.h"
#include "app/database/app_database.h"
#endif

namespace korvane::cards {

struct MemberCardData {
    db::MemberRow member;
    CardBindings bindings;
    CardTemplate cardTemplate = ticketCardTemplate();
};

// The card settings of a gyms row's settings text; the defaults when it cannot be read.
server::CardSettings cardSettingsOfText(const std::optional<QString>& settings);

// The live member's card, or none when there is no such member (or it was deleted).
QCoro::Task<std::optional<MemberCardData>> loadMemberCard(db::AppDatabase& database, QString memberId);

// Loading until the first card, then the card after every committed write to members,
// gyms or card_templates (one load at a time, in order).
class MemberCardWatch : public frame::AsyncState<std::optional<MemberCardData>> {
public:
    MemberCardWatch(db::AppDatabase& database, QString memberId);
};
extern const frame::ProviderFamily<MemberCardWatch, QString> memberCardProvider;

// The signed-in gym's logo for cards; none without a session, a logo, or while loading.
// Loaded again when the session's logo address changes, and on reload().
class GymLogoImage : public frame::Notifier {
public:
    explicit GymLogoImage(frame::ProviderContainer& c);
    const std::optional<QImage>& image() const { return image_; }
    void reload();

private:
    std::optional<QString> currentUrl() const;
    void follow();

    frame::ProviderContainer& c_;
    std::optional<QString> url_;
    std::optional<QImage> image_;
    int generation_ = 0;
};
extern const frame::Provider<GymLogoImage> gymLogoImageProvider;

// What the share of a loaded card hands over: the gym logo as it is now (not waited
// for), the template's images, and the desk's language.
CardShareRequest memberCardShareRequest(frame::ProviderContainer& c, const MemberCardData& card, CardFormat format,
                                        bool imageOnly);

}  // namespace korvane::cards
