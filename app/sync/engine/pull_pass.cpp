/*
 * Fetches the server's changes page by page and stores them in the local database. The loop starts
 * from the stored cursor, asks for a page, collects the ids that pending operations refer to,
 * turns the page into a batch of statements and commits it together with the page's next cursor.
 * One function per table copies JSON keys into a RowWriter, which checks required fields, fills in
 * defaults and builds the upsert. A bad field throws while the batch is still being built, so that
 * page leaves no trace and the cursor stays where it was.
 */
#include "app/sync/engine/pull_pass.h"

#include "app/database/sync_state.h"
#include "app/server/json_reading.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace korvane::sync {

namespace {

using db::SqlValue;

// Puts table, key and expected kind into the error, for example: pulled payments: "paid_at" must
// be a date text. It does not return, so callers go on to use the value without another check.
[[noreturn]] void bad(const QString& table, const char* key, const char* expected)
{
    throw SyncProtocolError(QStringLiteral("pulled %1: \"%2\" must be %3")
                                .arg(table, QLatin1String(key), QLatin1String(expected))
                                .toStdString());
}

// One row to upsert: columns named in code, values bound.
class RowWriter {
public:
    // Keeps a reference to the JSON object, which must therefore outlive the writer. A writer
    // serves a single row.
    RowWriter(QString table, const QJsonObject& o) : table_(std::move(table)), o_(o) {}

    bool has(const char* key) const { return o_.contains(QLatin1String(key)); }
    QJsonValue v(const char* key) const { return o_.value(QLatin1String(key)); }
    // Columns and values grow in step: the n-th value is bound to the n-th column. A column that
    // is not set stays out of the upsert, so an existing row keeps its value there and a new row
    // gets the table's default.
    void set(const QString& col, SqlValue value)
    {
        cols_ << col;
        vals_ << std::move(value);
    }
    void set(const char* col, SqlValue value) { set(QString::fromLatin1(col), std::move(value)); }

    // A missing key reads as an undefined value, which is not a string, so absence and a wrong
    // kind fail alike. An empty text passes.
    QString reqText(const char* key) const
    {
        if (!v(key).isString()) bad(table_, key, "a text");
        return v(key).toString();
    }
    qint64 reqInt(const char* key) const
    {
        if (!v(key).isDouble()) bad(table_, key, "a number");
        return truncated(v(key).toDouble(), key);
    }
    QString reqDate(const char* key) const
    {
        if (!v(key).isString()) bad(table_, key, "a date text");
        return wire::storedInstant(v(key).toString());
    }

    // column from a text key; other kinds and absence give `fallback`.
    void text(const char* col, const char* key, SqlValue fallback = wire::null())
    {
        set(col, v(key).isString() ? SqlValue(v(key).toString()) : fallback);
    }
    // The fallback covers absence and wrong kinds only. A number out of range still throws, so
    // even an optional field can fail the page.
    void integer(const char* col, const char* key, qint64 fallback)
    {
        set(col, SqlValue(v(key).isDouble() ? truncated(v(key).toDouble(), key) : fallback));
    }
    // Stored as 1 or 0. A JSON number such as 1 is not a bool and gives the fallback.
    void boolean(const char* col, const char* key, bool fallback)
    {
        set(col, SqlValue(qint64((v(key).isBool() ? v(key).toBool() : fallback) ? 1 : 0)));
    }
    // A text is parsed (a bad one fails the page); any other value counts as absent.
    void date(const char* col, const char* key, SqlValue fallback = wire::null())
    {
        set(col, v(key).isString() ? SqlValue(wire::storedInstant(v(key).toString())) : fallback);
    }
    // A name outside the list gives the fallback instead of failing the page. The match is exact,
    // so "Daily" does not count as "daily".
    SqlValue byName(const char* key, const QStringList& names, SqlValue fallback) const
    {
        const QJsonValue x = v(key);
        if (x.isString() && names.contains(x.toString())) return SqlValue(x.toString());
        return fallback;
    }
    // "text or null", written only when the key is present.
    void textOrNullWhenPresent(const char* col, const char* key)
    {
        if (has(key)) set(col, v(key).isString() ? SqlValue(v(key).toString()) : wire::null());
    }
    // Written only when present; null gives `whenNull`.
    void textWhenPresent(const char* col, const char* key, const QString& whenNull)
    {
        if (has(key)) set(col, SqlValue(v(key).isString() ? v(key).toString() : whenNull));
    }

