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

#include <array>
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

// A member's state as the list needs it: the status, the days left and, for a
// subscription yet to start, its first day.
struct ListState {
    MembershipStatus status = MembershipStatus::none;
    std::optional<qint32> daysLeft;
    std::optional<db::DateTime> startsAt;
    static ListState of(const MembershipState& state);
    // The full form the status chip reads (the subscription carries only its start).
    MembershipState full() const;
    bool operator==(const ListState&) const = default;
};

// One member as the list keeps it all day: the texts it shows and matches packed into one
// string, the rest in a few bytes. 50,000 of these stay in memory while the desk runs.
class MemberListItem {
public:
    enum Text : quint8 { idText, numberText, nameText, phoneText, photoText, keyText, digitsText, textCount };

    MemberListItem() = default;
    // The item of a member row; its match keys made here.
    MemberListItem(const db::MemberRow& member, const MembershipState& state);
    // From the texts as stored: the photo is the local one, else the cached one.
    static MemberListItem fromCells(QStringView id, QStringView number, bool provisional, QStringView name,
                                    const std::optional<QStringView>& phone, std::optional<db::Gender> gender,
                                    QStringView photoPath, bool dormant, bool needsFix);

    QStringView text(Text t) const
    {
        const quint32 begin = t == 0 ? 0 : ends_[t - 1];
        return QStringView(texts_).mid(begin, ends_[t] - begin);
    }
    QString id() const { return text(idText).toString(); }
    QString name() const { return text(nameText).toString(); }
    QString membershipNumber() const { return text(numberText).toString(); }
    std::optional<QString> phone() const;
    QString photoPath() const { return text(photoText).toString(); }
    // The name in its match form and the phone's digits.
    QStringView normalizedName() const { return text(keyText); }
    QStringView phoneDigits() const { return text(digitsText); }
    bool isProvisionalNumber() const { return flags_ & provisional; }
    bool hasNoPhone() const { return flags_ & noPhone; }
    bool isDormant() const { return flags_ & dormant; }
    bool needsFix() const { return flags_ & fix; }
    std::optional<db::Gender> gender() const { return gender_; }
    // The member row as far as the list knows it (id, number, name, phone, gender, photo).
    db::MemberRow toRow() const;

    ListState state;
    bool operator==(const MemberListItem& o) const
    {
        return texts_ == o.texts_ && ends_ == o.ends_ && flags_ == o.flags_ && gender_ == o.gender_ && state == o.state;
    }

private:
    enum Flag : quint8 { provisional = 1, noPhone = 2, dormant = 4, fix = 8, phoneSet = 16 };
    QString texts_;
    std::array<quint32, textCount> ends_{};
    std::optional<db::Gender> gender_;
    quint8 flags_ = 0;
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

// What one members-list reload leaves for the next.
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
    // A reload hands the next one its list and the hashes of the rows it was made from:
    // members whose rows read the same again are copied, not decoded.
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
