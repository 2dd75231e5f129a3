#include "app/members/data/members_repository.h"

#include "app/database/raw_rows.h"
#include "app/frame/name_rules.h"
#include "app/members/data/members_filter.h"

#include <QCoroFuture>
#include <QHash>
#include <atomic>
#include <condition_variable>
#include <mutex>
#ifdef __linux__
#include <sys/mman.h>
#endif
#include <QThread>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane::members {

using db::DateTime;
using db::SqlValue;

ListState ListState::of(const MembershipState& state)
{
    ListState s;
    s.status = state.status;
    if (state.daysLeft) {
        s.daysLeft = qint32(*state.daysLeft);
    }
    if (state.subscription && state.status == MembershipStatus::upcoming) {
        s.startsAt = state.subscription->startsAt;
    }
    return s;
}

MembershipState ListState::full() const
{
    MembershipState out;
    out.status = status;
    if (daysLeft) {
        out.daysLeft = *daysLeft;
    }
    if (startsAt) {
        out.subscription.emplace().startsAt = *startsAt;
    }
    return out;
}

MemberListItem MemberListItem::fromCells(QStringView id, QStringView number, bool provisional, QStringView name,
                                         const std::optional<QStringView>& phone, std::optional<db::Gender> gender,
                                         QStringView photoPath, bool dormant, bool needsFix)
{
    const QString key = frame::normalizeArabicText(name.toString());
    const QString digits = phone ? digitsOnly(phone->toString()) : QString();
    const std::array<QStringView, textCount> parts{id,        number, name, phone.value_or(QStringView()),
                                                   photoPath, key,    digits};
    MemberListItem item;
    qsizetype total = 0;
    for (const QStringView p : parts) {
        total += p.size();
    }
    item.texts_.reserve(total);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        item.texts_.append(parts[k]);
        item.ends_[k] = quint32(item.texts_.size());
    }
    item.gender_ = gender;
    item.flags_ = quint8((provisional ? MemberListItem::provisional : 0) | (dormant ? MemberListItem::dormant : 0)
                         | (needsFix ? fix : 0) | (phone ? phoneSet : 0)
                         | (!phone || phone->trimmed().isEmpty() ? noPhone : 0));
    return item;
}

MemberListItem::MemberListItem(const db::MemberRow& m, const MembershipState& state)
{
    std::optional<QStringView> phone;
    if (m.phone) {
        phone = QStringView(*m.phone);
    }
    const QString& photo = m.photoLocalPath ? *m.photoLocalPath : m.photoCachedPath.value_or(QString());
    *this = fromCells(m.id, m.membershipNumber, m.isProvisionalNumber, m.name, phone, m.gender, photo, members::isDormant(m),
                      m.needsFix.has_value());
    this->state = ListState::of(state);
}

std::optional<QString> MemberListItem::phone() const
{
    if (!(flags_ & phoneSet)) {
        return std::nullopt;
    }
    return text(phoneText).toString();
}

db::MemberRow MemberListItem::toRow() const
{
    db::MemberRow m;
    m.id = id();
    m.membershipNumber = membershipNumber();
    m.isProvisionalNumber = isProvisionalNumber();
    m.name = name();
    m.phone = phone();
    m.gender = gender_;
    if (const QString photo = photoPath(); !photo.isEmpty()) {
        m.photoLocalPath = photo;
    }
    m.activity = isDormant() ? QStringLiteral("dormant") : QStringLiteral("active");
    return m;
}

namespace {

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

SqlValue text(const QString& s)
{
    return SqlValue(s);
}
SqlValue optText(const std::optional<QString>& s)
{
    return s ? SqlValue(*s) : SqlValue();
}

std::optional<QString> genderName(const std::optional<db::Gender>& g)
{
    return g ? std::optional<QString>(db::enumName(*g)) : std::nullopt;
}

// A membership number as an integer; anything else counts as 0.
qint64 numberValue(const QString& number)
{
    if (number.isEmpty()) {
        return 0;
    }
    qsizetype i = (number.front() == QLatin1Char('+') || number.front() == QLatin1Char('-')) ? 1 : 0;
    if (i == number.size()) {
        return 0;
    }
    for (qsizetype j = i; j < number.size(); ++j) {
        if (number[j] < QLatin1Char('0') || number[j] > QLatin1Char('9')) {
            return 0;
        }
    }
    bool ok = false;
    const qint64 v = number.toLongLong(&ok);
    return ok ? v : 0;
}

template <typename Row>
QList<Row> readRows(const QList<db::ResultRow>& raw)
{
    QList<Row> rows;
    rows.reserve(raw.size());
    for (const db::ResultRow& r : raw) {
        rows.append(Row::readRow(r));
    }
    return rows;
}

}  // namespace