    // Rows of one shape share their SQL text, built once per page.
    void addTo(db::Batch& b, const QString& now, QHash<QString, QString>& sqlByShape)
    {
        set("synced_at", SqlValue(now));
        // The shape is the table plus its columns in the order they were set, for example
        // users:id,name,phone,role,is_active,updated_at,synced_at. A row with an optional column
        // and one without it need different SQL, so they get separate entries.
        const QString shape = table_ + u':' + cols_.join(u',');
        auto it = sqlByShape.find(shape);
        if (it == sqlByShape.end()) {
            QStringList marks, updates;
            for (const QString& c : cols_) {
                marks << QStringLiteral("?");
                // The id is the conflict key and is left out of the update. "excluded" stands for
                // the row the insert tried to write: with columns id, name and synced_at the
                // statement ends in name = excluded.name, synced_at = excluded.synced_at. Columns
                // not listed keep their stored values on a conflict.
                if (c != QStringLiteral("id")) updates << c + QStringLiteral(" = excluded.") + c;
            }
            it = sqlByShape.insert(shape, QStringLiteral("INSERT INTO ") + table_ + QStringLiteral(" (")
                                              + cols_.join(u',') + QStringLiteral(") VALUES (") + marks.join(u',')
                                              + QStringLiteral(") ON CONFLICT(id) DO UPDATE SET ")
                                              + updates.join(QStringLiteral(", ")));
        }
        b.customStatement(*it, vals_, {table_});
    }

private:
    qint64 truncated(double d, const char* key) const
    {
        // A number without an integer part in range fails the page instead of being stored as some
        // other value.
        const std::optional<qint64> n = server::json::integerPart(d);
        if (!n) bad(table_, key, "a number within range");
        return *n;
    }

