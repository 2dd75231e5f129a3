#include "app/root/service_bindings.h"

#include "app/cards/data/card_after_phone.h"
#include "app/frame/frame_providers.h"
#include "app/members/photos/photo_uploader.h"
#include "app/members/views/add_phone_sheet.h"
#include "app/members/views/member_detail.h"
#include "app/server/server_providers.h"
#include "app/server/session/session_providers.h"
#include "app/settings/core/update_providers.h"
#include "app/sync/engine/sync_bindings.h"
#include "app/sync/notifications/notifications.h"
#include "app/sync/notifications/push_messages.h"
#include "platform/plugins/api/connectivity.h"
#include "platform/plugins/api/services.h"

namespace korvane::root {

using namespace frame;

std::vector<ProviderOverride> appServiceBindings()
{
    std::vector<ProviderOverride> bindings;
    for (auto& b : sync::pushBindings()) {
        bindings.push_back(std::move(b));
    }
    for (auto& b : session::sessionBindings()) {
        bindings.push_back(std::move(b));
    }
    if (auto* connectivity =
            platform::service<platform::Connectivity>(QString::fromLatin1(platform::kConnectivityService))) {
        bindings.push_back(overrideWith(sync::onlineProvider, [connectivity](ProviderContainer&) {
            auto online = std::make_unique<sync::OnlineNotifier>();
            online->setState(connectivity->isOnline());
            sync::OnlineNotifier* n = online.get();
            connectivity->listen(n, [n](bool on) { n->setState(on); });
            return online;
        }));
    }
    // The update status follows what the server said of newer versions: the guard holds
    // every route on the update page while it is required, the banner offers the rest.
    for (auto& b : settings::updateBindings()) {
        bindings.push_back(std::move(b));
    }
    for (auto& b : sync::syncBindings()) {
        bindings.push_back(std::move(b));
    }
    for (auto& b : sync::notificationsBindings()) {
        bindings.push_back(std::move(b));
    }
    // After a good sync pass: queued member photos go up and server photos come down.
    bindings.push_back(overrideWith(sync::photoPassProvider, [](ProviderContainer& c) {
        return std::make_unique<sync::AfterSyncWork>(
            [&c]() -> QCoro::Task<> { co_await c.read(members::photos::photoUploaderProvider).run(); });
    }));
    // A phone captured at check-in sends the card, or shares it.
    bindings.push_back(overrideWith(membersviews::cardAfterPhoneSavedProvider, [](ProviderContainer& c) {
        return std::make_unique<membersviews::CardAfterPhoneSaved>(cards::cardAfterPhoneStep(c));
    }));
    // The member page's card row comes from the card screens.
    bindings.push_back(overrideWithValue(membersviews::memberCardTileProvider,
                                         QUrl(QStringLiteral("qrc:/qt/qml/Korvane/Cards/qml/MemberCardTile.qml"))));
    return bindings;
}

}  // namespace korvane::root
