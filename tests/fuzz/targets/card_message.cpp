// The delivery record of a member card's message.
#include "fuzz/targets/fuzz_support.h"
#include "fuzz/targets/round_trip.h"

#include "app/server/models.h"

using namespace korvane;

KORVANE_FUZZ_TARGET(card_message, "CardMessage")
{
    const auto object = fuzz::objectOf(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!object) return 0;
    fuzz::roundTrip<server::CardMessage>("CardMessage", *object);
    return 0;
}