    QString table_;
    const QJsonObject& o_;
    QStringList cols_;
    QList<SqlValue> vals_;
};

// Gives number and text ids one text form, so 12 and "12" match the same entry among the pending
// ids. A value that yields no integer becomes an empty text.
QString idText(const QJsonValue& v)
{
    if (v.isString()) return v.toString();
    if (const std::optional<qint64> n = server::json::integerPart(v)) return QString::number(*n);
    return {};
}

const QStringList kGender{QStringLiteral("m"), QStringLiteral("f")};

void plans(RowWriter& w, const QSet<QString>& pending)
{
    const qint64 id = w.reqInt("id");
    w.set("id", SqlValue(id));
    w.set("name", SqlValue(w.reqText("name")));
    w.set("type", w.byName("type", {QStringLiteral("membership"), QStringLiteral("daily")},
                           SqlValue(QStringLiteral("membership"))));
    w.integer("duration_days", "duration_days", 0);
    w.integer("price", "price", 0);
    w.textOrNullWhenPresent("currency", "currency");
    w.boolean("is_active", "is_active", true);
    w.integer("sort_order", "sort_order", 0);
    // Without the key the stored audience stays; a null or unknown value sets it to "all".
    if (w.has("audience")) {
        w.set("audience",
              w.byName("audience", {QStringLiteral("all"), QStringLiteral("female"), QStringLiteral("male")},
                       SqlValue(QStringLiteral("all"))));
    }
    // A pending plan.delete holds back this one column, while the rest of the plan is still
    // updated. Otherwise an archived_at of null, sent before the server has seen the deletion,
    // would bring the plan back. The number is compared as decimal text because pendingRowIds
    // stores it that way.
    if (w.has("archived_at") && !pending.contains(QString::number(id))) w.date("deleted_at", "archived_at");
    w.date("updated_at", "updated_at");
}

// Only id and name are required. A user sent with just these two is stored as active staff with an
// empty phone and no updated_at.
void users(RowWriter& w)
{
    w.set("id", SqlValue(w.reqInt("id")));
    w.set("name", SqlValue(w.reqText("name")));
    w.text("phone", "phone", SqlValue(QString()));
    w.set("role", w.byName("role", {QStringLiteral("owner"), QStringLiteral("staff"), QStringLiteral("checkin")},
                           SqlValue(QStringLiteral("staff"))));
    w.boolean("is_active", "is_active", true);
    w.date("updated_at", "updated_at");
}

void members(RowWriter& w, const QString& now)
{
    w.set("id", SqlValue(w.reqText("id")));
    w.text("membership_number", "membership_number", SqlValue(QString()));
    // A row from the server ends the provisional state, so the mark is cleared whatever the page
    // contains.
    w.set("is_provisional_number", SqlValue(qint64(0)));
    w.set("name", SqlValue(w.reqText("name")));
    w.text("phone", "phone");
    w.text("birth_date", "birth_date");
    w.set("gender", w.byName("gender", kGender, wire::null()));
    w.text("photo_url", "photo_url");
    w.text("notes", "notes");
    // Without a usable joined_at the member gets the time of this pull, the same text that addTo
    // stores as synced_at.
    w.date("joined_at", "joined_at", SqlValue(now));
    w.set("card_status", w.byName("card_status",
                                  {QStringLiteral("none"), QStringLiteral("pending"), QStringLiteral("sent"),
                                   QStringLiteral("failed"), QStringLiteral("skipped")},
                                  SqlValue(QStringLiteral("none"))));
    w.date("card_sent_at", "card_sent_at");
    w.text("card_error", "card_error");
    w.textWhenPresent("source", "source", QStringLiteral("app"));
    // A page without this key leaves the stored time alone, while a null clears it. deleted_at
    // below is written every time, so there a missing key clears the column as well.
    if (w.has("photo_updated_at")) w.date("photo_updated_at", "photo_updated_at");
    w.textWhenPresent("activity", "activity", QStringLiteral("active"));
    w.date("deleted_at", "deleted_at");
    w.date("updated_at", "updated_at");
}

void subscriptions(RowWriter& w)
{
    w.set("id", SqlValue(w.reqText("id")));
    w.set("member_id", SqlValue(w.reqText("member_id")));
    w.set("plan_id", SqlValue(w.reqInt("plan_id")));
    w.integer("price_paid", "price_paid", 0);
    w.integer("list_price", "list_price", 0);
    w.boolean("is_custom_price", "is_custom_price", false);
    w.textOrNullWhenPresent("currency", "currency");
    // Both ends of the period are required: a missing or unreadable one throws and stops the whole
    // page.
    w.set("starts_at", SqlValue(w.reqDate("starts_at")));
    w.set("ends_at", SqlValue(w.reqDate("ends_at")));
    w.set("status", w.byName("status",
                             {QStringLiteral("active"), QStringLiteral("expiring"), QStringLiteral("expired"),
                              QStringLiteral("frozen"), QStringLiteral("cancelled"), QStringLiteral("upcoming")},
                             SqlValue(QStringLiteral("active"))));
    w.integer("frozen_days_total", "frozen_days_total", 0);
    w.textWhenPresent("source", "source", QStringLiteral("app"));
    w.integer("performed_by", "performed_by", 0);
    w.date("updated_at", "updated_at");
}

void freezes(RowWriter& w)
{
    w.set("id", SqlValue(w.reqText("id")));
    w.set("subscription_id", SqlValue(w.reqText("subscription_id")));
    w.set("frozen_at", SqlValue(w.reqDate("frozen_at")));
    w.date("resumed_at", "resumed_at");
    // No integer here is stored as null, which keeps "not given" apart from 0. w.integer would put
    // a fallback number in its place.
    const std::optional<qint64> days = server::json::integerPart(w.v("days"));
    w.set("days", days ? SqlValue(*days) : wire::null());
    w.text("reason", "reason");
    w.integer("performed_by", "performed_by", 0);
    w.date("updated_at", "updated_at");
}

void payments(RowWriter& w)
{
    w.set("id", SqlValue(w.reqText("id")));
    // The links to a member, subscription, daily entry or reversal are optional one by one. They
    // are written every time, so an absent key sets the column to null.
    w.text("member_id", "member_id");
    w.text("subscription_id", "subscription_id");
    w.text("daily_entry_id", "daily_entry_id");
    w.integer("amount", "amount", 0);
    w.textOrNullWhenPresent("currency", "currency");
    w.set("paid_at", SqlValue(w.reqDate("paid_at")));
    w.integer("performed_by", "performed_by", 0);
    w.text("reversed_by_payment_id", "reversed_by_payment_id");
    w.text("reverses_payment_id", "reverses_payment_id");
    w.text("reversal_reason", "reversal_reason");
    w.textWhenPresent("source", "source", QStringLiteral("app"));
    w.date("updated_at", "updated_at");
}

void dailyEntries(RowWriter& w)
{
    w.set("id", SqlValue(w.reqText("id")));
    w.set("plan_id", SqlValue(w.reqInt("plan_id")));
    w.integer("amount", "amount", 0);
    w.textOrNullWhenPresent("currency", "currency");
    w.set("entered_at", SqlValue(w.reqDate("entered_at")));
    w.text("guest_name", "guest_name");
    w.text("guest_phone", "guest_phone");
    // An absent key keeps the stored gender; a null or anything but m and f clears it.
    if (w.has("guest_gender")) w.set("guest_gender", w.byName("guest_gender", kGender, wire::null()));
    w.integer("performed_by", "performed_by", 0);
    w.date("updated_at", "updated_at");
}

void checkins(RowWriter& w)
{
    w.set("id", SqlValue(w.reqText("id")));
    w.set("member_id", SqlValue(w.reqText("member_id")));
    w.text("subscription_id", "subscription_id");
    w.set("checked_in_at", SqlValue(w.reqDate("checked_in_at")));
    w.set("method",
          w.byName("method", {QStringLiteral("qr"), QStringLiteral("manual")}, SqlValue(QStringLiteral("manual"))));
    // An unrecognised outcome is recorded as unknown, so it cannot pass for an allowed entry.
    w.set("result", w.byName("result",
                             {QStringLiteral("allowed"), QStringLiteral("expired"), QStringLiteral("frozen"),
                              QStringLiteral("unknown"), QStringLiteral("upcoming")},
                             SqlValue(QStringLiteral("unknown"))));
    // The JSON key is "override" while the column is override_reason. An absent key keeps the
    // stored reason.
    w.textOrNullWhenPresent("override_reason", "override");
    w.integer("performed_by", "performed_by", 0);
    w.date("updated_at", "updated_at");
}

void expenses(RowWriter& w)
{
    w.set("id", SqlValue(w.reqText("id")));
    w.integer("amount", "amount", 0);
    w.set("category", w.byName("category",
                               {QStringLiteral("rent"), QStringLiteral("salaries"), QStringLiteral("maintenance"),
                                QStringLiteral("purchases"), QStringLiteral("other")},
                               SqlValue(QStringLiteral("other"))));
    w.textOrNullWhenPresent("currency", "currency");
    w.text("note", "note");
    // The date is required although the amount is not: a missing amount becomes 0, a missing
    // spent_at fails the page.
    w.set("spent_at", SqlValue(w.reqDate("spent_at")));
    w.integer("performed_by", "performed_by", 0);
    w.date("updated_at", "updated_at");
}

void cardTemplates(RowWriter& w)
{
    // The id may arrive as a number or a text and is stored as text in both cases.
    w.set("id", SqlValue(idText(w.v("id"))));
    w.text("name", "name", SqlValue(QString()));
    // A text is stored as it came and an object is written back as compact JSON. Anything else, an
    // array or null included, becomes an empty object, so the column always gets a text.
    const QJsonValue def = w.v("definition");
    if (def.isString()) {
        w.set("definition", SqlValue(def.toString()));
    } else if (def.isObject()) {
        w.set("definition", SqlValue(QString::fromUtf8(QJsonDocument(def.toObject()).toJson(QJsonDocument::Compact))));
    } else {
        w.set("definition", SqlValue(QStringLiteral("{}")));
    }
    w.text("preview_url", "preview_url");
    w.boolean("is_default", "is_default", false);
    w.text("scope", "scope", SqlValue(QStringLiteral("global")));
    w.date("updated_at", "updated_at");
}

// The table name comes from the server and cannot be bound as a value, so it is joined into the
// SQL only after matching one of the four names here. An entry for another table is skipped
// without an error.
void deletion(db::Batch& b, const QJsonObject& entry)
{
    const QString id = idText(entry.value(QLatin1String("id")));
    const QString table = entry.value(QLatin1String("table")).toString();
    if (table == QStringLiteral("members") || table == QStringLiteral("expenses")) {
        b.customStatement(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE id = ?"), {SqlValue(id)},
                          {table});
    } else if (table == QStringLiteral("plans") || table == QStringLiteral("users")) {
        // Plans and users have integer ids, members and expenses text ids, so the id is converted
        // before it is bound. An id that is not a decimal integer drops this entry, not the page.
        bool ok = false;
        const qint64 n = id.toLongLong(&ok, 10);
        if (!ok) return;
        b.customStatement(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE id = ?"), {SqlValue(n)},
                          {table});
    }
}

}  // namespace

