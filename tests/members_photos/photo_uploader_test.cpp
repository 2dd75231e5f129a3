// The photo queue's worker and the photo endpoints, end to end: a desk's local database
// and client against the development server running in this process.
#include "app/members/photos/photo_uploader.h"
#include "app/members/data/members_repository.h"
#include "app/server/api_client.h"
#include "app/sync/engine/sync_engine.h"
#include "dev_config.h"
#include "dev_server.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <thread>

namespace korvane::members::photos {
namespace {

using db::SqlValue;
using test::await;

// Wraps a plain value in a coroutine that has nothing to wait for, so that SetUp and makeClient
// can hand fixed answers to callbacks that must return a task. The value is taken by copy and
// lives in the coroutine's own frame, so a caller may pass a temporary.
template <typename T>
QCoro::Task<T> ready(T value)
{
    co_return value;
}

// A file that cannot be opened reads as empty, so comparing the result with non-empty expected
// bytes also fails when the file is missing.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the missing parent folders first, since opening a file for writing does not. The file is
// closed when the function returns, so the bytes are on disk before the caller goes on. A failed
// ASSERT_TRUE leaves this helper but not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class MembersPhotosRun : public ::testing::Test {
public:
    // The order matters: the port must be known before makeClient builds its address, and the
    // database and client must exist before the engine, repository and uploader that are built on
    // them.
    void SetUp() override
    {
        devserver::DevConfig config;
        config.gym.name = "Test Gym";
        config.gym.slug = "test-gym";
        config.users.push_back(
            {"Owner", "+963944000001", "owner", devserver::hashPassword("owner-pass-1", 1000), false});
        // The server knows these two members from the start. A test that inserts a local row with
        // the same id can therefore upload at once, with no sync to create the member first.
        config.seeds.push_back({"members", {{"id", "seed-m1"}, {"name", "Rami"}, {"joined_at", "now-40d"}}});
        config.seeds.push_back({"members", {{"id", "seed-m2"}, {"name", "Sami"}, {"joined_at", "now-40d"}}});
        server =
            std::make_unique<devserver::DevServer>(config, dir.filePath(QStringLiteral("dev.sqlite")).toStdString());
        // Port 0 asks the system for any free port, so runs side by side do not collide. The port
        // chosen comes back here and goes into the client's address.
        port = server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        // The server runs on its own thread so that SetUp can go on to talk to it. stopServer must
        // join this thread, because destroying a std::thread that is still joinable ends the
        // process.
        thread = std::thread([this] { server->listen(); });

        docs = dir.filePath(QStringLiteral("docs"));
        // The cache and the picked photos are sibling folders under docs. The test with ids such
        // as "../x" relies on this: one step up from the cache lands in docs, where it keeps watch
        // on the files.
        cache = QDir(docs).filePath(QStringLiteral("member_photos"));
        picked = QDir(docs).filePath(QStringLiteral("members"));
        QDir().mkpath(docs);
        QDir().mkpath(dir.filePath(QStringLiteral("desk")));
        database = db::AppDatabase::open(dir.filePath(QStringLiteral("desk/plovest.sqlite")));

        client = makeClient();
        const server::DeviceInfo info{QStringLiteral("desk-1"), QStringLiteral("DESK"), QStringLiteral("windows"),
                                      QStringLiteral("1.0.0")};
        // The login goes out while the token field is still empty. Once it is stored here, later
        // requests carry it, because the client's callback reads the field anew.
        token = await(client->login(info, QStringLiteral("owner-pass-1"), QStringLiteral("+963944000001"))).token;

        engine = std::make_unique<sync::SyncEngine>(
            *database, *client, [] { return ready(QStringLiteral("desk-1")); }, sync::SyncEngine::Callbacks{});
        repository = std::make_unique<MembersRepository>(
            *database, [] { return qint64(1); }, [] { return db::DateTime::nowUtc(); }, 2, [] {});
        // The folders are passed as callbacks that read the fixture's fields, so the uploader
        // works inside this test's temporary folder.
        uploader = std::make_unique<PhotoUploader>(
            *database, *client, PhotoUploaderFolders{[this] { return cache; }, [this] { return picked; }});
    }