std::optional<QString> normalizedNotes(const std::optional<QString>& notes)
{
    if (!notes) {
        return std::nullopt;
    }
    const QString t = notes->trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

sync::OutboxPayload memberPayload(const QString& id, const QString& membershipNumber, const MemberEditInput& input,
                                  const DateTime& joinedAt)
{
    sync::OutboxPayload p;
    p.add(QStringLiteral("id"), id);
    p.add(QStringLiteral("membership_number"), membershipNumber);
    p.add(QStringLiteral("name"), input.name.trimmed());
    p.addText(QStringLiteral("phone"), input.phone);
    p.addText(QStringLiteral("birth_date"), input.birthDate);
    p.addText(QStringLiteral("gender"), genderName(input.gender));
    p.addText(QStringLiteral("notes"), normalizedNotes(input.notes));
    p.add(QStringLiteral("joined_at"), sync::instantText(joinedAt));
    return p;
}

QString memberOpCondition()
{
    // The payload's own top-level "id" (memberPayload and the update and delete payloads
    // put the member id there); an id inside a nested object or a text never matches.
    // Non-JSON payloads are left out instead of failing the whole statement.
    return QStringLiteral("CASE WHEN json_valid(payload) THEN json_extract(payload, '$.id') END = ?");
}

MembersRepository::MembersRepository(db::AppDatabase& database, UserIdSource currentUserId, Clock clock,
                                     int expiringWindowDays, SyncPoke poke)
    : db_(&database), userId_(std::move(currentUserId)), clock_(std::move(clock)), window_(expiringWindowDays),
      poke_(std::move(poke))
{
}

namespace {

// One more than the largest integer number of any member, deleted ones included. Read
// inside the transaction that inserts the member, no other write can take the same number
// in between: nothing in the table keeps numbers unique.
QCoro::Task<QString> provisionalNumberIn(db::DbExecutor& ex)
{
    const QString sql = QStringLiteral("SELECT membership_number FROM members");
    const QList<db::ResultRow> rows = co_await ex.customSelect(sql);
    qint64 largest = 0;
    for (const db::ResultRow& r : rows) {
        const SqlValue v = r.at(0);
        QString n;
        if (const auto* s = std::get_if<QString>(&v)) {
            n = *s;
        } else if (const auto* i = std::get_if<qint64>(&v)) {
            n = QString::number(*i);
        }
        largest = std::max(largest, numberValue(n));
    }
    co_return QString::number(largest + 1);
}

}  // namespace

QCoro::Task<QString> MembersRepository::nextProvisionalNumber()
{
    const auto keep = frame::keepAlive(this);
    co_return co_await provisionalNumberIn(*db_);
}

QCoro::Task<QString> MembersRepository::create(MemberEditInput input)
{
    const auto keep = frame::keepAlive(this);
    const QString id = newId();
    const DateTime now = clock_();
    const qint64 user = currentUserId();

    db::MembersCompanion row = db::MembersCompanion::insert(id, QString(), input.name.trimmed(), now);
    row.isProvisionalNumber = true;
    row.phone = input.phone;
    row.birthDate = input.birthDate;
    row.gender = input.gender;
    row.photoLocalPath = input.photoPath;
    row.notes = normalizedNotes(input.notes);
    row.createdAt = std::optional<DateTime>(now);
    row.updatedAt = std::optional<DateTime>(now);

    // Not a coroutine itself: the body's values travel into insertNew's own frame.
    auto body = [this, row, input, id, now, user](db::DbExecutor& tx) {
        return insertNew(tx, row, input, id, now, user);
    };
    co_await db_->transaction(body);
    poke();
    co_return id;
}

QCoro::Task<void> MembersRepository::insertNew(db::DbExecutor& tx, db::MembersCompanion row, MemberEditInput input,
                                               QString id, DateTime now, qint64 user)
{
    const auto keep = frame::keepAlive(this);
    const QString number = co_await provisionalNumberIn(tx);
    row.membershipNumber = number;
    const sync::OutboxPayload payload = memberPayload(id, number, input, now);
    co_await tx.insert(tx.database().members(), row);
    co_await sync::appendOutboxOp(tx, payload, user, sync::op::memberCreate);
    if (input.photoPath) {
        co_await queuePhoto(tx, id, input.photoPath);
    }
}

QCoro::Task<void> MembersRepository::update(QString memberId, MemberEditInput input)
{
    const auto keep = frame::keepAlive(this);
    const QString sql = QStringLiteral("SELECT * FROM members WHERE id = ?");
    QList<SqlValue> args;
    args.append(text(memberId));
    const QList<db::ResultRow> found = co_await db_->customSelect(sql, args);
    if (found.isEmpty()) {
        throw db::DbError(db::DbError::Kind::State, QStringLiteral("No member with this id"), memberId);
    }
    const db::MemberRow stored = db::MemberRow::readRow(found.first());

    const QString name = input.name.trimmed();
    const std::optional<QString> notes = normalizedNotes(input.notes);
    const std::optional<QString> gender = genderName(input.gender);
    // "id" first, then each changed key in the order checked.
    sync::OutboxPayload changes;
    changes.add(QStringLiteral("id"), memberId);
    bool nameOrPhone = false;
    if (name != stored.name) {
        changes.add(QStringLiteral("name"), name);
        nameOrPhone = true;
    }
    if (input.phone != stored.phone) {
        changes.addText(QStringLiteral("phone"), input.phone);
        nameOrPhone = true;
    }
    if (input.birthDate != stored.birthDate) {
        changes.addText(QStringLiteral("birth_date"), input.birthDate);
    }
    if (input.gender != stored.gender) {
        changes.addText(QStringLiteral("gender"), gender);
    }
    if (notes != stored.notes) {
        changes.addText(QStringLiteral("notes"), notes);
    }
    const std::optional<QString> currentPhoto = stored.photoLocalPath ? stored.photoLocalPath : stored.photoCachedPath;
    const bool photoChanged = currentPhoto != input.photoPath;
    const bool photoRemoved = photoChanged && !input.photoPath;
    const bool photoAdded = photoChanged && input.photoPath;
    const bool anyChange = changes.size() > 1;
    if (!anyChange && !photoChanged) {
        co_return;
    }

    const DateTime now = clock_();
    const qint64 user = currentUserId();
    const bool clearDuplicate = stored.needsFix.has_value() && nameOrPhone;

    db::MembersCompanion row;
    row.updatedAt = std::optional<DateTime>(now);
    row.name = name;
    row.phone = input.phone;
    row.birthDate = input.birthDate;
    row.gender = input.gender;
    row.notes = notes;
    if (anyChange) {
        row.syncedAt = std::optional<DateTime>();
    }
    if (photoAdded) {
        row.photoLocalPath = input.photoPath;
    } else if (photoRemoved) {
        row.photoLocalPath = std::optional<QString>();
    }
    if (clearDuplicate) {
        row.needsFix = std::optional<QString>();
        row.duplicateOfId = std::optional<QString>();
    }

    auto body = [&](db::DbExecutor& tx) -> QCoro::Task<void> {
        const QList<db::PendingOpRow> rejectedCreates = co_await rejectedOps(tx, memberId, sync::op::memberCreate);
        const QList<db::PendingOpRow> rejectedUpdates = co_await rejectedOps(tx, memberId, sync::op::memberUpdate);

        const QString where = QStringLiteral("id = ?");
        QList<SqlValue> idArg;
        idArg.append(text(memberId));
        co_await tx.update(tx.database().members(), row, where, idArg);

        // Which rejected operations go, and what is appended in their place. (Kept out of
        // nested scopes: GCC 12 mishandles block-scope locals that live across co_await.)
        const bool resendCreate = !rejectedCreates.isEmpty() && anyChange;
        QStringList dropIds;
        if (resendCreate) {
            dropIds.append(rejectedCreates.first().opId);
        }
        if (resendCreate || (anyChange && clearDuplicate)) {
            for (const db::PendingOpRow& op : rejectedUpdates) {
                dropIds.append(op.opId);
            }
        }
        const QString deleteOp = QStringLiteral("op_id = ?");
        for (qsizetype i = 0; i < dropIds.size(); ++i) {
            QList<SqlValue> opArg;
            opArg.append(text(dropIds[i]));
            co_await tx.deleteWhere(tx.database().pendingOps(), deleteOp, opArg);
        }
        if (resendCreate) {
            const sync::OutboxPayload fresh = memberPayload(memberId, stored.membershipNumber, input, stored.joinedAt);
            co_await sync::appendOutboxOp(tx, fresh, user, sync::op::memberCreate);
        } else if (anyChange) {
            co_await sync::appendOutboxOp(tx, changes, user, sync::op::memberUpdate);
        }

        const QString whereMember = QStringLiteral("member_id = ?");
        db::MembersCompanion noCachedPhoto;
        noCachedPhoto.photoCachedPath = std::optional<QString>();
        if (photoAdded) {
            co_await queuePhoto(tx, memberId, input.photoPath);
        } else if (photoRemoved) {
            if (!stored.photoUpdatedAt && !stored.photoUrl) {
                // The server never had a photo: just forget the queued upload.
                co_await tx.deleteWhere(tx.database().photoUploads(), whereMember, idArg);
            } else {
                co_await queuePhoto(tx, memberId, std::nullopt);
            }
            co_await tx.update(tx.database().members(), noCachedPhoto, where, idArg);
        }
    };
    co_await db_->transaction(body);
    poke();
}

QCoro::Task<std::optional<DuplicateHit>> MembersRepository::findDuplicate(bool checkName, bool checkPhone,
                                                                          std::optional<QString> excludeId,
                                                                          QString name, std::optional<QString> phone)
{
    const auto keep = frame::keepAlive(this);
    const QString sql = QStringLiteral("SELECT * FROM members WHERE deleted_at IS NULL");
    const QList<db::MemberRow> rows = readRows<db::MemberRow>(co_await db_->customSelect(sql));
    const auto excluded = [&](const db::MemberRow& m) { return excludeId && m.id == *excludeId; };
    if (checkName) {
        const QString wanted = frame::normalizeArabicText(name);
        if (!wanted.isEmpty()) {
            for (const db::MemberRow& m : rows) {
                if (!excluded(m) && frame::normalizeArabicText(m.name) == wanted) {
                    co_return DuplicateHit{m, QStringLiteral("name")};
                }
            }
        }
    }
    if (checkPhone && phone) {
        const QString wanted = phone->trimmed();
        if (!wanted.isEmpty()) {
            for (const db::MemberRow& m : rows) {
                if (!excluded(m) && m.phone && *m.phone == wanted) {
                    co_return DuplicateHit{m, QStringLiteral("phone")};
                }
            }
        }
    }
    co_return std::nullopt;
}

QCoro::Task<void> MembersRepository::queuePhoto(db::DbExecutor& tx, QString memberId, std::optional<QString> localPath)
{
    const auto keep = frame::keepAlive(this);
    // A queued row takes the new file (or the removal) and keeps its attempts and last
    // error: the uploader drops a row after its fifth refusal, which is what retries it.
    const QString sql = QStringLiteral(
        "INSERT INTO photo_uploads (member_id, local_path, created_at) VALUES (?, ?, ?) "
        "ON CONFLICT(member_id) DO UPDATE SET "
        "local_path = excluded.local_path, created_at = excluded.created_at");
    QList<SqlValue> args;
    args.append(text(memberId));
    args.append(optText(localPath));
    args.append(text(clock_().toUtc().toSqlText()));
    QSet<QString> tables;
    tables.insert(QStringLiteral("photo_uploads"));
    co_await tx.customUpdate(sql, args, tables);
}

QCoro::Task<QList<db::PendingOpRow>> MembersRepository::rejectedOps(QString memberId, QString type)
{
    const auto keep = frame::keepAlive(this);
    co_return co_await rejectedOps(*db_, memberId, type);
}

QCoro::Task<QList<db::PendingOpRow>> MembersRepository::rejectedOps(db::DbExecutor& ex, QString memberId, QString type)
{
    const auto keep = frame::keepAlive(this);
    const QString sql = QStringLiteral("SELECT * FROM pending_ops WHERE state = 'rejected' AND type = ? AND ")
                        + memberOpCondition() + QStringLiteral(" ORDER BY created_at");
    QList<SqlValue> args;
    args.append(text(type));
    args.append(text(memberId));
    co_return readRows<db::PendingOpRow>(co_await ex.customSelect(sql, args));
}

QCoro::Task<bool> MembersRepository::hasPendingOps(QString memberId)
{
    const auto keep = frame::keepAlive(this);
    const QString sql = QStringLiteral("SELECT 1 FROM pending_ops WHERE state = 'pending' AND ") + memberOpCondition()
                        + QStringLiteral(" LIMIT 1");
    QList<SqlValue> args;
    args.append(text(memberId));
    const QList<db::ResultRow> rows = co_await db_->customSelect(sql, args);
    co_return !rows.isEmpty();
}

QCoro::Task<void> MembersRepository::deleteMember(QString memberId)
{
    const auto keep = frame::keepAlive(this);
    const DateTime now = clock_();
    const qint64 user = currentUserId();
    db::MembersCompanion row;
    row.deletedAt = std::optional<DateTime>(now);
    row.syncedAt = std::optional<DateTime>();
    sync::OutboxPayload payload;
    payload.add(QStringLiteral("id"), memberId);
    auto body = [&](db::DbExecutor& tx) -> QCoro::Task<void> {
        const QString where = QStringLiteral("id = ?");
        QList<SqlValue> args;
        args.append(text(memberId));
        co_await tx.update(tx.database().members(), row, where, args);
        co_await sync::appendOutboxOp(tx, payload, user, sync::op::memberDelete);
    };
    co_await db_->transaction(body);
    poke();
}

MemberDetail readMemberDetail(db::DbWork& work, db::MemberRow member, int expiringWindowDays, const DateTime& now)
{
    MemberDetail d;
    d.member = std::move(member);
    QList<SqlValue> args;
    args.append(text(d.member.id));
    // Subscriptions with their freezes in one statement: each subscription comes once per
    // freeze, or once with no freeze.
    static const QString subsSql = QStringLiteral(
        "SELECT s.*, f.created_at AS \"f.created_at\", f.updated_at AS \"f.updated_at\", "
        "f.synced_at AS \"f.synced_at\", f.id AS \"f.id\", f.subscription_id AS \"f.subscription_id\", "
        "f.frozen_at AS \"f.frozen_at\", f.resumed_at AS \"f.resumed_at\", f.days AS \"f.days\", "
        "f.reason AS \"f.reason\", f.performed_by AS \"f.performed_by\" "
        "FROM subscriptions s LEFT JOIN subscription_freezes f ON f.subscription_id = s.id "
        "WHERE s.member_id = ? ORDER BY s.starts_at DESC, s.id, f.rowid");
    const QString freezePrefix = QStringLiteral("f");
    db::ColumnPositions subAt, freezeAt;
    int freezeId = -1;
    work.forEachRow(subsSql, args, [&](const db::RowReader& r) {
        if (subAt.empty()) {
            subAt = db::SubscriptionRow::positionsIn(r);
            freezeAt = db::SubscriptionFreezeRow::positionsIn(r, freezePrefix);
            freezeId = r.columnIndex(u"f.id");
        }
        db::SubscriptionRow s = db::SubscriptionRow::readRow(r, subAt);
        if (d.subscriptions.isEmpty() || s.id != d.subscriptions.last().id) {
            d.subscriptions.append(std::move(s));
        }
        if (freezeId >= 0 && !r.isNull(freezeId)) {
            d.freezes.append(db::SubscriptionFreezeRow::readRow(r, freezeAt));
        }
    });
    static const QString paySql = QStringLiteral("SELECT * FROM payments WHERE member_id = ? ORDER BY paid_at DESC");
    d.payments = work.selectRows<db::PaymentRow>(paySql, args);
    static const QString recentSql =
        QStringLiteral("SELECT * FROM checkins WHERE member_id = ? ORDER BY checked_in_at DESC LIMIT 20");
    d.recentCheckins = work.selectRows<db::CheckinRow>(recentSql, args);
    d.state = subscriptions::memberSubscriptionState(expiringWindowDays, d.freezes, now, d.subscriptions);
    return d;
}

QCoro::Task<std::optional<MemberDetail>> MembersRepository::loadDetail(QString memberId)
{
    const auto keep = frame::keepAlive(this);
    const int window = window_;
    const DateTime now = clock_();
    // The member and all its detail in one request to the database.
    std::function<std::optional<MemberDetail>(db::DbWork&)> work = [&memberId, window,
                                                                    now](db::DbWork& w) -> std::optional<MemberDetail> {
        QList<SqlValue> args;
        args.append(text(memberId));
        static const QString memberSql = QStringLiteral("SELECT * FROM members WHERE id = ? LIMIT 1");
        QList<db::MemberRow> found = w.selectRows<db::MemberRow>(memberSql, args);
        if (found.isEmpty() || found.first().deletedAt) {
            return std::nullopt;
        }
        return readMemberDetail(w, std::move(found.first()), window, now);
    };
    co_return co_await db_->onWorker<std::optional<MemberDetail>>(std::move(work));
}

QCoro::Task<MemberDetail> MembersRepository::loadDetailOf(db::MemberRow member)
{
    const auto keep = frame::keepAlive(this);
    const int window = window_;
    const DateTime now = clock_();
    std::function<MemberDetail(db::DbWork&)> work = [&member, window, now](db::DbWork& w) {
        return readMemberDetail(w, std::move(member), window, now);
    };
    co_return co_await db_->onWorker<MemberDetail>(std::move(work));
}

QCoro::Task<QList<db::CheckinRow>> MembersRepository::recentCheckins(QString memberId)
{
    const auto keep = frame::keepAlive(this);
    QList<SqlValue> args;
    args.append(text(memberId));
    const QString sql =
        QStringLiteral("SELECT * FROM checkins WHERE member_id = ? ORDER BY checked_in_at DESC LIMIT 20");
    co_return readRows<db::CheckinRow>(co_await db_->customSelect(sql, args));
}

namespace {

// A reload's members, captured on the database worker as the stored bytes and decoded
// later, in parallel on the thread pool: id, membership_number, is_provisional_number,
// name, phone, gender, photo_local_path, photo_cached_path, activity, needs_fix, joined_at.
void readListMembers(db::DbWork& work, db::RawRows& out)
{
    static const QString sql = QStringLiteral(
        "SELECT id, membership_number, is_provisional_number, name, phone, gender, photo_local_path, "
        "photo_cached_path, activity, needs_fix, joined_at FROM members WHERE deleted_at IS NULL");
    const QList<SqlValue> none;
    work.forEachRow(sql, none, [&out](const db::RowReader& r) { out.append(r); });
}

}  // namespace

// Every subscription and open freeze, grouped by member id, as read at one point. They
// change only with writes to those two tables, so reloads after any other write (a
// member's edit) share the last one instead of reading 100,000 rows again. Never changed
// once grouped.
struct ListSubscriptions {
    // id, member_id, starts_at, ends_at, status: as read, let go once grouped.
    db::RawRows rows;
    QList<std::pair<QString, db::SubscriptionFreezeRow>> openFreezes;  // member id, freeze
    // What a member's state needs of a subscription; the id only where the member has an
    // open freeze (a freeze names its subscription).
    struct Sub {
        DateTime startsAt, endsAt;
        db::SubscriptionStatus status{};
        QString id;
    };
    // A member's subscriptions are subs[first[g] .. first[g + 1]), in the query's order,
    // where g = groupOf[member id (UTF-8)].
    QHash<QByteArray, qsizetype> groupOf;
    std::vector<qsizetype> first;
    std::vector<Sub> subs;
    QHash<QByteArray, QList<db::SubscriptionFreezeRow>> freezes;  // by member id (UTF-8)
    // The write counts of both tables noted before the read.
    std::pair<quint64, quint64> readAt;
};

namespace {

void readListSubscriptions(db::DbWork& work, ListSubscriptions& out)
{
    static const QString subsSql =
        QStringLiteral("SELECT id, member_id, starts_at, ends_at, status FROM subscriptions");
    // A freeze whose subscription is gone belongs to no member's state.
    static const QString freezeSql = QStringLiteral(
        "SELECT f.id, f.subscription_id, s.member_id FROM subscription_freezes f "
        "JOIN subscriptions s ON s.id = f.subscription_id WHERE f.resumed_at IS NULL");
    const QList<SqlValue> none;
    work.forEachRow(subsSql, none, [&out](const db::RowReader& r) { out.rows.append(r); });
    work.forEachRow(freezeSql, none, [&out](const db::RowReader& r) {
        auto& entry = out.openFreezes.emplace_back();
        entry.second.id = r.text(0);
        entry.second.subscriptionId = r.text(1);
        entry.first = r.text(2);
    });
}

template <typename E>
bool parseEnumBytes(QByteArrayView bytes, E& out);

void groupByMember(ListSubscriptions& s)
{
    s.freezes.clear();
    for (const auto& [memberId, freeze] : s.openFreezes) {
        s.freezes[memberId.toUtf8()].append(freeze);
    }
    s.openFreezes.clear();
    const db::RawRows& rows = s.rows;
    const qsizetype total = rows.size();
    s.groupOf.clear();
    s.groupOf.reserve(total);
    std::vector<qsizetype> groupOfRow(static_cast<std::size_t>(total));
    s.first.clear();
    for (qsizetype k = 0; k < total; ++k) {
        const QByteArrayView memberId = rows.bytes(k, 1);
        auto g = s.groupOf.find(QByteArray::fromRawData(memberId.data(), memberId.size()));
        if (g == s.groupOf.end()) {
            g = s.groupOf.insert(memberId.toByteArray(), qsizetype(s.first.size()));
            s.first.push_back(0);
        }
        ++s.first[std::size_t(*g)];  // counted first
        groupOfRow[std::size_t(k)] = *g;
    }
    qsizetype next = 0;
    for (qsizetype& f : s.first) {
        const qsizetype count = f;
        f = next;
        next += count;
    }
    s.first.push_back(next);
    std::vector<qsizetype> cursor(s.first.begin(), s.first.end() - 1);
    s.subs.assign(std::size_t(total), {});
    for (qsizetype k = 0; k < total; ++k) {
        ListSubscriptions::Sub& sub = s.subs[std::size_t(cursor[std::size_t(groupOfRow[std::size_t(k)])]++)];
        sub.startsAt = rows.instant(k, 2);
        sub.endsAt = rows.instant(k, 3);
        if (!parseEnumBytes(rows.bytes(k, 4), sub.status)) {
            throw db::DbError(db::DbError::Kind::InvalidArgument, QStringLiteral("Unknown subscription status"),
                              rows.text(k, 4));
        }
        const QByteArrayView memberId = rows.bytes(k, 1);
        if (s.freezes.contains(QByteArray::fromRawData(memberId.data(), memberId.size()))) {
            sub.id = rows.text(k, 0);
        }
    }
    // Kept, the rows would be twice the size of what the states need of them.
    s.rows = db::RawRows();
}

// A stored enum name, read from its bytes.
template <typename E>
bool parseEnumBytes(QByteArrayView bytes, E& out)
{
    char16_t wide[32];
    if (bytes.size() > qsizetype(std::size(wide))) {
        return false;
    }
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        wide[k] = static_cast<unsigned char>(bytes[k]);
    }
    return db::tryParseEnum(QStringView(wide, bytes.size()), out);
}

std::string_view view(QByteArrayView v)
{
    return std::string_view(v.data(), std::size_t(v.size()));
}

// A name's first 16 bytes as two big-endian numbers, padded with zeros: comparing these
// orders names as their bytes do, unless they tie.
struct NameKey {
    quint64 high = 0;
    quint64 low = 0;
    std::string_view name;
    qsizetype row = 0;
};

quint64 bigEndianAt(std::string_view s, std::size_t from)
{
    quint64 v = 0;
    for (std::size_t k = from; k < from + 8; ++k) {
        v = (v << 8) | (k < s.size() ? static_cast<unsigned char>(s[k]) : 0u);
    }
    return v;
}

// The members' rows in name order: SQLite's default order of texts, the order of their
// UTF-8 bytes, which is how string_view compares them; equal names keep the query's order.
void nameOrder(const db::RawRows& members, std::vector<NameKey>& keys, std::vector<qsizetype>& order)
{
    // Sorted here rather than by the query: an ORDER BY made the query several times slower
    // at 50,000 members. The sort compares the keys' numbers and reads a name itself only on
    // a tie, so it seldom leaves the keys' own memory.
    keys.resize(std::size_t(members.size()));
    for (qsizetype i = 0; i < members.size(); ++i) {
        const std::string_view name = view(members.bytes(i, 3));
        keys[std::size_t(i)] = NameKey{bigEndianAt(name, 0), bigEndianAt(name, 8), name, i};
    }
    std::sort(keys.begin(), keys.end(), [](const NameKey& a, const NameKey& b) {
        if (a.high != b.high) {
            return a.high < b.high;
        }
        if (a.low != b.low) {
            return a.low < b.low;
        }
        const int c = a.name.compare(b.name);
        return c != 0 ? c < 0 : a.row < b.row;
    });
    order.resize(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        order[k] = keys[k].row;
    }
}

// The list's form of member row i, straight from its stored bytes.
MemberListItem readListItem(const db::RawRows& r, qsizetype i)
{
    std::optional<db::Gender> gender;
    if (db::Gender g{}; !r.isNull(i, 5) && parseEnumBytes(r.bytes(i, 5), g)) {
        gender = g;
    }
    // A joining time that does not parse fails the load, as the detail's read would.
    (void)r.instant(i, 10);
    const QString id = r.text(i, 0);
    const QString number = r.text(i, 1);
    const QString name = r.text(i, 3);
    const std::optional<QString> phone = r.optionalText(i, 4);
    const QString photo = r.text(i, r.isNull(i, 6) ? 7 : 6);
    std::optional<QStringView> phoneView;
    if (phone) {
        phoneView = QStringView(*phone);
    }
    return MemberListItem::fromCells(id, number, r.integer(i, 2) != 0, name, phoneView, gender, photo,
                                     r.bytes(i, 8) == QByteArrayView("dormant"), !r.isNull(i, 9));
}

// A row's cells as one number, nulls told apart from empty texts.
quint64 cellsHash(const db::RawRows& r, qsizetype i)
{
    size_t h = 0x9e3779b97f4a7c15ull;
    for (int c = 0; c < r.columns(); ++c) {
        h = r.isNull(i, c) ? qHashMulti(h, c, -1) : qHash(r.bytes(i, c), h + size_t(c));
    }
    return quint64(h);
}

quint64 idHash(QByteArrayView id)
{
    return quint64(qHash(id, 0));
}

// The last reload's list, by member id, with the cells each item was made from as a
// number: the rows themselves are not kept (they were as large as the list).
struct PreviousList {
    const QHash<quint64, qsizetype>& at;  // id's hash → position in `items`
    const std::vector<quint64>& cells;    // position → its row's cells hash
    const QList<MemberListItem>& items;
};

// Items [from, to) of a reload, in name order: each member decoded, with its match keys,
// or copied from the last list when its row reads the same (decoding is a function of
// the row's cells alone). Notes each item's id and cells hashes for the next reload.
void buildMembers(const db::RawRows& members, const std::vector<qsizetype>& byName, const PreviousList& previous,
                  qsizetype from, qsizetype to, MemberListItem* out, quint64* ids, quint64* cells)
{
    for (qsizetype k = from; k < to; ++k) {
        MemberListItem& item = out[k];
        const qsizetype i = byName[std::size_t(k)];
        const QByteArrayView id = members.bytes(i, 0);
        ids[k] = idHash(id);
        cells[k] = cellsHash(members, i);
        if (const auto j = previous.at.constFind(ids[k]); j != previous.at.cend()
            && previous.cells[std::size_t(*j)] == cells[k]
            && QAnyStringView::compare(QUtf8StringView(id), previous.items.at(*j).text(MemberListItem::idText)) == 0) {
            item = previous.items.at(*j);  // its state follows
            continue;
        }
        item = readListItem(members, i);
    }
}

// The states of member rows [from, to), from each member's subscriptions and open
// freezes; independent of the name order, so they are worked out while the names are
// still being sorted and decoded.
void buildStates(const db::RawRows& members, const ListSubscriptions& subs, qsizetype from, qsizetype to, int window,
                 const DateTime& now, std::vector<ListState>& states)
{
    const QList<db::SubscriptionFreezeRow> noFreezes;
    QList<db::SubscriptionRow> list;
    for (qsizetype i = from; i < to; ++i) {
        list.clear();
        const QByteArrayView id = members.bytes(i, 0);
        const QByteArray key = QByteArray::fromRawData(id.data(), id.size());
        if (const auto g = subs.groupOf.constFind(key); g != subs.groupOf.cend()) {
            for (qsizetype s = subs.first[std::size_t(*g)]; s < subs.first[std::size_t(*g + 1)]; ++s) {
                const ListSubscriptions::Sub& sub = subs.subs[std::size_t(s)];
                db::SubscriptionRow& row = list.emplace_back();
                row.id = sub.id;
                row.startsAt = sub.startsAt;
                row.endsAt = sub.endsAt;
                row.status = sub.status;
            }
        }
        const QList<db::SubscriptionFreezeRow>* frozen = &noFreezes;
        if (!subs.freezes.isEmpty()) {
            const auto f = subs.freezes.constFind(key);
            if (f != subs.freezes.cend()) {
                frozen = &*f;
            }
        }
        states[std::size_t(i)] = ListState::of(subscriptions::memberSubscriptionState(window, *frozen, now, list));
    }
}

// [from, to) ranges that split `total` items among the pool's threads.
QList<std::pair<qsizetype, qsizetype>> slicesOf(qsizetype total)
{
    const qsizetype slices = std::clamp<qsizetype>(QThread::idealThreadCount(), 1, 8);
    const qsizetype step = std::max<qsizetype>(1, (total + slices - 1) / slices);
    QList<std::pair<qsizetype, qsizetype>> out;
    for (qsizetype from = 0; from < total; from += step) {
        out.append({from, std::min(total, from + step)});
    }
    return out;
}

// The list is one block of tens of megabytes, fresh from the system on every reload; with
// small pages, faulting it in cost more than everything else in the reload together.
void adviseHugePages(void* data, qsizetype bytes)
{
#ifdef __linux__
    const auto page = std::uintptr_t(2) << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + std::uintptr_t(bytes)) & ~(page - 1);
    if (end > begin) {
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

// The first failure of the pool's tasks, rethrown on the caller's thread once they end.
class TaskFailure {
public:
    template <typename F>
    std::function<void()> guard(F f)
    {
        return [this, f = std::move(f)] { run(f); };
    }
    // Runs `f` here, keeping its failure instead of letting it go on.
    template <typename F>
    void run(F&& f)
    {
        try {
            f();
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!first_) {
                first_ = std::current_exception();
            }
        }
    }
    void rethrow()
    {
        std::lock_guard lock(mutex_);
        if (first_) {
            std::rethrow_exception(first_);
        }
    }

private:
    std::mutex mutex_;
    std::exception_ptr first_;
};

}  // namespace