// Reads operations in state pending only, so a row whose operation was rejected takes the server's
// version again. Ids of different tables share one set, which callers search by id alone.
QCoro::Task<QSet<QString>> pendingRowIds(db::DbExecutor& db)
{
    const QString sql = QStringLiteral("SELECT type, payload FROM pending_ops WHERE state = ?");
    const QList<SqlValue> args{SqlValue(QStringLiteral("pending"))};
    const QList<db::ResultRow> rows = co_await db.customSelect(sql, args);
    QSet<QString> ids;
    for (const auto& row : rows) {
        const SqlValue typeValue = row.value(u"type");
        const SqlValue payloadValue = row.value(u"payload");
        const QString type = std::holds_alternative<QString>(typeValue) ? std::get<QString>(typeValue) : QString();
        const QString text =
            std::holds_alternative<QString>(payloadValue) ? std::get<QString>(payloadValue) : QString();
        // A payload that is not a JSON object gives an empty object here, so it adds no ids and
        // raises no error. The push half throws on the same payload.
        const QJsonObject p = QJsonDocument::fromJson(text.toUtf8()).object();
        // An operation can concern rows besides its own, so the subscription and payment it names
        // are protected too. Only text ids are taken.
        for (const char* key : {"id", "subscription_id", "payment_id"}) {
            const QJsonValue v = p.value(QLatin1String(key));
            if (v.isString()) ids.insert(v.toString());
        }
        // Plan ids are numbers, which the loop above passes over. A plan.delete with id 12 adds
        // "12", the form that plans looks up before it writes deleted_at.
        if (type == QStringLiteral("plan.delete")) {
            if (const std::optional<qint64> id = server::json::integerPart(p.value(QLatin1String("id"))))
                ids.insert(QString::number(*id));
        }
        // A payment created together with another row has its id nested under "payment". Without
        // that key toObject gives an empty object and nothing is added.
        const QJsonValue payment = p.value(QLatin1String("payment")).toObject().value(QLatin1String("id"));
        if (payment.isString()) ids.insert(payment.toString());
    }
    co_return ids;
}

