/*
 * Brings member photos and the server into step, with the photo_uploads table as a queue. A run
 * first queues members whose picked photo has no server time yet, then works through the queue,
 * and last downloads server photos missing from the local cache. A queue row with a path is an
 * upload and one without a path is a removal. Network and server errors end the run early, and
 * rows not finished stay for a later one. Database changes that finish a row are made in one
 * transaction together with the member's update.
 */
#include "app/members/photos/photo_uploader.h"

#include "app/database/known_folders.h"
#include "app/members/data/members_repository.h"
#include "app/members/photos/photo_files.h"
#include "app/members/photos/photo_picker.h"
#include "app/server/server_providers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <stdexcept>

namespace korvane::members::photos {

Q_LOGGING_CATEGORY(lcPhotos, "korvane.members.photos")

using db::SqlValue;
using server::ApiErrorCode;
using server::ApiException;

namespace {

SqlValue text(const QString& s)
{
    return SqlValue(s);
}

// Gives none for NULL and for a value that is not text.
std::optional<QString> textCell(const db::ResultRow& r, QStringView label)
{
    const SqlValue v = r.value(label);
    if (const auto* s = std::get_if<QString>(&v)) return *s;
    return std::nullopt;
}

// These two codes concern the connection or the server as a whole, so going on to the next member
// would be pointless. Other codes are handled per member.
bool endsRun(const ApiException& e)
{
    return e.code() == ApiErrorCode::network || e.code() == ApiErrorCode::server;
}

// The answer's "photo_updated_at" as a UTC instant, none when absent or unreadable.
std::optional<db::DateTime> answerTime(const QJsonObject& answer)
{
    const QJsonValue v = answer.value(QStringLiteral("photo_updated_at"));
    if (!v.isString()) return std::nullopt;
    // The form with milliseconds is tried first, then the one without. An offset in the text is
    // taken into account: 12:00:00+03:00 becomes 09:00:00 UTC.
    QDateTime at = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    if (!at.isValid()) at = QDateTime::fromString(v.toString(), Qt::ISODate);
    if (!at.isValid()) return std::nullopt;
    return db::DateTime::fromMsUtc(at.toMSecsSinceEpoch());
}

QSet<QString> tablesOf(std::initializer_list<const char*> names)
{
    QSet<QString> out;
    for (const char* n : names) out.insert(QString::fromLatin1(n));
    return out;
}

// The raw cells are kept beside the parsed row so that the later check compares exactly what the
// database returned, not a value parsed and written out again.
struct QueueEntry {
    db::PhotoUploadRow row;
    SqlValue rawLocalPath;
    SqlValue rawCreatedAt;
};

}  // namespace

QString cachedPhotosFolder()
{
    return QDir(documentsFolder()).filePath(QStringLiteral("member_photos"));
}

// Empty functions are replaced here, so the other methods call folders_ and clock_ without testing
// them.
PhotoUploader::PhotoUploader(db::AppDatabase& database, server::ApiClient& api, PhotoUploaderFolders folders,
                             Clock deviceClock)
    : db_(&database), api_(&api), folders_(std::move(folders)), clock_(std::move(deviceClock))
{
    if (!folders_.cache) folders_.cache = cachedPhotosFolder;
    if (!folders_.picked) folders_.picked = pickedPhotosFolder;
    if (!clock_) clock_ = [] { return db::DateTime::nowUtc(); };
}

// The order matters: queued members are left out of the cache pass, so the queue has to be filled
// and worked off first. A false from uploadPass() skips the downloads, because the server has just
// failed to answer properly. Exceptions that are not network or server errors reach the caller.
QCoro::Task<> PhotoUploader::run()
{
    const auto keep = frame::keepAlive(this);
    co_await enqueue();
    try {
        if (!co_await uploadPass()) co_return;
        co_await cachePass();
    } catch (const ApiException& e) {
        if (!endsRun(e)) throw;
    }
}

// Only rows with a picked path are added here, so removal rows do not come from this step. The
// creation time sets the place in the queue and also helps uploadPass() to tell whether a row was
// replaced.
QCoro::Task<> PhotoUploader::enqueue()
{
    const auto keep = frame::keepAlive(this);
    // Only members without a row: a queued one keeps its count and its error.
    const QString sql = QStringLiteral(
        "INSERT INTO photo_uploads (member_id, local_path, attempts, last_error, created_at) "
        "SELECT m.id, m.photo_local_path, 0, NULL, ? FROM members m "
        "WHERE m.photo_local_path IS NOT NULL AND m.photo_updated_at IS NULL AND m.deleted_at IS NULL "
        "AND NOT EXISTS (SELECT 1 FROM photo_uploads p WHERE p.member_id = m.id)");
    QList<SqlValue> args{text(clock_().toSqlText())};
    const QSet<QString> tables = tablesOf({"photo_uploads"});
    co_await db_->customUpdate(sql, args, tables);
}

// The id is taken by value because a coroutine may resume after the caller's string is gone.
// Rejected operations count as well as pending ones, so a member with a rejected change has the
// photo held back. LIMIT 1 is enough, since only existence matters.
QCoro::Task<bool> PhotoUploader::hasMemberOps(QString memberId)
{
    const auto keep = frame::keepAlive(this);
    const QString sql =
        QStringLiteral(
            "SELECT 1 FROM pending_ops WHERE state IN ('pending', 'rejected') AND substr(type, 1, 7) = 'member.' AND ")
        + memberOpCondition() + QStringLiteral(" LIMIT 1");
    QList<SqlValue> args{text(memberId)};
    const QList<db::ResultRow> rows = co_await db_->customSelect(sql, args);
    co_return !rows.isEmpty();
}

// Deletes by member id; when there is no such row, nothing changes.
QCoro::Task<> PhotoUploader::dropRow(QString memberId)
{
    const auto keep = frame::keepAlive(this);
    const QString sql = QStringLiteral("DELETE FROM photo_uploads WHERE member_id = ?");
    QList<SqlValue> args{text(memberId)};
    const QSet<QString> tables = tablesOf({"photo_uploads"});
    co_await db_->customUpdate(sql, args, tables);
}

// The exception is taken by reference, so the caller has to keep it alive until the await ends;
// uploadPass() holds it in a local for that. An unknown member is dropped before attempts are
// looked at. Otherwise the new count decides: attempts 0 becomes 1 and is stored, unless that
// already reaches kPhotoMaxAttempts.
QCoro::Task<> PhotoUploader::recordFailure(db::PhotoUploadRow row, const ApiException& e)
{
    const auto keep = frame::keepAlive(this);
    if (e.code() == ApiErrorCode::notFound) {
        // The server does not know the member: dropped, the enqueue step brings it back.
        co_await dropRow(row.memberId);
        co_return;
    }
    const qint64 attempts = row.attempts + 1;
    if (attempts >= kPhotoMaxAttempts) {
        // Given up: the member's server photo can be cached again, and the enqueue step
        // of a later run queues the picked photo anew with no attempts counted.
        co_await dropRow(row.memberId);
        co_return;
    }
    // created_at is left alone, so the row keeps its place in the queue. An error without a
    // message is stored as NULL.
    const QString sql = QStringLiteral("UPDATE photo_uploads SET attempts = ?, last_error = ? WHERE member_id = ?");
    QList<SqlValue> args{SqlValue(attempts), e.message() ? text(*e.message()) : SqlValue(), text(row.memberId)};
    const QSet<QString> tables = tablesOf({"photo_uploads"});
    co_await db_->customUpdate(sql, args, tables);
}

// Returns false only when a network or server error stopped the queue, and true once every entry
// has been looked at, including those skipped or failed on their own.
QCoro::Task<bool> PhotoUploader::uploadPass()
{
    const auto keep = frame::keepAlive(this);
    const QString listSql = QStringLiteral("SELECT * FROM photo_uploads ORDER BY created_at");
    // The whole queue is read up front, because rows are deleted while the loop runs.
    QList<QueueEntry> queue;
    for (const db::ResultRow& r : co_await db_->customSelect(listSql)) {
        queue.append(QueueEntry{db::PhotoUploadRow::readRow(r), r.value(u"local_path"), r.value(u"created_at")});
    }
    const QString cacheFolder = folders_.cache();
    const QString pickedFolder = folders_.picked();

    for (const QueueEntry& entry : queue) {
        const db::PhotoUploadRow& row = entry.row;
        // The row stays in the table; only this pass steps over it.
        if (!isSafeFileId(row.memberId)) {
            qCWarning(lcPhotos) << "refused a queued photo with an unusable member id";
            continue;
        }
        const QString memberSql = QStringLiteral("SELECT * FROM members WHERE id = ?");
        QList<SqlValue> idArgs{text(row.memberId)};
        const QList<db::ResultRow> found = co_await db_->customSelect(memberSql, idArgs);
        if (found.isEmpty()) {
            co_await dropRow(row.memberId);
            continue;
        }
        const db::MemberRow member = db::MemberRow::readRow(found.first());
        if (member.deletedAt) {
            co_await dropRow(row.memberId);
            continue;
        }
        // Skipped without counting an attempt, so the row waits until the member no longer needs a
        // fix.
        if (member.needsFix) continue;
        // Never before the server knows the member and its last changes.
        if (co_await hasMemberOps(row.memberId)) continue;

        // The row is finished only if nobody queued another picture meanwhile.
        const QString sameRowSql =
            QStringLiteral("SELECT 1 FROM photo_uploads WHERE member_id = ? AND local_path IS ? AND created_at IS ?");
        // The query uses IS rather than =, because a removal row has a NULL path and NULL = NULL
        // is not true in SQL.
        QList<SqlValue> sameRowArgs{text(row.memberId), entry.rawLocalPath, entry.rawCreatedAt};
        const QString finishRowSql = QStringLiteral("DELETE FROM photo_uploads WHERE member_id = ?");

        // co_await is not allowed inside a catch block, so the error is carried out and handled
        // after it.
        std::optional<ApiException> failure;
        try {
            // The server is asked first. If that call throws, the cached files, the member and the
            // queue row are all left as they were.
            if (!row.localPath) {
                QJsonObject answer = co_await api_->deleteMemberPhoto(row.memberId);
                Q_UNUSED(answer);
                deleteCachedFiles(cacheFolder, row.memberId);
                auto body = [&](db::DbExecutor& tx) -> QCoro::Task<> {
                    // Another picture was queued during the server call, so the member and the
                    // newer row are left untouched for a later run.
                    if ((co_await tx.customSelect(sameRowSql, sameRowArgs)).isEmpty()) co_return;
                    const QString clearSql = QStringLiteral(
                        "UPDATE members SET photo_url = NULL, photo_updated_at = NULL, photo_cached_path = NULL "
                        "WHERE id = ?");
                    const QSet<QString> memberTables = tablesOf({"members"});
                    co_await tx.customUpdate(clearSql, idArgs, memberTables);
                    const QSet<QString> queueTables = tablesOf({"photo_uploads"});
                    co_await tx.customUpdate(finishRowSql, idArgs, queueTables);
                };
                // The lambda is a coroutine that captures by reference, so body and the locals it
                // uses must live until the transaction is done.
                co_await db_->transaction(body);
                continue;
            }

            const QString localPath = *row.localPath;
            // There is nothing left to send once the picked file is gone, so the entry is dropped.
            if (!QFileInfo(localPath).isFile()) {
                co_await dropRow(row.memberId);
                continue;
            }
            const QJsonObject answer = co_await api_->uploadMemberPhoto(row.memberId, localPath);
            // An answer without a usable time falls back to the device clock, so photo_updated_at
            // is never written as NULL here.
            const db::DateTime at = answerTime(answer).value_or(clock_());
            const QJsonValue urlValue = answer.value(QStringLiteral("photo_url"));
            const SqlValue url = urlValue.isString() ? text(urlValue.toString()) : SqlValue();

            deleteCachedFiles(cacheFolder, row.memberId);
            // A runtime_error is not an ApiException, so it passes the catch below, leaves the
            // queue row in place and ends the run with an error to the caller.
            if (!QDir().mkpath(cacheFolder)) throw std::runtime_error("cannot create the member photos folder");
            // cachePass() builds its name in the same way from the stored photo time and skips the
            // download when path and file are already there.
            const QString target = QDir(cacheFolder).absoluteFilePath(cacheFileName(row.memberId, at));
            const bool samePath = QFileInfo(localPath).absoluteFilePath() == target;
            if (!samePath) {
                // QFile::copy() refuses to overwrite, so a file already at the target has to go
                // first.
                QFile::remove(target);
                if (!QFile::copy(localPath, target)) throw std::runtime_error("cannot copy the photo into the cache");
            }
            // Becomes true only after both updates. When another picture was queued meanwhile it
            // stays false, and the picked file is kept.
            bool finished = false;
            auto body = [&](db::DbExecutor& tx) -> QCoro::Task<> {
                if ((co_await tx.customSelect(sameRowSql, sameRowArgs)).isEmpty()) co_return;
                // Clearing photo_local_path and setting photo_updated_at takes the member out of
                // the enqueue step's selection.
                const QString doneSql = QStringLiteral(
                    "UPDATE members SET photo_url = ?, photo_local_path = NULL, photo_updated_at = ?, "
                    "photo_cached_path = ? WHERE id = ?");
                QList<SqlValue> doneArgs{url, text(at.toSqlText()), text(target), text(row.memberId)};
                const QSet<QString> memberTables = tablesOf({"members"});
                co_await tx.customUpdate(doneSql, doneArgs, memberTables);
                const QSet<QString> queueTables = tablesOf({"photo_uploads"});
                co_await tx.customUpdate(finishRowSql, idArgs, queueTables);
                finished = true;
            };
            co_await db_->transaction(body);
            // The picked copy goes once the member points at the cached one; only a
            // file of the picked-photos folder is ever deleted.
            if (finished && !samePath) deleteInsideFolder(pickedFolder, localPath);
        } catch (const ApiException& e) {
            failure = e;
        }
        if (failure) {
            if (endsRun(*failure)) co_return false;  // the row keeps its count
            co_await recordFailure(row, *failure);
        }
    }
    co_return true;
}

// Goes through members that are not deleted and makes the cached file and photo_cached_path agree
// with the server's photo. Work is limited by kDownloadsPerPass; members not reached wait for a
// later run.
QCoro::Task<> PhotoUploader::cachePass()
{
    const auto keep = frame::keepAlive(this);
    const QString queuedSql = QStringLiteral("SELECT member_id FROM photo_uploads");
    // A queued upload or removal is about to change the server photo, so fetching the current one
    // would be wasted.
    QSet<QString> queued;
    for (const db::ResultRow& r : co_await db_->customSelect(queuedSql)) {
        if (auto id = textCell(r, u"member_id")) queued.insert(*id);
    }
    const QString membersSql = QStringLiteral("SELECT * FROM members WHERE deleted_at IS NULL");
    const QList<db::ResultRow> rows = co_await db_->customSelect(membersSql);
    const QString cacheFolder = folders_.cache();
    int count = 0;
    for (const db::ResultRow& raw : rows) {
        const db::MemberRow member = db::MemberRow::readRow(raw);
        if (queued.contains(member.id)) continue;
        if (!isSafeFileId(member.id)) continue;  // never part of a file name
        QList<SqlValue> idArgs{text(member.id)};
        // Without a server photo a remaining cached copy is stale, so its files and the recorded
        // path are both cleared.
        if (!member.photoUrl || member.photoUrl->isEmpty()) {
            if (member.photoCachedPath) {
                deleteCachedFiles(cacheFolder, member.id);
                const QString sql = QStringLiteral("UPDATE members SET photo_cached_path = NULL WHERE id = ?");
                const QSet<QString> tables = tablesOf({"members"});
                co_await db_->customUpdate(sql, idArgs, tables);
            }
            continue;
        }
        // The photo time is part of the name. If abc-1000.jpg is recorded and the time is now
        // 2000, the target is abc-2000.jpg, the comparison fails and the new photo is fetched.
        const QString target = QDir(cacheFolder).absoluteFilePath(cacheFileName(member.id, member.photoUpdatedAt));
        if (member.photoCachedPath == target && QFileInfo(target).isFile()) continue;
        // Tested only when a download is due, so members already up to date do not use up the
        // limit.
        if (count >= kDownloadsPerPass) co_return;
        if (!QDir().mkpath(cacheFolder)) throw std::runtime_error("cannot create the member photos folder");
        try {
            co_await api_->download(QUrl(*member.photoUrl), target);
        } catch (const ApiException& e) {
            // Rethrown to leave the whole pass; run() catches it and ends quietly.
            if (endsRun(e)) throw;
            continue;  // this member only; not counted
        }
        // Older copies go only after the new file has arrived, so a failed download does not cost
        // the member the copy already cached.
        deleteCachedFiles(cacheFolder, member.id, target);
        const QString sql = QStringLiteral("UPDATE members SET photo_cached_path = ? WHERE id = ?");
        QList<SqlValue> args{text(target), text(member.id)};
        const QSet<QString> tables = tablesOf({"members"});
        co_await db_->customUpdate(sql, args, tables);
        ++count;
    }
}

// Passes only the database and the API client; folders and clock are left to their defaults.
const frame::Provider<PhotoUploader> photoUploaderProvider{
    "photoUploaderProvider", [](frame::ProviderContainer& c) {
        return std::make_unique<PhotoUploader>(c.read(frame::appDatabaseProvider), c.read(server::apiClientProvider));
    }};

}  // namespace korvane::members::photos
