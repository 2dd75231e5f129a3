#include "app/members/data/members_repository.h"

#include "app/frame/name_rules.h"
#include "app/members/data/members_filter.h"

#include <QCoroFuture>
#include <QHash>
#include <QThread>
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

QCoro::Task<std::optional<MemberDetail>> MembersRepository::loadDetail(QString memberId)
{
    QList<SqlValue> args;
    args.append(text(memberId));
    const QString memberSql = QStringLiteral("SELECT * FROM members WHERE id = ? LIMIT 1");
    const QList<db::ResultRow> found = co_await db_->customSelect(memberSql, args);
    if (found.isEmpty()) {
        co_return std::nullopt;
    }
    db::MemberRow member = db::MemberRow::readRow(found.first());
    if (member.deletedAt) {
        co_return std::nullopt;
    }
    co_return co_await loadDetailOf(std::move(member));
}

QCoro::Task<MemberDetail> MembersRepository::loadDetailOf(db::MemberRow member)
{
    MemberDetail d;
    d.member = std::move(member);
    QList<SqlValue> args;
    args.append(text(d.member.id));
    // Subscriptions with their freezes in one statement (one trip to the database): each
    // subscription comes once per freeze, or once with no freeze.
    const QString subsSql = QStringLiteral(
        "SELECT s.*, f.created_at AS \"f.created_at\", f.updated_at AS \"f.updated_at\", "
        "f.synced_at AS \"f.synced_at\", f.id AS \"f.id\", f.subscription_id AS \"f.subscription_id\", "
        "f.frozen_at AS \"f.frozen_at\", f.resumed_at AS \"f.resumed_at\", f.days AS \"f.days\", "
        "f.reason AS \"f.reason\", f.performed_by AS \"f.performed_by\" "
        "FROM subscriptions s LEFT JOIN subscription_freezes f ON f.subscription_id = s.id "
        "WHERE s.member_id = ? ORDER BY s.starts_at DESC, s.id, f.rowid");
    const QList<db::ResultRow> joined = co_await db_->customSelect(subsSql, args);
    const QString freezePrefix = QStringLiteral("f");
    const QString freezeId = QStringLiteral("f.id");
    QString lastId;
    for (const db::ResultRow& r : joined) {
        db::SubscriptionRow s = db::SubscriptionRow::readRow(r);
        if (d.subscriptions.isEmpty() || s.id != lastId) {
            lastId = s.id;
            d.subscriptions.append(std::move(s));
        }
        if (!db::isNull(r.value(freezeId))) {
            d.freezes.append(db::SubscriptionFreezeRow::readRow(r, freezePrefix));
        }
    }
    const QString paySql = QStringLiteral("SELECT * FROM payments WHERE member_id = ? ORDER BY paid_at DESC");
    d.payments = readRows<db::PaymentRow>(co_await db_->customSelect(paySql, args));
    d.recentCheckins = co_await recentCheckins(d.member.id);
    d.state = subscriptions::memberSubscriptionState(window_, d.freezes, clock_(), d.subscriptions);
    co_return d;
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

const QString* textCell(const db::ResultRow& r, qsizetype i) { return std::get_if<QString>(&r.at(i)); }

std::optional<QString> optTextCell(const db::ResultRow& r, qsizetype i)
{
    const QString* t = textCell(r, i);
    return t ? std::optional<QString>(*t) : std::nullopt;
}

int digitsAt(const QString& s, qsizetype at, int n)
{
    int v = 0;
    for (int k = 0; k < n; ++k) {
        const char16_t c = s[at + k].unicode();
        if (c < u'0' || c > u'9') {
            return -1;
        }
        v = v * 10 + (c - u'0');
    }
    return v;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
qint64 daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The stored UTC form "YYYY-MM-DDThh:mm:ss.fff[fff]Z" read directly: the list reads two
// instants for each of tens of thousands of subscriptions. Other forms take the full reader.
db::DateTime instantCell(const db::ResultRow& r, qsizetype i)
{
    const QString* t = textCell(r, i);
    if (!t) {
        throw db::DbError(db::DbError::Kind::NullValue, QStringLiteral("Instant is NULL"));
    }
    const QString& s = *t;
    if ((s.size() == 24 || s.size() == 27) && s[4] == u'-' && s[7] == u'-' && s[10] == u'T' && s[13] == u':'
        && s[16] == u':' && s[19] == u'.' && s.back() == u'Z') {
        const int y = digitsAt(s, 0, 4), mo = digitsAt(s, 5, 2), d = digitsAt(s, 8, 2);
        const int h = digitsAt(s, 11, 2), mi = digitsAt(s, 14, 2), se = digitsAt(s, 17, 2);
        const int frac = digitsAt(s, 20, s.size() == 27 ? 6 : 3);
        if (y >= 0 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h >= 0 && h < 24 && mi >= 0 && mi < 60 && se >= 0
            && se < 60 && frac >= 0) {
            const qint64 secs = daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + se;
            return db::DateTime::fromMicrosUtc(secs * 1'000'000 + (s.size() == 27 ? frac : frac * 1000));
        }
    }
    return db::DateTime::fromSqlText(s);
}

struct ListRows {
    QList<db::ResultRow> members, subscriptions, freezes;
};

// The subscriptions and open freezes of a reload, grouped by member, and the members'
// order by name.
struct Grouped {
    QHash<QString, QList<db::SubscriptionRow>> subscriptions;
    QHash<QString, QList<db::SubscriptionFreezeRow>> openFreezes;
    std::vector<qsizetype> byName;
};

// SQLite's default text order: the bytes of UTF-8. On UTF-16 that is code-unit order,
// except that surrogates (characters past U+FFFF) sort after U+E000..U+FFFF.
int utf8Order(char16_t u) { return u >= 0xD800 && u <= 0xDFFF ? u + 0x2000 : (u >= 0xE000 ? u - 0x800 : u); }

bool utf8Less(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x != y) {
            return utf8Order(x) < utf8Order(y);
        }
    }
    return a.size() < b.size();
}