db::Batch pullPageStatements(const QMap<QString, QList<QJsonObject>>& data, const QSet<QString>& pendingIds,
                             const QDateTime& now)
{
    // Taken once, so the rows written from this page share one synced_at.
    const QString nowText = db::DateTime::fromQDateTime(now.toUTC()).toSqlText();
    db::Batch b;
    QHash<QString, QString> sqlByShape;
    // Table names come from the literals below and serve both to look up the page's rows and to
    // build the SQL. A protected row with a pending id is skipped whole, so even its synced_at
    // stays as it was.
    auto each = [&](const char* table, auto&& write, bool protectedByPending) {
        const QString name = QString::fromLatin1(table);
        for (const QJsonObject& o : data.value(name)) {
            if (protectedByPending && pendingIds.contains(idText(o.value(QLatin1String("id"))))) continue;
            RowWriter w(name, o);
            write(w);
            w.addTo(b, nowText, sqlByShape);
        }
    };
    // Plans are not skipped when pending; their writer gets the ids itself and holds back a single
    // column. Users and card templates are written without regard to pending operations.
    each(
        "plans", [&](RowWriter& w) { plans(w, pendingIds); }, false);
    each(
        "users", [](RowWriter& w) { users(w); }, false);
    each(
        "members", [&](RowWriter& w) { members(w, nowText); }, true);
    each(
        "subscriptions", [](RowWriter& w) { subscriptions(w); }, true);
    each(
        "subscription_freezes", [](RowWriter& w) { freezes(w); }, true);
    each(
        "payments", [](RowWriter& w) { payments(w); }, true);
    each(
        "daily_entries", [](RowWriter& w) { dailyEntries(w); }, true);
    each(
        "checkins", [](RowWriter& w) { checkins(w); }, true);
    each(
        "expenses", [](RowWriter& w) { expenses(w); }, true);
    each(
        "card_templates", [](RowWriter& w) { cardTemplates(w); }, false);
    // Deletions follow the upserts, so a row that one page both changes and deletes ends up
    // deleted.
    for (const QJsonObject& entry : data.value(QStringLiteral("deleted"))) deletion(b, entry);
    return b;
}