    // Takes things down in the reverse of the order they were built, so that nothing outlives the
    // database or client it refers to. The client goes before the server stops, which closes its
    // connection and spares the wait for the keep-alive time.
    void TearDown() override
    {
        uploader.reset();
        repository.reset();
        engine.reset();
        // SetUp can stop early when no port was bound, and TearDown still runs then; the database
        // pointer is null in that case.
        if (database) await(database->close());
        client.reset();
        stopServer();
    }

    // Needs the port to be set. The token callback reads the fixture's field rather than a copy,
    // so a test can sign the desk in or out by assigning the field, and a client made later is
    // signed in as well.
    std::unique_ptr<server::HttpApiClient> makeClient()
    {
        server::ApiClientConfig c;
        c.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
        c.deviceId = [] { return ready(QStringLiteral("desk-1")); };
        c.appVersion = QStringLiteral("1.0.0");
        c.languageCode = [] { return QStringLiteral("en"); };
        c.token = [this] { return ready(token); };
        c.onUnauthorized = [] {};
        return std::make_unique<server::HttpApiClient>(std::move(c));
    }

    // Stops the server while the desk stays: the desk's client is made anew first, since
    // the server's stop would wait out the keep-alive time of the old one's open connection.
    void stopServerUnderTheDesk()
    {
        // The uploader and the engine were built on the old client, so both go before it is
        // replaced. The uploader is built again below but the engine is not: a test cannot sync
        // after this call.
        uploader.reset();
        engine.reset();
        client = makeClient();
        uploader = std::make_unique<PhotoUploader>(
            *database, *client, PhotoUploaderFolders{[this] { return cache; }, [this] { return picked; }});
        stopServer();
    }

    // May run twice in one test, first from stopServerUnderTheDesk and then from TearDown: after
    // the first join the thread is no longer joinable, so the second call skips it. It also copes
    // with a SetUp that ended before the thread began.
    void stopServer()
    {
        if (server) server->stop();
        if (thread.joinable()) thread.join();
    }

    // A JPEG in the picked-photos folder, as the picker leaves it.
    QString pickedJpeg(const QString& name, QColor colour = QColor(200, 80, 40))
    {
        // Calling this again with the same name overwrites the earlier picture. The save is
        // checked with EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that returns a
        // value.
        QDir().mkpath(picked);
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = QDir(picked).filePath(name);
        EXPECT_TRUE(image.save(path, "JPEG", 70));
        return path;
    }

    // Names both tables as changed whichever one the statement writes, so insertMember and queue
    // can share it.
    void exec(const QString& sql, QList<SqlValue> args)
    {
        const QSet<QString> tables{QStringLiteral("members"), QStringLiteral("photo_uploads")};
        await(database->customUpdate(sql, args, tables));
    }

    // A missing value becomes a default SqlValue, which is stored as NULL and read back as
    // std::nullopt.
    static SqlValue opt(const std::optional<QString>& v) { return v ? SqlValue(*v) : SqlValue(); }

    // Writes the row directly, past the repository, so a test can set up states such as a server
    // photo that has no cached copy yet. No upload is queued here: a test that wants one calls
    // queue as well. The id doubles as the membership number, which keeps that distinct too.
    void insertMember(const QString& id, std::optional<QString> localPath = {}, std::optional<QString> url = {},
                      std::optional<QString> updatedAt = {}, std::optional<QString> cachedPath = {})
    {
        exec(QStringLiteral(
                 "INSERT INTO members (id, membership_number, name, joined_at, photo_local_path, photo_url, "
                 "photo_updated_at, photo_cached_path) VALUES (?, ?, ?, '2026-03-01T08:00:00.000Z', ?, ?, ?, ?)"),
             {SqlValue(id), SqlValue(id), SqlValue(QStringLiteral("Member ") + id), opt(localPath), opt(url),
              opt(updatedAt), opt(cachedPath)});
    }

    // Starting values for attempts and lastError let a test begin just short of the limit instead
    // of running through the earlier refusals. A null localPath stands for a removal.
    void queue(const QString& id, std::optional<QString> localPath, qint64 attempts = 0,
               std::optional<QString> lastError = {})
    {
        exec(QStringLiteral("INSERT INTO photo_uploads (member_id, local_path, attempts, last_error, created_at) "
                            "VALUES (?, ?, ?, ?, '2026-03-01T08:00:00.000Z')"),
             {SqlValue(id), opt(localPath), SqlValue(attempts), opt(lastError)});
    }

