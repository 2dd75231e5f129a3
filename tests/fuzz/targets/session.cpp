// The signed-in user's and gym's models, as the server answers them and as the session is
// stored under "last_session".
#include "fuzz/targets/fuzz_support.h"
#include "fuzz/targets/round_trip.h"

#include "app/server/models.h"
#include "app/server/session/session.h"

using namespace korvane;
using namespace korvane::server;

KORVANE_FUZZ_TARGET(session, "User", "CardSettings", "ReceiptSettings", "NotificationSettings", "GymSettings",
                    "GymWhatsApp", "Gym", "SupportInfo", "LegalInfo", "AppUpdate", "MeResponse", "LoginResponse",
                    "Session")
{
    const auto input = fuzz::splitInput(data, size);
    if (!input) return 0;
    const auto object = fuzz::objectOf(input->rest);
    if (!object) return 0;
    switch (input->selector % 13) {
    case 0:
        fuzz::roundTrip<User>("User", *object);
        break;
    case 1:
        fuzz::roundTrip<CardSettings>("CardSettings", *object);
        break;
    case 2:
        fuzz::roundTrip<ReceiptSettings>("ReceiptSettings", *object);
        break;
    case 3:
        fuzz::roundTrip<NotificationSettings>("NotificationSettings", *object);
        break;
    case 4:
        fuzz::roundTrip<GymSettings>("GymSettings", *object);
        break;
    case 5:
        fuzz::roundTrip<GymWhatsApp>("GymWhatsApp", *object);
        break;
    case 6:
        fuzz::roundTrip<Gym>("Gym", *object);
        break;
    case 7:
        fuzz::roundTrip<SupportInfo>("SupportInfo", *object);
        break;
    case 8:
        fuzz::roundTrip<LegalInfo>("LegalInfo", *object);
        break;
    case 9:
        fuzz::roundTrip<AppUpdate>("AppUpdate", *object);
        break;
    case 10:
        fuzz::roundTrip<MeResponse>("MeResponse", *object);
        break;
    case 11:
        fuzz::roundTrip<LoginResponse>("LoginResponse", *object);
        break;
    case 12:
        fuzz::roundTrip<session::Session>("Session", *object);
        break;
    }
    return 0;
}
