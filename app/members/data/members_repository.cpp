#include "app/members/data/members_repository.h"

#include "app/frame/name_rules.h"
#include "app/database/raw_rows.h"
#include "app/members/data/members_filter.h"

#include <QCoroFuture>
#include <QHash>
#include <mutex>
#ifdef __linux__
#include <sys/mman.h>
#endif
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <QUuid>

namespace korvane::members {

using db::DateTime;
using db::SqlValue;

namespace {

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

SqlValue text(const QString& s) { return SqlValue(s); }
SqlValue optText(const std::optional<QString>& s) { return s ? SqlValue(*s) : SqlValue(); }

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

QString memberPayloadFragment(const QString& memberId)
{
    sync::OutboxPayload p;
    p.add(QStringLiteral("id"), memberId);
    const QString t = p.toJsonText();
    return t.mid(1, t.size() - 2);  // without the braces
}

MembersRepository::MembersRepository(db::AppDatabase& database, UserIdSource currentUserId, Clock clock,
                                     int expiringWindowDays, SyncPoke poke)
    : db_(&database), userId_(std::move(currentUserId)), clock_(std::move(clock)), window_(expiringWindowDays),
      poke_(std::move(poke))
{
}

QCoro::Task<QString> MembersRepository::nextProvisionalNumber()
{
    const QString sql = QStringLiteral("SELECT membership_number FROM members");
    const QList<db::ResultRow> rows = co_await db_->customSelect(sql);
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

QCoro::Task<QString> MembersRepository::create(MemberEditInput input)
{
    const QString id = newId();
    const QString number = co_await nextProvisionalNumber();
    const DateTime now = clock_();
    const qint64 user = currentUserId();

    db::MembersCompanion row = db::MembersCompanion::insert(id, number, input.name.trimmed(), now);
    row.isProvisionalNumber = true;
    row.phone = input.phone;
    row.birthDate = input.birthDate;
    row.gender = input.gender;
    row.photoLocalPath = input.photoPath;
    row.notes = normalizedNotes(input.notes);
    row.createdAt = std::optional<DateTime>(now);
    row.updatedAt = std::optional<DateTime>(now);
    const sync::OutboxPayload payload = memberPayload(id, number, input, now);

    auto body = [&](db::DbExecutor& tx) -> QCoro::Task<void> {
        co_await tx.insert(tx.database().members(), row);
        co_await sync::appendOutboxOp(tx, payload, user, sync::op::memberCreate);
        if (input.photoPath) {
            co_await queuePhoto(tx, id, input.photoPath);
        }
    };
    co_await db_->transaction(body);
    poke();
    co_return id;
}

QCoro::Task<void> MembersRepository::update(QString memberId, MemberEditInput input)
{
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
    // A queued upload keeps its attempts and last error for the same file; another
    // picture (or a removal) starts counting again, so a given-up photo can be retried.
    const QString sql = QStringLiteral(
        "INSERT INTO photo_uploads (member_id, local_path, created_at) VALUES (?, ?, ?) "
        "ON CONFLICT(member_id) DO UPDATE SET "
        "attempts = CASE WHEN photo_uploads.local_path IS excluded.local_path THEN photo_uploads.attempts ELSE 0 END, "
        "last_error = CASE WHEN photo_uploads.local_path IS excluded.local_path THEN photo_uploads.last_error ELSE NULL END, "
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
    co_return co_await rejectedOps(*db_, memberId, type);
}

QCoro::Task<QList<db::PendingOpRow>> MembersRepository::rejectedOps(db::DbExecutor& ex, QString memberId, QString type)
{
    // The member id travels as a bound value; instr() needs no escaping of LIKE wildcards.
    const QString sql = QStringLiteral(
        "SELECT * FROM pending_ops WHERE state = 'rejected' AND type = ? AND instr(payload, ?) > 0 "
        "ORDER BY created_at");
    QList<SqlValue> args;
    args.append(text(type));
    args.append(text(memberPayloadFragment(memberId)));
    co_return readRows<db::PendingOpRow>(co_await ex.customSelect(sql, args));
}

QCoro::Task<bool> MembersRepository::hasPendingOps(QString memberId)
{
    const QString sql =
        QStringLiteral("SELECT 1 FROM pending_ops WHERE state = 'pending' AND instr(payload, ?) > 0 LIMIT 1");
    QList<SqlValue> args;
    args.append(text(memberPayloadFragment(memberId)));
    const QList<db::ResultRow> rows = co_await db_->customSelect(sql, args);
    co_return !rows.isEmpty();
}

QCoro::Task<void> MembersRepository::deleteMember(QString memberId)
{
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
    const int window = window_;
    const DateTime now = clock_();
    // The member and all its detail in one request to the database.
    std::function<std::optional<MemberDetail>(db::DbWork&)> work =
        [&memberId, window, now](db::DbWork& w) -> std::optional<MemberDetail> {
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
    const int window = window_;
    const DateTime now = clock_();
    std::function<MemberDetail(db::DbWork&)> work = [&member, window, now](db::DbWork& w) {
        return readMemberDetail(w, std::move(member), window, now);
    };
    co_return co_await db_->onWorker<MemberDetail>(std::move(work));
}

QCoro::Task<QList<db::CheckinRow>> MembersRepository::recentCheckins(QString memberId)
{
    QList<SqlValue> args;
    args.append(text(memberId));
    const QString sql =
        QStringLiteral("SELECT * FROM checkins WHERE member_id = ? ORDER BY checked_in_at DESC LIMIT 20");
    co_return readRows<db::CheckinRow>(co_await db_->customSelect(sql, args));
}

namespace {

// What one reload reads, captured on the database worker as the stored bytes; the rows are
// decoded later, in parallel on the thread pool.
struct ListRows {
    // id, membership_number, is_provisional_number, name, phone, gender, photo_local_path,
    // photo_cached_path, activity, needs_fix, joined_at
    db::RawRows members;
    // id, member_id, starts_at, ends_at, status
    db::RawRows subscriptions;
    QList<std::pair<QString, db::SubscriptionFreezeRow>> openFreezes;  // member id, freeze
};

void readListMembers(db::DbWork& work, ListRows& out)
{
    static const QString sql = QStringLiteral(
        "SELECT id, membership_number, is_provisional_number, name, phone, gender, photo_local_path, "
        "photo_cached_path, activity, needs_fix, joined_at FROM members WHERE deleted_at IS NULL");
    const QList<SqlValue> none;
    work.forEachRow(sql, none, [&out](const db::RowReader& r) { out.members.append(r); });
}

void readListSubscriptions(db::DbWork& work, ListRows& out)
{
    static const QString subsSql = QStringLiteral("SELECT id, member_id, starts_at, ends_at, status FROM subscriptions");
    // A freeze whose subscription is gone belongs to no member's state.
    static const QString freezeSql = QStringLiteral(
        "SELECT f.id, f.subscription_id, s.member_id FROM subscription_freezes f "
        "JOIN subscriptions s ON s.id = f.subscription_id WHERE f.resumed_at IS NULL");
    const QList<SqlValue> none;
    work.forEachRow(subsSql, none, [&out](const db::RowReader& r) { out.subscriptions.append(r); });
    work.forEachRow(freezeSql, none, [&out](const db::RowReader& r) {
        auto& entry = out.openFreezes.emplace_back();
        entry.second.id = r.text(0);
        entry.second.subscriptionId = r.text(1);
        entry.first = r.text(2);
    });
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

std::string_view view(QByteArrayView v) { return std::string_view(v.data(), std::size_t(v.size())); }

// The members' rows in name order: SQLite's default order of texts, the order of their
// UTF-8 bytes, which is how string_view compares them.
void nameOrder(const db::RawRows& members, std::vector<std::string_view>& names, std::vector<qsizetype>& order)
{
    // Sorted here rather than by the query: an ORDER BY made the query several times slower
    // at 50,000 members, and this runs beside the other preparations.
    names.resize(std::size_t(members.size()));
    order.resize(names.size());
    for (qsizetype i = 0; i < members.size(); ++i) {
        names[std::size_t(i)] = view(members.bytes(i, 3));
        order[std::size_t(i)] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&names](qsizetype a, qsizetype b) {
        return names[std::size_t(a)] < names[std::size_t(b)];
    });
}

// Each member's subscriptions (rows of ListRows::subscriptions) and open freezes, by the
// member's row in ListRows::members. The subscriptions of member i are
// subscriptionRows[first[i] .. first[i + 1]).
struct ByMember {
    std::vector<qsizetype> first;
    std::vector<qsizetype> subscriptionRows;
    std::vector<qsizetype> owner;  // the member row of each subscription row, or -1
    std::vector<qsizetype> next;
    QHash<qsizetype, QList<db::SubscriptionFreezeRow>> openFreezes;
};

// Where each member id sits in ListRows::members; made while the subscriptions are read.
using MemberPlaces = QHash<QByteArrayView, qsizetype>;

void placeMembers(const db::RawRows& members, MemberPlaces& place)
{
    place.clear();
    place.reserve(members.size());
    for (qsizetype i = 0; i < members.size(); ++i) {
        place.insert(members.bytes(i, 0), i);
    }
}

void groupByMember(const ListRows& rows, const MemberPlaces& place, ByMember& g)
{
    const qsizetype members = rows.members.size();
    const qsizetype subs = rows.subscriptions.size();
    g.owner.assign(std::size_t(subs), -1);
    g.first.assign(std::size_t(members + 1), 0);
    for (qsizetype k = 0; k < subs; ++k) {
        const auto at = place.constFind(rows.subscriptions.bytes(k, 1));
        if (at != place.cend()) {
            g.owner[std::size_t(k)] = *at;
            ++g.first[std::size_t(*at + 1)];
        }
    }
    for (qsizetype i = 0; i < members; ++i) {
        g.first[std::size_t(i + 1)] += g.first[std::size_t(i)];
    }
    g.subscriptionRows.resize(std::size_t(g.first[std::size_t(members)]));
    g.next.assign(g.first.begin(), g.first.end() - 1);
    for (qsizetype k = 0; k < subs; ++k) {  // in the query's order within each member
        if (const qsizetype m = g.owner[std::size_t(k)]; m >= 0) {
            g.subscriptionRows[std::size_t(g.next[std::size_t(m)]++)] = k;
        }
    }
    g.openFreezes.clear();
    for (const auto& [memberId, freeze] : rows.openFreezes) {
        const QByteArray key = memberId.toUtf8();
        const auto at = place.constFind(QByteArrayView(key));
        if (at != place.cend()) {
            g.openFreezes[*at].append(freeze);
        }
    }
}

void readMember(const db::RawRows& r, qsizetype i, db::MemberRow& m)
{
    m.id = r.text(i, 0);
    m.membershipNumber = r.text(i, 1);
    m.isProvisionalNumber = r.integer(i, 2) != 0;
    m.name = r.text(i, 3);
    m.phone = r.optionalText(i, 4);
    if (db::Gender gender{}; !r.isNull(i, 5) && parseEnumBytes(r.bytes(i, 5), gender)) {
        m.gender = gender;
    }
    m.photoLocalPath = r.optionalText(i, 6);
    m.photoCachedPath = r.optionalText(i, 7);
    m.activity = r.text(i, 8);
    m.needsFix = r.optionalText(i, 9);
    m.joinedAt = r.instant(i, 10);
}

// `memberId` is the owner's id, already decoded: the same text as the row's member_id.
void readSubscription(const db::RawRows& r, qsizetype k, const QString& memberId, db::SubscriptionRow& s)
{
    s.id = r.text(k, 0);
    s.memberId = memberId;
    s.startsAt = r.instant(k, 2);
    s.endsAt = r.instant(k, 3);
    if (!parseEnumBytes(r.bytes(k, 4), s.status)) {
        throw db::DbError(db::DbError::Kind::InvalidArgument, QStringLiteral("Unknown subscription status"),
                          r.text(k, 4));
    }
}

// Items [from, to) of a reload, in name order: each member decoded, with its match keys.
void buildMembers(const ListRows& rows, const std::vector<qsizetype>& byName, qsizetype from, qsizetype to,
                  MemberListItem* out)
{
    for (qsizetype k = from; k < to; ++k) {
        MemberListItem& item = out[k];
        readMember(rows.members, byName[std::size_t(k)], item.member);
        item.normalizedName = frame::normalizeArabicText(item.member.name);
        item.phoneDigits = digitsOnly(item.member.phone.value_or(QString()));
    }
}

// The states of items [from, to), from each member's subscriptions and open freezes.
void buildStates(const ListRows& rows, const std::vector<qsizetype>& byName, const ByMember& g, qsizetype from,
                 qsizetype to, int window, const DateTime& now, MemberListItem* out)
{
    const QList<db::SubscriptionFreezeRow> noFreezes;
    QList<db::SubscriptionRow> subs;
    for (qsizetype k = from; k < to; ++k) {
        const qsizetype i = byName[std::size_t(k)];
        subs.clear();
        for (qsizetype s = g.first[std::size_t(i)]; s < g.first[std::size_t(i + 1)]; ++s) {
            readSubscription(rows.subscriptions, g.subscriptionRows[std::size_t(s)], out[k].member.id,
                             subs.emplace_back());
        }
        const auto frozen = g.openFreezes.constFind(i);
        out[k].state = subscriptions::memberSubscriptionState(
            window, frozen == g.openFreezes.cend() ? noFreezes : *frozen, now, subs);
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
    ListRows rows;
    std::vector<std::string_view> names;
    std::vector<qsizetype> order;
    MemberPlaces places;
    ByMember grouped;

    void clear()
    {
        rows.members.clear();
        rows.subscriptions.clear();
        rows.openFreezes.clear();
    }
};

QCoro::Task<QList<MemberListItem>> MembersRepository::loadList()
{
    // The reads keep the stored bytes: the worker only copies them, and the decoding happens
    // on the thread pool, in parallel. Nothing of the rows passes through this thread.
    std::shared_ptr<ListScratch> scratch = std::exchange(spareScratch_, nullptr);
    if (!scratch) {
        scratch = std::make_shared<ListScratch>();
    }
    scratch->clear();
    const int window = window_;
    const DateTime now = clock_();
    auto failure = std::make_shared<TaskFailure>();
    auto items = std::make_shared<QList<MemberListItem>>();

    // The members and the subscriptions are read at the same time, on two connections. As
    // soon as the members are in, the pool orders them by name and decodes them into the
    // list, while the subscriptions are still being read.
    std::function<void()> membersTask = failure->guard([scratch, items, failure] {
        const qsizetype total = scratch->rows.members.size();
        // The list is one block of tens of megabytes: faulted in beside the sorting.
        std::function<void()> allocate = [items, total] {
            items->reserve(total);
            adviseHugePages(items->data(), total * qsizetype(sizeof(MemberListItem)));
            items->resize(total);
        };
        QFuture<void> allocating = QtConcurrent::run(allocate);
        nameOrder(scratch->rows.members, scratch->names, scratch->order);
        allocating.waitForFinished();
        MemberListItem* out = items->data();
        TaskFailure* f = failure.get();
        QtConcurrent::blockingMap(slicesOf(total), [&scratch, out, f](const std::pair<qsizetype, qsizetype>& r) {
            f->run([&] { buildMembers(scratch->rows, scratch->order, r.first, r.second, out); });
        });
    });
    std::function<void()> placeTask = failure->guard([scratch] { placeMembers(scratch->rows.members, scratch->places); });
    struct Started {
        QFuture<void> members;
        QFuture<void> placing;
    };
    auto started = std::make_shared<Started>();
    std::function<void(db::DbWork&)> readMembers = [scratch, started, membersTask, placeTask](db::DbWork& w) {
        readListMembers(w, scratch->rows);
        started->members = QtConcurrent::run(membersTask);
        started->placing = QtConcurrent::run(placeTask);
    };
    std::function<void(db::DbWork&)> readSubscriptions = [scratch](db::DbWork& w) {
        readListSubscriptions(w, scratch->rows);
    };
    co_await db_->readSideBySide(std::move(readMembers), std::move(readSubscriptions));
    QFuture<void> members = started->members;
    QFuture<void> placing = started->placing;
    co_await placing;
    placeTask = nullptr;
    std::function<void()> groupTask =
        failure->guard([scratch] { groupByMember(scratch->rows, scratch->places, scratch->grouped); });
    QFuture<void> grouping = QtConcurrent::run(groupTask);
    co_await grouping;
    co_await members;
    membersTask = nullptr;
    groupTask = nullptr;
    failure->rethrow();

    // The states, in slices.
    MemberListItem* out = items->data();
    std::function<void()> statesTask = failure->guard([scratch, failure, out, window, now] {
        TaskFailure* f = failure.get();
        QtConcurrent::blockingMap(slicesOf(scratch->rows.members.size()),
                                  [&scratch, f, out, window, now](const std::pair<qsizetype, qsizetype>& r) {
                                      f->run([&] {
                                          buildStates(scratch->rows, scratch->order, scratch->grouped, r.first,
                                                      r.second, window, now, out);
                                      });
                                  });
    });
    QFuture<void> states = QtConcurrent::run(statesTask);
    co_await states;
    statesTask = nullptr;
    // A task that failed (a stored text that does not parse) fails the reload.
    failure->rethrow();
    spareScratch_ = std::move(scratch);
    QList<MemberListItem> result = std::move(*items);
    co_return result;
}

// ---- ReloadOnChange ----

ReloadOnChange::ReloadOnChange(db::AppDatabase& database, const QSet<QString>& tables, Load load,
                               std::function<void(std::exception_ptr)> onError, QObject* parent)
    : QObject(parent), load_(std::move(load)), onError_(std::move(onError))
{
    const QString sql = QStringLiteral("SELECT 1");
    database.watchCustom(sql, QList<SqlValue>(), tables)
        .listen(this, [this](const QList<db::ResultRow>&) { trigger(); },
                [this](const std::exception_ptr& e) {
                    if (onError_) {
                        onError_(e);
                    }
                });
}

void ReloadOnChange::trigger()
{
    if (running_) {
        pending_ = true;
        return;
    }
    drive(QPointer<ReloadOnChange>(this));
}

QCoro::Task<void> ReloadOnChange::drive(QPointer<ReloadOnChange> self)
{
    self->running_ = true;
    do {
        self->pending_ = false;
        Load load = self->load_;
        try {
            co_await load();
        } catch (...) {
            if (self && self->onError_) {
                self->onError_(std::current_exception());
            }
        }
        if (!self) {
            co_return;
        }
    } while (self->pending_);
    self->running_ = false;
}

}  // namespace korvane::members