Grouped groupRows(const ListRows& rows)
{
    Grouped g;
    // Sorted here rather than by the query: an ORDER BY over the name index doubled the
    // query's time at 50,000 members.
    g.byName.resize(rows.members.size());
    std::vector<QString> names(rows.members.size());
    for (qsizetype i = 0; i < rows.members.size(); ++i) {
        g.byName[i] = i;
        if (const QString* n = textCell(rows.members[i], 3)) {
            names[i] = *n;
        }
    }
    std::stable_sort(g.byName.begin(), g.byName.end(),
                     [&names](qsizetype a, qsizetype b) { return utf8Less(names[a], names[b]); });
    g.subscriptions.reserve(rows.members.size());
    for (const db::ResultRow& r : rows.subscriptions) {
        db::SubscriptionRow s;
        s.id = *textCell(r, 0);
        s.memberId = *textCell(r, 1);
        s.startsAt = instantCell(r, 2);
        s.endsAt = instantCell(r, 3);
        if (const QString* st = textCell(r, 4); !st || !db::tryParseEnum(*st, s.status)) {
            throw db::DbError(db::DbError::Kind::InvalidArgument, QStringLiteral("Unknown subscription status"),
                              st ? *st : QString());
        }
        g.subscriptions[s.memberId].append(std::move(s));
    }
    // Open freezes are few; a member's state only looks at those of its own subscriptions.
    if (!rows.freezes.isEmpty()) {
        QHash<QString, QString> memberOfSubscription;
        for (auto it = g.subscriptions.cbegin(); it != g.subscriptions.cend(); ++it) {
            for (const db::SubscriptionRow& s : it.value()) {
                memberOfSubscription.insert(s.id, it.key());
            }
        }
        for (const db::ResultRow& r : rows.freezes) {
            db::SubscriptionFreezeRow f;
            f.id = *textCell(r, 0);
            f.subscriptionId = *textCell(r, 1);
            const auto m = memberOfSubscription.constFind(f.subscriptionId);
            if (m != memberOfSubscription.cend()) {
                g.openFreezes[*m].append(std::move(f));
            }
        }
    }
    return g;
}

