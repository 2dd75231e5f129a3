// The signed-in user's and gym's models, as the server answers them and as the session is
// stored under "last_session".
#include "fuzz/targets/fuzz_support.h"
#include "fuzz/targets/round_trip.h"

#include "app/database/app_database.h"
#include "app/server/models.h"
#include "app/server/session/session.h"
#include "app/server/session/session_repository.h"
#include "support/async_test.h"

using namespace korvane;
using namespace korvane::server;

namespace {

// A session that reads is stored on a desk that has none and comes back the same, from the
// rows and keys and from "last_session".
void storedSession(const QJsonObject& object)
{
    // Reading comes first, so an object that is no session leaves the database alone.
    std::optional<session::Session> read;
    if (!fuzz::readsOrFormatError("Session", [&] { read.emplace(session::Session::fromJson(object)); })) return;
    db::AppDatabase& database = fuzz::scratchDatabase();
    // Rows left by an earlier input could make a lookup succeed even if save had not written them,
    // so the three tables are emptied in one batch before saving.
    std::function<void(db::Batch&)> clear = [](db::Batch& b) {
        for (const char* table : {"sync_state", "gyms", "users"}) {
            b.customStatement(QStringLiteral("DELETE FROM ") + QLatin1String(table), {}, {QLatin1String(table)});
        }
    };
    test::await(database.batch(clear));
    session::SessionRepository repository(database);
    test::await(repository.save(*read));
    // The expected form comes from the session that was read, not from the input object, which may
    // hold keys or spellings that the reader does not keep.
    const QJsonObject written = read->toJson();
    const std::optional<session::Session> cached = test::await(repository.cachedSession());
    // The presence test comes first, so a session that was not found fails the property instead of
    // being dereferenced. Sessions are compared through their JSON form.
    fuzz::require(cached && cached->toJson() == written,
                  QStringLiteral("the stored session reads back otherwise: %1").arg(fuzz::jsonText(written)));
    // Checked separately from the cached session, since a save that filled only one of the two
    // places would pass the other check.
    const std::optional<session::Session> last = test::await(repository.lastSession());
    fuzz::require(last && last->toJson() == written,
                  QStringLiteral("\"last_session\" reads back otherwise: %1").arg(fuzz::jsonText(written)));
}

}  // namespace

// Thirteen readers share fourteen cases, because Session has two: 12 tests its JSON form alone and
// 13 also sends it through the database. Selector 27, for example, gives 27 % 14 = 13 and stores
// the session. Saved inputs depend on this numbering, so a new case that changes the divisor
// redirects many of them.
KORVANE_FUZZ_TARGET(session, "User", "CardSettings", "ReceiptSettings", "NotificationSettings", "GymSettings",
                    "GymWhatsApp", "Gym", "SupportInfo", "LegalInfo", "AppUpdate", "MeResponse", "LoginResponse",
                    "Session")
{
    const auto input = fuzz::splitInput(data, size);
    if (!input) return 0;
    // Each case needs an object, so any other JSON or text ends the run here without reaching a
    // reader.
    const auto object = fuzz::objectOf(input->rest);
    if (!object) return 0;
    switch (input->selector % 14) {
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
    case 13:
        storedSession(*object);
        break;
    }
    return 0;
}
