#pragma once
// The one writer of gym members on the device, and the loaders of the members list and
// of one member's detail. Every write is one transaction with its outbox operation,
// followed by the sync poke.
#include "app/frame/provider.h"
#include "app/subscriptions/core/membership_state.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <memory>
#include <optional>

#ifndef Q_MOC_RUN
#include "app/database/app_database.h"
#include "app/sync/core/outbox.h"
#endif

namespace korvane::members {

using subscriptions::MembershipState;
using subscriptions::MembershipStatus;

// The server-corrected clock every desk decision and time stamp follows.
using Clock = std::function<db::DateTime()>;
using UserIdSource = std::function<qint64()>;
using SyncPoke = std::function<void()>;

struct MemberEditInput {
    QString name;
    std::optional<QString> phone;      // E.164, none when left empty
    std::optional<QString> birthDate;  // "yyyy-MM-dd"
    std::optional<db::Gender> gender;
    std::optional<QString> notes;
    std::optional<QString> photoPath;  // the member's current photo file, none for no photo
};

struct DuplicateHit {
    db::MemberRow member;
    QString field;  // "name" or "phone"
    bool operator==(const DuplicateHit&) const = default;
};

struct MemberDetail {
    db::MemberRow member;
    MembershipState state;
    QList<db::SubscriptionRow> subscriptions;
    QList<db::SubscriptionFreezeRow> freezes;
    QList<db::PaymentRow> payments;
    QList<db::CheckinRow> recentCheckins;
    bool operator==(const MemberDetail&) const = default;
};

struct MemberListItem {
    db::MemberRow member;
    MembershipState state;
    // Match keys, made once per load so that filtering per keystroke stays cheap.
    QString normalizedName;
    QString phoneDigits;
    bool operator==(const MemberListItem& o) const { return member == o.member && state == o.state; }
};

// Trimmed notes; none for none or a blank text.
std::optional<QString> normalizedNotes(const std::optional<QString>& notes);
// The payload of "member.create".
sync::OutboxPayload memberPayload(const QString& id, const QString& membershipNumber, const MemberEditInput& input,
                                  const db::DateTime& joinedAt);
// The SQL condition on pending_ops that picks one member's operations: the payload's
// "id" equals the member id, bound as the condition's one argument.
QString memberOpCondition();

// The detail of a member row already read, inside a unit of work on the database worker;
// the state is taken at `now`.
MemberDetail readMemberDetail(db::DbWork& work, db::MemberRow member, int expiringWindowDays, const db::DateTime& now);

// Lets go of `value` on the thread pool: freeing a large list takes tens of milliseconds.
// The value is moved into the task, so the last reference always dies there.
template <typename T>
void releaseOnPool(T value)
{
    [[maybe_unused]] QFuture<void> released =
        QtConcurrent::run([gone = std::move(value)]() mutable { T last = std::move(gone); });
}

// The memory of one members-list reload, kept for the next.
struct ListScratch;
// The subscriptions side of a members-list reload, shared by later ones until it changes.
struct ListSubscriptions;

class MembersRepository : public std::enable_shared_from_this<MembersRepository> {
public:
    MembersRepository(db::AppDatabase& database, UserIdSource currentUserId, Clock clock, int expiringWindowDays,
                      SyncPoke poke);

    db::AppDatabase& database() const { return *db_; }
    qint64 currentUserId() const { return userId_ ? userId_() : 0; }
    db::DateTime now() const { return clock_(); }
    int expiringWindowDays() const { return window_; }

    QCoro::Task<QString> create(MemberEditInput input);
    QCoro::Task<QString> nextProvisionalNumber();
    // Fails (DbError) for an id with no row, before anything is written.
    QCoro::Task<void> update(QString memberId, MemberEditInput input);
    QCoro::Task<std::optional<DuplicateHit>> findDuplicate(bool checkName, bool checkPhone,
                                                           std::optional<QString> excludeId, QString name,
                                                           std::optional<QString> phone);
    // The insert of create, inside its transaction: the number, the row, its operation.
    QCoro::Task<void> insertNew(db::DbExecutor& tx, db::MembersCompanion row, MemberEditInput input, QString id,
                                db::DateTime now, qint64 user);
    // Only inside the transactions of create and update.
    QCoro::Task<void> queuePhoto(db::DbExecutor& tx, QString memberId, std::optional<QString> localPath);
    QCoro::Task<QList<db::PendingOpRow>> rejectedOps(QString memberId, QString type);
    QCoro::Task<QList<db::PendingOpRow>> rejectedOps(db::DbExecutor& ex, QString memberId, QString type);
    QCoro::Task<bool> hasPendingOps(QString memberId);
    QCoro::Task<void> deleteMember(QString memberId);

    // None for an unknown or deleted member.
    QCoro::Task<std::optional<MemberDetail>> loadDetail(QString memberId);
    // The detail of a member row already read (the check-in has just looked it up).
    QCoro::Task<MemberDetail> loadDetailOf(db::MemberRow member);
    // The member's 20 newest check-ins, newest first.
    QCoro::Task<QList<db::CheckinRow>> recentCheckins(QString memberId);
    QCoro::Task<QList<MemberListItem>> loadList();

private:
    void poke() const
    {
        db::faultPoint(db::FaultPoint::writeBeforeSyncPoke);
        if (poke_) {
            poke_();
        }
    }

    db::AppDatabase* db_;
    UserIdSource userId_;
    Clock clock_;
    int window_;
    SyncPoke poke_;
    // Memory freshly taken from the system costs more to fill than the reload's reading
    // itself, so a reload hands its buffers to the next one.
    std::shared_ptr<ListScratch> spareScratch_;
    std::shared_ptr<ListSubscriptions> subscriptionsCache_;
};

// Runs a loader once when made and again after every committed write to `tables`; a
// reload starts only after the previous one has finished, and results arrive in order.
class ReloadOnChange : public QObject {
public:
    using Load = std::function<QCoro::Task<void>()>;
    ReloadOnChange(db::AppDatabase& database, const QSet<QString>& tables, Load load,
                   std::function<void(std::exception_ptr)> onError, QObject* parent = nullptr);

private:
    void trigger();
    static QCoro::Task<void> drive(QPointer<ReloadOnChange> self);
    // Committed writes to the watched tables so far.
    quint64 writesNow() const;

    QPointer<db::AppDatabase> database_;
    QSet<QString> tables_;
    Load load_;
    std::function<void(std::exception_ptr)> onError_;
    bool running_ = false;
    bool pending_ = false;
    // The writes the last started load could see: a change already counted there
    // needs no other load.
    std::optional<quint64> startedAt_;
};

template <typename T>
QCoro::Task<void> loadAndDeliver(std::function<QCoro::Task<T>()> loader, std::function<void(const T&)> onValue)
{
    T value = co_await loader();
    onValue(value);
}

// The typed form: `onValue` gets each loaded value.
template <typename T>
ReloadOnChange* reloadOnChange(db::AppDatabase& database, const QSet<QString>& tables,
                               std::function<QCoro::Task<T>()> loader, std::function<void(const T&)> onValue,
                               std::function<void(std::exception_ptr)> onError, QObject* parent)
{
    ReloadOnChange::Load load = [loader, onValue]() { return loadAndDeliver<T>(loader, onValue); };
    return new ReloadOnChange(database, tables, std::move(load), std::move(onError), parent);
}

}  // namespace korvane::members
