#pragma once
// The gym's staff accounts: every change goes to the server at once, and the account
// the server answers with is written to the local users table. The list falls back on
// that table when the server cannot be reached.
#include "app/frame/provider.h"
#include "app/server/api_client.h"

#include <QList>

#include <QCoroTask>

#ifndef Q_MOC_RUN
#include "app/database/app_database.h"
#endif

namespace korvane::settings {

struct StaffListResult {
    QList<server::User> users;  // never an owner
    bool offline = false;       // read from the local table: the server was out of reach
    bool operator==(const StaffListResult&) const = default;
};

// The users whose role is not owner, in the given order.
QList<server::User> staffWithoutOwner(const QList<server::User>& users);

class StaffRepository {
public:
    StaffRepository(db::AppDatabase& database, server::ApiClient& api) : db_(&database), api_(&api) {}

    // GET "/gym/staff", every account stored (the owner too); without a connection the
    // stored accounts not deleted, by name. Other failures go on.
    QCoro::Task<StaffListResult> list();
    QCoro::Task<server::User> add(QString name, QString password, QString phone, server::UserRole role);
    QCoro::Task<server::User> setActive(qint64 id, bool isActive);
    QCoro::Task<server::User> resetPassword(qint64 id, QString password);
    // Inserts the account or updates the stored row of that id; the row's own dates stay,
    // so a row deleted here stays deleted.
    QCoro::Task<void> saveLocal(server::User user);

private:
    db::AppDatabase* db_;
    server::ApiClient* api_;
};

extern const frame::Provider<StaffRepository> staffRepositoryProvider;

// The staff page's list: loaded when a page starts watching it with no other watcher,
// and again on every `invalidate`; the last load started is the one that counts.
class StaffListState : public frame::AsyncState<StaffListResult> {
public:
    using Loader = std::function<QCoro::Task<StaffListResult>()>;
    explicit StaffListState(Loader load) : load_(std::move(load)) {}

    void watch();
    void unwatch();
    int watchers() const { return watchers_; }
    void invalidate();
    // Counts the loads started: a page shows only the answer of a load started after it opened.
    int generation() const { return generation_; }

private:
    static QCoro::Task<> follow(QPointer<StaffListState> self, int generation, QCoro::Task<StaffListResult> task);

    Loader load_;
    int watchers_ = 0;
    int generation_ = 0;
};

extern const frame::Provider<StaffListState> staffListProvider;

}  // namespace korvane::settings
