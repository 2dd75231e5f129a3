/*
 * Keeps the staff accounts in step between the server and the local users table, and feeds the
 * staff page's list. A change goes to the server first and is stored locally from the server's
 * answer, so a refused change leaves the table untouched. The list state starts a load through the
 * repository and numbers it, and an answer is taken only while its number is still the latest.
 */
#include "app/settings/data/staff_repository.h"

#include "app/frame/frame_providers.h"
#include "app/server/api_error.h"
#include "app/server/server_providers.h"

namespace korvane::settings {

namespace {

// Sets just these fields; a date such as deleted_at is not among them, which is what lets
// saveLocal keep it.
db::UsersCompanion staffRowOf(const server::User& user, const db::DateTime& now)
{
    db::UsersCompanion row;
    row.id = user.id;
    row.name = user.name;
    row.phone = user.phone;
    // The cast goes by number, so the server's and the database's role enums must give the same
    // number to the same role. staffUserOf relies on this in the other direction.
    row.role = static_cast<db::UserRole>(static_cast<int>(user.role));
    row.isActive = user.isActive;
    row.syncedAt = std::optional<db::DateTime>(now);
    return row;
}

server::User staffUserOf(const db::UserRow& row)
{
    server::User u;
    u.id = row.id;
    u.name = row.name;
    u.phone = row.phone;
    u.role = static_cast<server::UserRole>(static_cast<int>(row.role));
    u.isActive = row.isActive;
    return u;
}

QCoro::Task<StaffListResult> loadStaffList(frame::ProviderContainer* c)
{
    co_return co_await c->read(staffRepositoryProvider).list();
}

}  // namespace

QList<server::User> staffWithoutOwner(const QList<server::User>& users)
{
    QList<server::User> kept;
    for (const server::User& u : users) {
        if (u.role != server::UserRole::owner) kept << u;
    }
    return kept;
}

QCoro::Task<StaffListResult> StaffRepository::list()
{
    db::AppDatabase& database = *db_;
    try {
        const QList<server::User> users = co_await api_->listStaff();
        const db::DateTime now = db::DateTime::nowUtc();
        // Captures the list by reference, which holds because the batch is awaited below while
        // users is still in scope. One time is taken for the whole batch, so its rows share the
        // same syncedAt.
        std::function<void(db::Batch&)> rows = [&database, &users, now](db::Batch& b) {
            for (const server::User& u : users) b.insertOrUpdate(database.users(), staffRowOf(u, now));
        };
        co_await database.batch(rows);
        co_return StaffListResult{.users = staffWithoutOwner(users), .offline = false};
    } catch (const server::ApiException& e) {
        // Only a network failure goes on to the stored accounts. The fallback sits after the
        // handler because C++ allows no co_await inside a catch block.
        if (e.code() != server::ApiErrorCode::network) throw;
    }
    db::Query stored;
    stored.where = QStringLiteral("\"deleted_at\" IS NULL");
    stored.orderBy = QStringLiteral("\"name\" ASC");
    const QList<db::UserRow> rows = co_await database.select(database.users(), stored);
    QList<server::User> users;
    for (const db::UserRow& row : rows) users << staffUserOf(row);
    co_return StaffListResult{.users = staffWithoutOwner(users), .offline = true};
}

QCoro::Task<server::User> StaffRepository::add(QString name, QString password, QString phone, server::UserRole role)
{
    const server::User user = co_await api_->createStaff(name, password, phone, role);
    co_await saveLocal(user);
    co_return user;
}

QCoro::Task<server::User> StaffRepository::setActive(qint64 id, bool isActive)
{
    // Passes no password, just as resetPassword passes no active flag: one server call serves both
    // changes.
    const server::User user = co_await api_->updateStaff(id, isActive, std::nullopt);
    co_await saveLocal(user);
    co_return user;
}

QCoro::Task<server::User> StaffRepository::resetPassword(qint64 id, QString password)
{
    const server::User user = co_await api_->updateStaff(id, std::nullopt, password);
    co_await saveLocal(user);
    co_return user;
}

QCoro::Task<void> StaffRepository::saveLocal(server::User user)
{
    db::AppDatabase& database = *db_;
    co_await database.insertOrUpdate(database.users(), staffRowOf(user, db::DateTime::nowUtc()));
}

const frame::Provider<StaffRepository> staffRepositoryProvider{
    QStringLiteral("staffRepositoryProvider"), [](frame::ProviderContainer& c) {
        return std::make_unique<StaffRepository>(c.read(frame::appDatabaseProvider), c.read(server::apiClientProvider));
    }};

void StaffListState::watch()
{
    // The first page to watch gets a list of its own, never one kept from before.
    if (watchers_++ == 0) invalidate();
}

void StaffListState::unwatch()
{
    // Stops at zero: at -1 the next watch() would not see a count of 0 and would start no load.
    if (watchers_ > 0) --watchers_;
}

void StaffListState::invalidate()
{
    // With loads 1 and 2 under way, a late answer to load 1 finds generation_ at 2 and is dropped.
    const int generation = ++generation_;
    // Comes before the load starts, since a load that finishes at once would otherwise have its
    // result replaced by the loading state.
    setLoading();
    follow(QPointer<StaffListState>(this), generation, load_());
}

// Static and given a QPointer, because the state may be destroyed while the load is awaited.
// Failures of a load that is out of date are dropped like its results.
QCoro::Task<> StaffListState::follow(QPointer<StaffListState> self, int generation, QCoro::Task<StaffListResult> task)
{
    try {
        StaffListResult result = co_await std::move(task);
        if (self && self->generation_ == generation) self->setData(std::move(result));
    } catch (...) {
        if (self && self->generation_ == generation) self->setError(std::current_exception());
    }
}

const frame::Provider<StaffListState> staffListProvider{
    QStringLiteral("staffListProvider"), [](frame::ProviderContainer& c) {
        // The loader keeps this pointer and reads the repository anew on each load, so the
        // container must outlive the state.
        frame::ProviderContainer* container = &c;
        return std::make_unique<StaffListState>([container] { return loadStaffList(container); });
    }};

}  // namespace korvane::settings