struct ListScratch {
    // The members' rows, as read (see readListMembers).
    db::RawRows members;
    std::vector<NameKey> keys;
    std::vector<qsizetype> order;         // member rows in name order
    std::vector<ListState> states;        // by member row
    // The hashes of the list's items, by position: of their ids and of their rows' cells.
    std::vector<quint64> ids, cells;
    // The last reload's list (shared with whoever received it) and its hashes.
    QList<MemberListItem> previousItems;
    std::vector<quint64> previousIds, previousCells;
    QHash<quint64, qsizetype> previousAt;  // id's hash → position
};

// Slices shared between a pool task and the helpers it called in. The caller takes slices
// too and waits only for helpers already at work: a blocking map from a pool task would wait
// for threads that may never come (with two cores, the two tasks that use this hold the
// whole pool and wait for each other's maps).
struct SliceRun {
    QList<std::pair<qsizetype, qsizetype>> slices;
    std::atomic<qsizetype> next{0};
    std::mutex mutex;
    std::condition_variable idle;
    int working = 0;
    bool closed = false;  // the caller has left: late helpers must not touch its work
    const std::function<void(const std::pair<qsizetype, qsizetype>&)>* run = nullptr;

    void takeSlices()
    {
        for (qsizetype i = next++; i < slices.size(); i = next++) {
            (*run)(slices[i]);
        }
    }
};

