/*
 * Builds a session in memory and saves it through SessionRepository, and writes two settings
 * through the preferences store, so that a benchmark can start the app on them.
 */
#include "bench/desk_profile.h"

#include "app/frame/device_settings.h"
#include "app/server/session/session_repository.h"

namespace korvane::bench {

// The task keeps a reference to `database`, so the caller must leave it open until the task has
// finished. User id 1 matches the performed_by that writeLargeData puts in its rows.
QCoro::Task<> saveDeskSession(db::AppDatabase& database)
{
    session::Session s;
    s.user.id = 1;
    s.user.name = QStringLiteral("Bench Owner");
    s.user.phone = QStringLiteral("+963944000001");
    s.user.role = server::UserRole::owner;
    s.user.isActive = true;
    s.gym.id = 1;
    s.gym.name = QStringLiteral("Al Nour Gym");
    s.gym.slug = QStringLiteral("al-nour");
    s.gym.country = QStringLiteral("SY");
    s.gym.city = QStringLiteral("Damascus");
    s.gym.timezone = QStringLiteral("Asia/Damascus");
    s.gym.currency = QStringLiteral("SYP");
    s.gym.locale = QStringLiteral("en");
    co_await session::SessionRepository(database).save(s);
}

QCoro::Task<> saveDeskPreferences(frame::PreferencesStore& prefs)
{
    co_await prefs.setString(frame::prefkeys::locale, QStringLiteral("en"));
    co_await prefs.setBool(frame::prefkeys::onboardingSeen, true);
}

}  // namespace korvane::bench
