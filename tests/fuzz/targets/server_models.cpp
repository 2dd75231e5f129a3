// Plans and their price history, the WhatsApp link, the notifications (with the stored
// rows' normalised data) and the push answer.
#include "fuzz/targets/fuzz_support.h"
#include "fuzz/targets/round_trip.h"

#include "app/server/models.h"
#include "app/sync/notifications/notifications.h"

using namespace korvane;
using namespace korvane::server;

namespace {

// The stored form of a notification's data reads back to the same texts, and normalising
// twice changes nothing.
void normalisedData(const QJsonObject& notification)
{
    const QMap<QString, QString> texts = notificationDataOf(notification.value(QLatin1String("data")));
    const QJsonObject normalised = sync::normalizeNotificationJson(notification);
    fuzz::require(sync::normalizeNotificationJson(normalised) == normalised,
                  QStringLiteral("normalising twice changed the notification"));
    const QJsonObject stored = normalised.value(QLatin1String("data")).toObject();
    fuzz::require(sync::decodeNotificationData(fuzz::jsonText(stored)) == texts,
                  QStringLiteral("the stored data does not decode to its texts"));
    fuzz::roundTrip<UserNotification>("UserNotification", normalised);
}

}  // namespace

KORVANE_FUZZ_TARGET(server_models, "Plan", "PriceHistory", "WhatsAppLink", "UserNotification", "NotificationsPage",
                    "OpResult", "PushResponse")
{
    const auto input = fuzz::splitInput(data, size);
    if (!input) return 0;
    if (input->selector % 9 == 8) {
        // A stored row's data text, whatever it holds.
        (void)sync::decodeNotificationData(QString::fromUtf8(input->rest));
        return 0;
    }
    const auto object = fuzz::objectOf(input->rest);
    if (!object) return 0;
    switch (input->selector % 9) {
    case 0:
        fuzz::roundTrip<Plan>("Plan", *object);
        break;
    case 1:
        fuzz::roundTrip<PriceHistory>("PriceHistory", *object);
        break;
    case 2:
        fuzz::roundTrip<WhatsAppLink>("WhatsAppLink", *object);
        break;
    case 3:
        fuzz::roundTrip<UserNotification>("UserNotification", *object);
        break;
    case 4:
        normalisedData(*object);
        break;
    case 5:
        fuzz::readsOrFormatError("NotificationsPage", [&] { (void)NotificationsPage::fromJson(*object).toString(); });
        break;
    case 6:
        fuzz::roundTrip<OpResult>("OpResult", *object);
        break;
    case 7:
        fuzz::roundTrip<PushResponse>("PushResponse", *object);
        break;
    }
    return 0;
}