// Runs `work(from, to)` over [0, total) in slices, on this thread and on idle pool threads; a
// slice that throws leaves its failure in `failure`.
template <typename F>
void inSlices(qsizetype total, TaskFailure& failure, F work)
{
    const std::function<void(const std::pair<qsizetype, qsizetype>&)> runSlice =
        [&failure, &work](const std::pair<qsizetype, qsizetype>& r) { failure.run([&] { work(r.first, r.second); }); };
    auto state = std::make_shared<SliceRun>();
    state->slices = slicesOf(total);
    state->run = &runSlice;
    for (qsizetype i = 1; i < state->slices.size(); ++i) {
        const bool started = QThreadPool::globalInstance()->tryStart([state] {
            {
                std::lock_guard lock(state->mutex);
                if (state->closed) {
                    return;
                }
                ++state->working;
            }
            state->takeSlices();
            std::lock_guard lock(state->mutex);
            if (--state->working == 0) {
                state->idle.notify_all();
            }
        });
        if (!started) {
            break;  // no idle thread: this one does the rest
        }
    }
    state->takeSlices();
    std::unique_lock lock(state->mutex);
    state->closed = true;
    state->idle.wait(lock, [&] { return state->working == 0; });
}

QCoro::Task<QList<MemberListItem>> MembersRepository::loadList()
{
    const auto keep = frame::keepAlive(this);
    // The reads keep the stored bytes: the worker only copies them, and the decoding happens
    // on the thread pool, in parallel. Nothing of the rows passes through this thread.
    std::shared_ptr<ListScratch> scratch = std::exchange(spareScratch_, nullptr);
    if (!scratch) {
        scratch = std::make_shared<ListScratch>();
    }
    std::swap(scratch->ids, scratch->previousIds);
    std::swap(scratch->cells, scratch->previousCells);
    scratch->members.clear();
    const int window = window_;
    const DateTime now = clock_();
    // Noted before reading: a write to either table from here on makes the next reload
    // read them again.
    const std::pair<quint64, quint64> subscriptionWrites{db_->writesTo(QStringLiteral("subscriptions")),
                                                         db_->writesTo(QStringLiteral("subscription_freezes"))};
    std::shared_ptr<const ListSubscriptions> subs;
    std::shared_ptr<ListSubscriptions> freshSubs;
    if (subscriptionsCache_ && subscriptionsCache_->readAt == subscriptionWrites) {
        subs = subscriptionsCache_;
    } else {
        // The last one's memory is refilled when no other reload still uses it.
        freshSubs = std::exchange(subscriptionsCache_, nullptr);
        if (!freshSubs || freshSubs.use_count() > 1) {
            freshSubs = std::make_shared<ListSubscriptions>();
        }
        freshSubs->rows.clear();
        freshSubs->openFreezes.clear();
        freshSubs->readAt = subscriptionWrites;
        subs = freshSubs;
    }
    auto failure = std::make_shared<TaskFailure>();
    auto items = std::make_shared<QList<MemberListItem>>();
    struct Started {
        QFuture<void> allocating;
        QFuture<void> indexing;
        QFuture<void> members;
        QFuture<void> grouping;
        QFuture<void> states;
    };
    auto started = std::make_shared<Started>();

    // The list is one block of tens of megabytes, fresh from the system each time: it is
    // made while the rows are read, as long as the last reload's, and fitted afterwards.
    const qsizetype expected = scratch->previousItems.size();
    std::function<void()> allocate = failure->guard([items, expected] {
        if (expected > 0) {
            const qsizetype room = expected + expected / 64 + 64;
            items->reserve(room);
            adviseHugePages(items->data(), room * qsizetype(sizeof(MemberListItem)));
            items->resize(expected);
        }
    });
    started->allocating = QtConcurrent::run(allocate);
    std::function<void()> index = failure->guard([scratch] {
        scratch->previousAt.clear();
        if (scratch->previousItems.isEmpty()) {
            return;
        }
        scratch->previousAt.reserve(scratch->previousItems.size());
        for (std::size_t j = 0; j < scratch->previousIds.size(); ++j) {
            scratch->previousAt.insert(scratch->previousIds[j], qsizetype(j));
        }
    });
    started->indexing = QtConcurrent::run(index);

    // As soon as the members are in, the pool orders them by name and decodes them into
    // the list; their states are worked out beside that once the subscriptions are grouped.
    std::function<void()> membersTask = failure->guard([scratch, items, failure, started] {
        nameOrder(scratch->members, scratch->keys, scratch->order);
        const qsizetype total = scratch->members.size();
        started->allocating.waitForFinished();
        started->indexing.waitForFinished();
        if (items->capacity() < total) {
            items->reserve(total);
            adviseHugePages(items->data(), total * qsizetype(sizeof(MemberListItem)));
        }
        items->resize(total);
        MemberListItem* out = items->data();
        scratch->ids.resize(std::size_t(total));
        scratch->cells.resize(std::size_t(total));
        const PreviousList previous{scratch->previousAt, scratch->previousCells, scratch->previousItems};
        inSlices(total, *failure, [&scratch, &previous, out](qsizetype from, qsizetype to) {
            buildMembers(scratch->members, scratch->order, previous, from, to, out, scratch->ids.data(),
                         scratch->cells.data());
        });
    });
    std::function<void()> statesTask = failure->guard([scratch, subs, failure, window, now] {
        const qsizetype total = scratch->members.size();
        scratch->states.resize(std::size_t(total));
        inSlices(total, *failure, [&scratch, &subs, window, &now](qsizetype from, qsizetype to) {
            buildStates(scratch->members, *subs, from, to, window, now, scratch->states);
        });
    });
    const bool reuse = !freshSubs;
    std::function<void(db::DbWork&)> readMembers = [scratch, started, membersTask, statesTask, reuse](db::DbWork& w) {
        readListMembers(w, scratch->members);
        started->members = QtConcurrent::run(membersTask);
        if (reuse) {
            started->states = QtConcurrent::run(statesTask);
        }
    };
    if (reuse) {
        co_await db_->onWorker<void>(std::move(readMembers));
    } else {
        // The members and the subscriptions are read at the same time, on two connections.
        std::function<void()> groupTask = failure->guard([freshSubs] { groupByMember(*freshSubs); });
        std::function<void(db::DbWork&)> readSubscriptions = [freshSubs, started, groupTask](db::DbWork& w) {
            readListSubscriptions(w, *freshSubs);
            started->grouping = QtConcurrent::run(groupTask);
        };
        co_await db_->readSideBySide(std::move(readMembers), std::move(readSubscriptions));
        QFuture<void> grouping = started->grouping;
        co_await grouping;
        started->states = QtConcurrent::run(statesTask);
    }
    QFuture<void> members = started->members;
    QFuture<void> states = started->states;
    co_await members;
    co_await states;
    // A task that failed (a stored text that does not parse) fails the reload.
    failure->rethrow();

    MemberListItem* out = items->data();
    std::function<void()> placeStates = failure->guard([scratch, failure, out] {
        inSlices(scratch->members.size(), *failure, [&scratch, out](qsizetype from, qsizetype to) {
            for (qsizetype k = from; k < to; ++k) {
                out[k].state = scratch->states[std::size_t(scratch->order[std::size_t(k)])];
            }
        });
    });
    QFuture<void> placed = QtConcurrent::run(placeStates);
    co_await placed;
    failure->rethrow();
    membersTask = nullptr;
    statesTask = nullptr;
    placeStates = nullptr;
    if (freshSubs && (!subscriptionsCache_ || subscriptionsCache_->readAt <= subscriptionWrites)) {
        subscriptionsCache_ = std::move(freshSubs);
    }
    QList<MemberListItem> result = std::move(*items);
    // What is let go here can be tens of megabytes: freed on the pool, not on this thread.
    if (QList<MemberListItem> old = std::exchange(scratch->previousItems, result); !old.isEmpty()) {
        releaseOnPool(std::move(old));
    }
    // The rows and their sort keys were only needed to make the list: kept between reloads
    // they would hold as much memory as the list itself.
    releaseOnPool(std::exchange(scratch->members, db::RawRows()));
    releaseOnPool(std::exchange(scratch->keys, {}));
    releaseOnPool(std::exchange(scratch->states, {}));
    releaseOnPool(std::exchange(scratch->order, {}));
    scratch->previousAt = {};
    if (std::shared_ptr<ListScratch> displaced = std::exchange(spareScratch_, std::move(scratch))) {
        releaseOnPool(std::move(displaced));
    }
    co_return result;
}