    // Queries the database at each call, so the result shows the state after the latest run. The
    // result is std::nullopt when there is no such row; using -> on it needs the row to exist.
    std::optional<db::MemberRow> member(const QString& id)
    {
        const QList<db::ResultRow> rows =
            await(database->customSelect(QStringLiteral("SELECT * FROM members WHERE id = ?"), {SqlValue(id)}));
        if (rows.isEmpty()) return std::nullopt;
        return db::MemberRow::readRow(rows.first());
    }

    // Two kinds of nothing must be kept apart here: std::nullopt means no row is queued, while a
    // row whose localPath is std::nullopt is a removal waiting to be sent.
    std::optional<db::PhotoUploadRow> queued(const QString& id)
    {
        const QList<db::ResultRow> rows = await(
            database->customSelect(QStringLiteral("SELECT * FROM photo_uploads WHERE member_id = ?"), {SqlValue(id)}));
        if (rows.isEmpty()) return std::nullopt;
        return db::PhotoUploadRow::readRow(rows.first());
    }

    // Gives bare file names sorted by name, so a test can compare the whole folder with one list.
    // A folder that does not exist yet gives an empty list.
    QStringList cachedFiles() const { return QDir(cache).entryList(QDir::Files, QDir::Name); }

    // A photo of a seeded member on the server; its address serves the cache tests.
    QString serverPhotoUrl()
    {
        // Uploads through the client directly, past the uploader and the local database, so no
        // local member row learns of this photo. Tests put the address into rows of their own.
        const QJsonObject answer =
            await(client->uploadMemberPhoto(QStringLiteral("seed-m1"), pickedJpeg("server.jpg")));
        return answer.value(QStringLiteral("photo_url")).toString();
    }