QCoro::Task<void> storePullPage(db::AppDatabase& db, const server::PullResponse& page, const QSet<QString>& pendingIds,
                                const QDateTime& now)
{
    db::Batch built = pullPageStatements(page.data, pendingIds, now);
    // A page without rows can still carry a cursor, which has to be stored or the next pass would
    // ask for the same stretch again.
    if (built.statements().isEmpty() && !page.nextCursor) co_return;
    built.faultPoint(db::FaultPoint::pullInsidePage);  // the rows written, the cursor not yet
    if (page.nextCursor) {
        // The cursor joins the batch of the rows it covers. Stored on its own and first, it could
        // survive a stop that lost the rows, and they would not be asked for again.
        built.customStatement(
            QStringLiteral(
                "INSERT INTO sync_state (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
            {SqlValue(QStringLiteral("pull_cursor")), SqlValue(*page.nextCursor)}, {QStringLiteral("sync_state")});
    }
    // The lambda refers to a local of this coroutine, which stays alive because the batch is
    // awaited before the function ends. The assignment replaces whatever b held.
    std::function<void(db::Batch&)> fill = [&built](db::Batch& b) { b = built; };
    co_await db.batch(fill);
}

QCoro::Task<void> runPullLoop(SyncContext& ctx)
{
    const QString cursorKey = QStringLiteral("pull_cursor");
    // With no stored cursor the first request goes out without one and asks for the changes from
    // the beginning.
    std::optional<QString> cursor = co_await db::readSyncStateValue(ctx.db, cursorKey);
    for (;;) {
        const server::PullResponse page = co_await ctx.api.pullChanges(cursor);
        // Read again for each page, and only after the answer has arrived, so that an operation
        // queued while the request was under way still protects its row.
        const QSet<QString> pendingIds = co_await pendingRowIds(ctx.db);
        co_await storePullPage(ctx.db, page, pendingIds, ctx.clock());
        db::faultPoint(db::FaultPoint::pullAfterPage);
        co_await storeServerOffset(ctx.db, page.serverTime, ctx.clock());
        // Checked before the cursor, so a last page may come without one.
        if (!page.hasMore) co_return;
        // "More" without a way to ask for it would start over from the beginning forever.
        if (!page.nextCursor || page.nextCursor->isEmpty()) {
            throw SyncProtocolError("a pulled page says there is more but gives no cursor");
        }
        // The same value that storePullPage has just stored, so this loop and a later pass
        // continue from the same place.
        cursor = page.nextCursor;
    }
}

}  // namespace korvane::sync
