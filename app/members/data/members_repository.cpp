#include "app/members/data/members_repository.h"

#include "app/frame/name_rules.h"
#include "app/members/data/members_filter.h"

#include <QHash>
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
    // Attempts and the last error of a queued upload stay as they are.
    const QString sql = QStringLiteral(
        "INSERT INTO photo_uploads (member_id, local_path, created_at) VALUES (?, ?, ?) "
        "ON CONFLICT(member_id) DO UPDATE SET local_path = excluded.local_path, created_at = excluded.created_at");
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

QCoro::Task<std::optional<MemberDetail>> MembersRepository::loadDetail(QString memberId)
{
    QList<SqlValue> args;
    args.append(text(memberId));
    const QString memberSql = QStringLiteral("SELECT * FROM members WHERE id = ? LIMIT 1");
    const QList<db::ResultRow> found = co_await db_->customSelect(memberSql, args);
    if (found.isEmpty()) {
        co_return std::nullopt;
    }
    MemberDetail d;
    d.member = db::MemberRow::readRow(found.first());
    if (d.member.deletedAt) {
        co_return std::nullopt;
    }
    const QString subsSql = QStringLiteral("SELECT * FROM subscriptions WHERE member_id = ? ORDER BY starts_at DESC");
    d.subscriptions = readRows<db::SubscriptionRow>(co_await db_->customSelect(subsSql, args));
    if (!d.subscriptions.isEmpty()) {
        const QString freezeSql = QStringLiteral(
            "SELECT f.* FROM subscription_freezes f WHERE f.subscription_id IN "
            "(SELECT id FROM subscriptions WHERE member_id = ?)");
        d.freezes = readRows<db::SubscriptionFreezeRow>(co_await db_->customSelect(freezeSql, args));
    }
    const QString paySql = QStringLiteral("SELECT * FROM payments WHERE member_id = ? ORDER BY paid_at DESC");
    d.payments = readRows<db::PaymentRow>(co_await db_->customSelect(paySql, args));
    const QString checkinSql =
        QStringLiteral("SELECT * FROM checkins WHERE member_id = ? ORDER BY checked_in_at DESC LIMIT 20");
    d.recentCheckins = readRows<db::CheckinRow>(co_await db_->customSelect(checkinSql, args));
    d.state = subscriptions::memberSubscriptionState(window_, d.freezes, clock_(), d.subscriptions);
    co_return d;
}

QCoro::Task<QList<MemberListItem>> MembersRepository::loadList()
{
    const QString membersSql = QStringLiteral("SELECT * FROM members WHERE deleted_at IS NULL ORDER BY name");
    const QString subsSql = QStringLiteral("SELECT * FROM subscriptions");
    const QString freezeSql = QStringLiteral("SELECT * FROM subscription_freezes WHERE resumed_at IS NULL");
    const QList<db::ResultRow> memberRows = co_await db_->customSelect(membersSql);
    const QList<db::ResultRow> subRows = co_await db_->customSelect(subsSql);
    const QList<db::ResultRow> freezeRows = co_await db_->customSelect(freezeSql);

    const QList<db::SubscriptionFreezeRow> openFreezes = readRows<db::SubscriptionFreezeRow>(freezeRows);
    QHash<QString, QList<db::SubscriptionRow>> byMember;
    byMember.reserve(subRows.size());
    for (const db::ResultRow& r : subRows) {
        db::SubscriptionRow s = db::SubscriptionRow::readRow(r);
        byMember[s.memberId].append(std::move(s));
    }
    const DateTime now = clock_();
    const QList<db::SubscriptionRow> none;
    QList<MemberListItem> items;
    items.reserve(memberRows.size());
    for (const db::ResultRow& r : memberRows) {
        MemberListItem item;
        item.member = db::MemberRow::readRow(r);
        const auto it = byMember.constFind(item.member.id);
        item.state =
            subscriptions::memberSubscriptionState(window_, openFreezes, now, it == byMember.cend() ? none : *it);
        item.normalizedName = frame::normalizeArabicText(item.member.name);
        item.phoneDigits = digitsOnly(item.member.phone.value_or(QString()));
        items.append(std::move(item));
    }
    co_return items;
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