    // Declared first and so destroyed last: the temporary folder is removed after the server and
    // the database that keep files in it are gone.
    QTemporaryDir dir;
    std::unique_ptr<devserver::DevServer> server;
    std::thread thread;
    int port = 0;
    QString docs, cache, picked;
    std::unique_ptr<db::AppDatabase> database;
    std::unique_ptr<server::HttpApiClient> client;
    std::optional<QString> token;
    std::unique_ptr<sync::SyncEngine> engine;
    std::unique_ptr<MembersRepository> repository;
    std::unique_ptr<PhotoUploader> uploader;
};

TEST_F(MembersPhotosRun, APhotoWaitsForItsMemberThenLeavesOneCachedCopyAndCanBeRemoved)
{
    const QString photo = pickedJpeg(QStringLiteral("0b6f3a52-3c1e-4a8e-9d0f-2f6a1b7c9e01.jpg"));
    // Read now because the picked file is deleted once the upload succeeds.
    const QByteArray photoBytes = bytesOf(photo);
    MemberEditInput input;
    input.name = QStringLiteral("Huda");
    input.gender = db::Gender::f;
    input.photoPath = photo;
    const QString id = await(repository->create(input));
    // A copy from an older server photo of this member.
    writeFile(QDir(cache).filePath(id + QStringLiteral("-5.jpg")), "old");

    // "member.create" is still in the outbox: nothing is sent.
    await(uploader->run());
    ASSERT_TRUE(queued(id).has_value());
    // Waiting for the member to reach the server does not count as an attempt.
    EXPECT_EQ(queued(id)->attempts, 0);
    EXPECT_TRUE(QFile::exists(photo));
    EXPECT_EQ(member(id)->photoUrl, std::nullopt);

    // The server accepts the member; the next run sends the photo.
    ASSERT_TRUE(await(engine->sync()).ok);
    await(uploader->run());
    EXPECT_FALSE(queued(id).has_value());
    EXPECT_FALSE(QFile::exists(photo));
    // A copy of the row as it stands after the upload; the checks after the later sync and after
    // the removal compare against it.
    const db::MemberRow uploaded = *member(id);
    EXPECT_EQ(uploaded.photoLocalPath, std::nullopt);
    ASSERT_TRUE(uploaded.photoUrl.has_value());
    EXPECT_TRUE(uploaded.photoUrl->startsWith(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    ASSERT_TRUE(uploaded.photoUpdatedAt.has_value());
    // The cached name joins the member's id and the photo's time in milliseconds, so a newer photo
    // gets a different name. Comparing the whole folder with this one name also shows that the
    // older "-5.jpg" copy is gone.
    const QString expectedName =
        id + QLatin1Char('-') + QString::number(uploaded.photoUpdatedAt->toMsSinceEpoch()) + QStringLiteral(".jpg");
    EXPECT_EQ(cachedFiles(), QStringList{expectedName});
    EXPECT_EQ(uploaded.photoCachedPath, QDir(cache).absoluteFilePath(expectedName));
    EXPECT_EQ(bytesOf(*uploaded.photoCachedPath), photoBytes);

    // The address serves the photo without the session token; a pull carries it.
    const QString fetched = dir.filePath(QStringLiteral("fetched.jpg"));
    await(client->download(QUrl(*uploaded.photoUrl), fetched));
    EXPECT_EQ(bytesOf(fetched), photoBytes);
    ASSERT_TRUE(await(engine->sync()).ok);
    // The pull brings the same address and time that the uploader had written. The cached name
    // therefore stays the same and the run below has no reason to replace the copy.
    EXPECT_EQ(member(id)->photoUrl, uploaded.photoUrl);
    EXPECT_EQ(member(id)->photoUpdatedAt, uploaded.photoUpdatedAt);
    await(uploader->run());
    EXPECT_EQ(cachedFiles(), QStringList{expectedName});

    // Removing it: the server forgets the photo and the copy goes.
    MemberEditInput without = input;
    // An edit without a photo path is how a removal is asked for: the update queues a row with a
    // null local path, and the next run sends it as a deletion.
    without.photoPath.reset();
    await(repository->update(id, without));
    ASSERT_TRUE(queued(id).has_value());
    EXPECT_EQ(queued(id)->localPath, std::nullopt);
    await(uploader->run());
    EXPECT_FALSE(queued(id).has_value());
    EXPECT_TRUE(cachedFiles().isEmpty());
    EXPECT_EQ(member(id)->photoUrl, std::nullopt);
    EXPECT_EQ(member(id)->photoUpdatedAt, std::nullopt);
    // Success here is the exception. The file from the earlier download is still on disk, so its
    // presence would prove nothing.
    try {
        await(client->download(QUrl(*uploaded.photoUrl), fetched));
        ADD_FAILURE() << "the old address still serves the photo";
    } catch (const server::ApiException& e) {
        EXPECT_EQ(e.code(), server::ApiErrorCode::notFound);
    }
    // A pull after the removal must not bring the old address back.
    ASSERT_TRUE(await(engine->sync()).ok);
    EXPECT_EQ(member(id)->photoUrl, std::nullopt);
}

// The uploader caches at most 60 photos in one run. None of these members has a local path, so the
// work is all downloading, and the sixty-first is left for the second run.
TEST_F(MembersPhotosRun, SixtyOnePhotosTakeTwoRuns)
{
    const QString url = serverPhotoUrl();
    for (int i = 1; i <= 61; ++i) {
        // The number is padded to three digits, so 1 gives "m-001" and 61 gives "m-061". One
        // server address serves every row; the copies stay apart because the id is part of the
        // file name.
        insertMember(QStringLiteral("m-%1").arg(i, 3, 10, QLatin1Char('0')), std::nullopt, url,
                     QStringLiteral("2026-03-01T08:00:00.000Z"));
    }
    await(uploader->run());
    EXPECT_EQ(cachedFiles().size(), 60);
    await(uploader->run());
    EXPECT_EQ(cachedFiles().size(), 61);
    // 2026-03-01T08:00:00.000Z is 1772352000000 ms.
    EXPECT_EQ(member(QStringLiteral("m-061"))->photoCachedPath,
              QDir(cache).absoluteFilePath("m-061-1772352000000.jpg"));
    // Nothing left to fetch: a third run leaves the copies as they are.
    await(uploader->run());
    EXPECT_EQ(cachedFiles().size(), 61);
}

TEST_F(MembersPhotosRun, RefusalsAreCountedTheFifthAndUnknownMembersDropTheRow)
{
    // The name ends in .jpg but the content is text, so a refusal has to come from the bytes and
    // not from the name.
    const QString notJpeg = QDir(picked).filePath(QStringLiteral("notes.jpg"));
    writeFile(notJpeg, "plain text, not a picture");
    // The attempts and lastError fields are what the queued row starts with, and the After fields
    // what it must hold once the run is over. Where rowStays is false the After fields are not
    // looked at.
    struct Case {
        const char* label;
        QString memberId;  // seed-m1 and seed-m2 are known to the server
        bool jpeg;
        qint64 attempts;
        std::optional<QString> lastError;
        bool rowStays;
        qint64 attemptsAfter;
        std::optional<QString> lastErrorAfter;
    };
    const QString refused = QStringLiteral("The photo must be a JPEG picture.");
    // The limit is five: a row at 3 goes to 4 and stays, a row at 4 would reach 5 and is dropped.
    // The unknown member starts at 2 and sends a real JPEG, so neither the count nor the picture
    // explains why its row goes.
    const Case cases[] = {
        {"a refused picture is counted", "seed-m1", false, 0, {}, true, 1, refused},
        {"the fourth refusal keeps the row", "seed-m2", false, 3, QStringLiteral("earlier"), true, 4, refused},
        {"the fifth refusal drops the row", "seed-m2", false, 4, QStringLiteral("earlier"), false, 0, {}},
        {"an unknown member drops the row", "m-ghost", true, 2, QStringLiteral("earlier"), false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both tables are emptied for each case, since seed-m2 appears twice and a row left behind
        // would take part in the next run.
        await(database->customUpdate(QStringLiteral("DELETE FROM members"), {}, {QStringLiteral("members")}));
        await(
            database->customUpdate(QStringLiteral("DELETE FROM photo_uploads"), {}, {QStringLiteral("photo_uploads")}));
        // The text file is shared by three cases, so giving a photo up must leave the picked file
        // in place, as the last check in the loop confirms.
        const QString path = c.jpeg ? pickedJpeg(QStringLiteral("p.jpg")) : notJpeg;
        insertMember(c.memberId, path);
        queue(c.memberId, path, c.attempts, c.lastError);

        await(uploader->run());
        const std::optional<db::PhotoUploadRow> row = queued(c.memberId);
        ASSERT_EQ(row.has_value(), c.rowStays);
        if (row) {
            EXPECT_EQ(row->attempts, c.attemptsAfter);
            EXPECT_EQ(row->lastError, c.lastErrorAfter);
            EXPECT_EQ(row->localPath, path);
        }
        // Nothing reached the server: the member keeps its picked photo.
        EXPECT_EQ(member(c.memberId)->photoUrl, std::nullopt);
        EXPECT_EQ(member(c.memberId)->photoLocalPath, path);
        EXPECT_TRUE(QFile::exists(path));
    }
}

// The fifth refusal gives the row up: the member's server photo is cached again, and a
// photo still waiting on the member comes back to the queue with no attempts counted.
TEST_F(MembersPhotosRun, AGivenUpPhotoLeavesTheQueueAndComesBackWithNoAttempts)
{
    const QString url = serverPhotoUrl();
    const QString notJpeg = QDir(picked).filePath(QStringLiteral("notes.jpg"));
    writeFile(notJpeg, "plain text, not a picture");
    // seed-m1 has a photo on the server; seed-m2 has none yet.
    insertMember(QStringLiteral("seed-m1"), notJpeg, url, QStringLiteral("2026-03-01T08:00:00.000Z"));
    // At 4 attempts, the next refusal is the fifth and drops the row.
    queue(QStringLiteral("seed-m1"), notJpeg, 4, QStringLiteral("earlier"));
    insertMember(QStringLiteral("seed-m2"), notJpeg);
    queue(QStringLiteral("seed-m2"), notJpeg, 4, QStringLiteral("earlier"));

    // One run does both steps, the queue first and the cache after it: seed-m1's row is dropped,
    // and its server photo is then fetched in the same run.
    await(uploader->run());
    EXPECT_FALSE(queued(QStringLiteral("seed-m1")).has_value());
    EXPECT_FALSE(queued(QStringLiteral("seed-m2")).has_value());
    EXPECT_EQ(member(QStringLiteral("seed-m1"))->photoCachedPath,
              QDir(cache).absoluteFilePath("seed-m1-1772352000000.jpg"));
    EXPECT_EQ(member(QStringLiteral("seed-m2"))->photoLocalPath, notJpeg);

    // seed-m2 has no row now but still has its local path. This run queues it again from 0 and
    // sends it at once, so the fresh refusal leaves it at 1 and not at 5.
    await(uploader->run());
    const std::optional<db::PhotoUploadRow> again = queued(QStringLiteral("seed-m2"));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->attempts, 1);  // queued at 0, refused once more
    EXPECT_EQ(again->localPath, notJpeg);
}

// Another picture takes the place of the queued one; the row keeps its count.
TEST_F(MembersPhotosRun, ANewPictureReplacesTheQueuedOneAndKeepsItsAttempts)
{
    insertMember(QStringLiteral("seed-m1"), pickedJpeg(QStringLiteral("first.jpg")));
    // Starts at 3 with an error noted, so that a reset of either by the edit below would show.
    queue(QStringLiteral("seed-m1"), QDir(picked).filePath(QStringLiteral("first.jpg")), 3, QStringLiteral("refused"));

    MemberEditInput input;
    input.name = QStringLiteral("Member seed-m1");
    // The name matches the one insertMember gave, so the edit is about the picture.
    input.photoPath = pickedJpeg(QStringLiteral("second.jpg"));
    await(repository->update(QStringLiteral("seed-m1"), input));
    const std::optional<db::PhotoUploadRow> row = queued(QStringLiteral("seed-m1"));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->localPath, input.photoPath);
    // The count belongs to the member's row and not to one picture, so picking again does not buy
    // five new attempts.
    EXPECT_EQ(row->attempts, 3);
    EXPECT_EQ(row->lastError, QStringLiteral("refused"));

    // The server knows seed-m1 from its seeds, so the replacement goes out without a sync.
    await(uploader->run());
    EXPECT_FALSE(queued(QStringLiteral("seed-m1")).has_value());
    EXPECT_TRUE(member(QStringLiteral("seed-m1"))->photoUrl.has_value());
}

TEST_F(MembersPhotosRun, AHostileIdIsRefusedAndNothingOutsideTheFolderIsTouched)
{
    const QString url = serverPhotoUrl();
    const QString photo = pickedJpeg(QStringLiteral("hostile.jpg"));
    // Names these ids would reach beside the cache folder.
    const QString besideX = QDir(docs).filePath(QStringLiteral("x-0.jpg"));
    const QString besideY = QDir(docs).filePath(QStringLiteral("y-0.jpg"));
    const QString besideZ = QDir(docs).filePath(QStringLiteral("z-1.jpg"));
    for (const QString& p : {besideX, besideY, besideZ}) writeFile(p, "keep");

    // Each id tries a different step: "../x" has a photo to upload, "../y" a server photo to
    // fetch, and "../z" a cached copy to delete, as it has no server photo any more.
    insertMember(QStringLiteral("../x"), photo);
    queue(QStringLiteral("../x"), photo);
    insertMember(QStringLiteral("../y"), std::nullopt, url);
    insertMember(QStringLiteral("../z"), std::nullopt, std::nullopt, std::nullopt, besideZ);

    await(uploader->run());
    for (const QString& p : {besideX, besideY, besideZ}) EXPECT_EQ(bytesOf(p), QByteArray("keep")) << p.toStdString();
    // Listing the whole folder also catches a new file written under some other name, which the
    // content check above would miss.
    EXPECT_EQ(QDir(docs).entryList(QDir::Files, QDir::Name), (QStringList{"x-0.jpg", "y-0.jpg", "z-1.jpg"}));
    EXPECT_TRUE(QFile::exists(photo));
    ASSERT_TRUE(queued(QStringLiteral("../x")).has_value());
    // The row stays queued and uncounted, unlike a picture that the server refuses.
    EXPECT_EQ(queued(QStringLiteral("../x"))->attempts, 0);
    EXPECT_EQ(member(QStringLiteral("../y"))->photoCachedPath, std::nullopt);
    EXPECT_EQ(member(QStringLiteral("../z"))->photoCachedPath, besideZ);
}

TEST_F(MembersPhotosRun, ANetworkFailureEndsTheRunWithoutCounting)
{
    insertMember(QStringLiteral("seed-m1"), pickedJpeg(QStringLiteral("a.jpg")));
    queue(QStringLiteral("seed-m1"), QDir(picked).filePath(QStringLiteral("a.jpg")), 2, QStringLiteral("earlier"));
    // A copy whose server photo is gone: only the cache pass would delete it.
    const QString stale = QDir(cache).filePath(QStringLiteral("seed-m2-7.jpg"));
    writeFile(stale, "old");
    insertMember(QStringLiteral("seed-m2"), std::nullopt, std::nullopt, std::nullopt, stale);
    stopServerUnderTheDesk();

    // The uploader handles the lost connection itself and does not pass it on to its caller. The
    // count stays at 2, where a refusal would have made it 3.
    EXPECT_NO_THROW(await(uploader->run()));
    const std::optional<db::PhotoUploadRow> row = queued(QStringLiteral("seed-m1"));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->attempts, 2);
    EXPECT_EQ(row->lastError, QStringLiteral("earlier"));
    // The stale copy still being there shows that the run ended at the failure and did not go on
    // to the cache.
    EXPECT_TRUE(QFile::exists(stale));
    EXPECT_EQ(member(QStringLiteral("seed-m2"))->photoCachedPath, stale);
}

// The counterpart of the network failure test: the same stale copy, but with the server up and
// nothing queued. The run reaches the cache, deletes the file and clears its path in the member's
// row.
TEST_F(MembersPhotosRun, AMemberWhosePhotoWasRemovedLosesItsCopy)
{
    const QString stale = QDir(cache).filePath(QStringLiteral("seed-m2-7.jpg"));
    writeFile(stale, "old");
    insertMember(QStringLiteral("seed-m2"), std::nullopt, std::nullopt, std::nullopt, stale);
    await(uploader->run());
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_EQ(member(QStringLiteral("seed-m2"))->photoCachedPath, std::nullopt);
}

// Adds nothing to the fixture; it gives the endpoint tests a suite name of their own, so they can
// be filtered apart from the worker's tests.
class MembersPhotosServer : public MembersPhotosRun {};

TEST_F(MembersPhotosServer, PhotoEndpointsCheckTheCallerAndTheMember)
{
    const QString photo = pickedJpeg(QStringLiteral("p.jpg"));
    // An empty message means that the error code alone is compared.
    struct Case {
        const char* label;
        QString memberId;
        bool signedIn;
        server::ApiErrorCode code;
        QString message;
    };
    // Each case is wrong in one way: the call without a token names a member the server knows, and
    // the calls with a bad id are signed in. An id that is well formed but unknown is "not found",
    // while "a.b" is turned down for its form.
    const Case cases[] = {
        {"no token", QStringLiteral("seed-m1"), false, server::ApiErrorCode::unauthenticated,
         QStringLiteral("Sign in to continue.")},
        {"unknown member", QStringLiteral("m-ghost"), true, server::ApiErrorCode::notFound,
         QStringLiteral("This member was not found.")},
        {"id with a dot", QStringLiteral("a.b"), true, server::ApiErrorCode::validationFailed,
         QStringLiteral("This member id is not valid.")},
        {"id that climbs", QStringLiteral("../x"), true, server::ApiErrorCode::notFound, QString()},
    };
    const std::optional<QString> signedInToken = token;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The client asks for the token at each request, so changing this field is enough to sign
        // it out for one case; no new client is needed.
        token = c.signedIn ? signedInToken : std::nullopt;
        // The first call uploads and the second deletes: both endpoints must refuse for the same
        // reason and in the same words.
        for (int call = 0; call < 2; ++call) {
            try {
                if (call == 0)
                    await(client->uploadMemberPhoto(c.memberId, photo));
                else
                    await(client->deleteMemberPhoto(c.memberId));
                // Reached only when the call returned instead of throwing.
                ADD_FAILURE() << "accepted";
            } catch (const server::ApiException& e) {
                EXPECT_EQ(e.code(), c.code);
                if (!c.message.isEmpty()) {
                    EXPECT_EQ(e.message(), c.message);
                }
            }
        }
    }
    token = signedInToken;
    // Every upload above was refused, so seed-m1 has no photo here. Deleting it still succeeds,
    // and the answer must carry photo_url as an explicit null: a missing key would read as
    // undefined and fail isNull.
    const QJsonObject removed = await(client->deleteMemberPhoto(QStringLiteral("seed-m1")));
    EXPECT_TRUE(removed.value(QStringLiteral("photo_url")).isNull());
}

}  // namespace
}  // namespace korvane::members::photos