// ---- ReloadOnChange ----

ReloadOnChange::ReloadOnChange(db::AppDatabase& database, const QSet<QString>& tables, Load load,
                               std::function<void(std::exception_ptr)> onError, QObject* parent)
    : QObject(parent), database_(&database), tables_(tables), load_(std::move(load)), onError_(std::move(onError))
{
    const QString sql = QStringLiteral("SELECT 1");
    database.watchCustom(sql, QList<SqlValue>(), tables)
        .listen(
            this, [this](const QList<db::ResultRow>&) { trigger(); },
            [this](const std::exception_ptr& e) {
                if (onError_) {
                    onError_(e);
                }
            });
}

quint64 ReloadOnChange::writesNow() const
{
    quint64 writes = 0;
    if (database_) {
        for (const QString& table : tables_) {
            writes += database_->writesTo(table);
        }
    }
    return writes;
}

void ReloadOnChange::trigger()
{
    // The watch reports a burst of commits more than once; what a started load could see
    // needs no other load.
    const bool seen = startedAt_ && *startedAt_ == writesNow();
    if (running_) {
        pending_ = pending_ || !seen;
        return;
    }
    if (seen) {
        return;
    }
    drive(QPointer<ReloadOnChange>(this));
}

QCoro::Task<void> ReloadOnChange::drive(QPointer<ReloadOnChange> self)
{
    self->running_ = true;
    do {
        self->pending_ = false;
        self->startedAt_ = self->writesNow();
        Load load = self->load_;
        try {
            co_await load();
        } catch (...) {
            if (self) {
                // A failed load saw nothing: the next report loads again.
                self->startedAt_.reset();
                if (self->onError_) {
                    self->onError_(std::current_exception());
                }
            }
        }
        if (!self) {
            co_return;
        }
    } while (self->pending_);
    self->running_ = false;
}

}  // namespace korvane::members