// Members [from, to) of a reload, in name order, with their states and match keys,
// written to their places in `out`.
void buildItems(const ListRows& rows, const Grouped& g, qsizetype from, qsizetype to, int window, const DateTime& now,
                MemberListItem* out)
{
    const QList<db::SubscriptionRow> noSubscriptions;
    const QList<db::SubscriptionFreezeRow> noFreezes;
    for (qsizetype k = from; k < to; ++k) {
        const db::ResultRow& r = rows.members[g.byName[k]];
        MemberListItem& item = out[k];
        db::MemberRow& m = item.member;
        m.id = *textCell(r, 0);
        m.membershipNumber = textCell(r, 1) ? *textCell(r, 1) : QString();
        m.isProvisionalNumber = std::holds_alternative<qint64>(r.at(2)) && std::get<qint64>(r.at(2)) != 0;
        m.name = textCell(r, 3) ? *textCell(r, 3) : QString();
        m.phone = optTextCell(r, 4);
        if (const QString* gender = textCell(r, 5)) {
            db::Gender value{};
            if (db::tryParseEnum(*gender, value)) {
                m.gender = value;
            }
        }
        m.photoLocalPath = optTextCell(r, 6);
        m.photoCachedPath = optTextCell(r, 7);
        m.activity = textCell(r, 8) ? *textCell(r, 8) : QString();
        m.needsFix = optTextCell(r, 9);
        m.joinedAt = instantCell(r, 10);
        const auto subs = g.subscriptions.constFind(m.id);
        const auto frozen = g.openFreezes.constFind(m.id);
        item.state = subscriptions::memberSubscriptionState(
            window, frozen == g.openFreezes.cend() ? noFreezes : *frozen, now,
            subs == g.subscriptions.cend() ? noSubscriptions : *subs);
        item.normalizedName = frame::normalizeArabicText(m.name);
        item.phoneDigits = digitsOnly(m.phone.value_or(QString()));
    }
}

}  // namespace

QCoro::Task<QList<MemberListItem>> MembersRepository::loadList()
{
    // The columns the list reads; the rest of each member row keeps its defaults. The name
    // order (SQLite's byte order) is applied off the UI thread below.
    const QString membersSql = QStringLiteral(
        "SELECT id, membership_number, is_provisional_number, name, phone, gender, photo_local_path, "
        "photo_cached_path, activity, needs_fix, joined_at FROM members WHERE deleted_at IS NULL");
    const QString subsSql = QStringLiteral("SELECT id, member_id, starts_at, ends_at, status FROM subscriptions");
    const QString freezeSql =
        QStringLiteral("SELECT id, subscription_id FROM subscription_freezes WHERE resumed_at IS NULL");
    auto rows = std::make_shared<ListRows>();
    rows->members = co_await db_->customSelect(membersSql);
    rows->subscriptions = co_await db_->customSelect(subsSql);
    rows->freezes = co_await db_->customSelect(freezeSql);

    // The rest runs off the UI thread: grouping first, then the members in slices on
    // the pool's threads; the slices keep the name order.
    const int window = window_;
    const DateTime now = clock_();
    std::function<std::shared_ptr<const Grouped>()> group = [rows] {
        return std::make_shared<const Grouped>(groupRows(*rows));
    };
    QFuture<std::shared_ptr<const Grouped>> grouping = QtConcurrent::run(group);
    std::shared_ptr<const Grouped> grouped = co_await grouping;

    group = nullptr;
    grouping = QFuture<std::shared_ptr<const Grouped>>();  // its result store shares the groups
    const qsizetype total = rows->members.size();
    QList<MemberListItem> items(total);
    MemberListItem* out = items.data();  // each slice fills its own range
    const qsizetype slices = std::clamp<qsizetype>(QThread::idealThreadCount(), 1, 8);
    const qsizetype step = std::max<qsizetype>(1, (total + slices - 1) / slices);
    QList<QFuture<void>> parts;
    for (qsizetype from = 0; from < total; from += step) {
        const qsizetype to = std::min(total, from + step);
        std::function<void()> build = [rows, grouped, from, to, window, now, out] {
            buildItems(*rows, *grouped, from, to, window, now, out);
        };
        parts.append(QtConcurrent::run(build));
    }
    for (qsizetype k = 0; k < parts.size(); ++k) {
        QFuture<void> part = parts[k];
        co_await part;
    }
    // Tens of thousands of rows are freed on the pool too, not on the UI thread.
    std::function<void()> release = [rows, grouped]() mutable {
        rows.reset();
        grouped.reset();
    };
    rows.reset();
    grouped.reset();
    [[maybe_unused]] QFuture<void> released = QtConcurrent::run(release);
    release = nullptr;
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
