#pragma once
// Sends queued member photos to the server (or removes the server's photo), then keeps
// a local copy of every member's server photo so avatars show offline. Started after
// each sync pass that ended without error.
#include "app/database/app_database.h"
#include "app/frame/provider.h"
#include "app/server/api_client.h"

#include <QCoroTask>
#include <functional>

namespace korvane::members::photos {

// A queued photo refused this many times is given up: its row stays with its last
// error and is no longer sent, until a new picture is picked.
inline constexpr qint64 kPhotoMaxAttempts = 5;
inline constexpr int kDownloadsPerPass = 60;

// "member_photos" inside the documents folder.
QString cachedPhotosFolder();

struct PhotoUploaderFolders {
    std::function<QString()> cache = cachedPhotosFolder;
    std::function<QString()> picked;  // where picked copies live; defaults to the picker's folder
};

class PhotoUploader : public std::enable_shared_from_this<PhotoUploader> {
public:
    using Clock = std::function<db::DateTime()>;
    PhotoUploader(db::AppDatabase& database, server::ApiClient& api, PhotoUploaderFolders folders = {},
                  Clock deviceClock = {});

    // Enqueue, the upload pass, then the cache pass. A network or server failure ends
    // the run quietly; any other failure reaches the caller.
    QCoro::Task<> run();

private:
    QCoro::Task<> enqueue();
    // False when a network or server failure ended the pass (and the run).
    QCoro::Task<bool> uploadPass();
    QCoro::Task<> cachePass();
    QCoro::Task<bool> hasMemberOps(QString memberId);
    QCoro::Task<> recordFailure(db::PhotoUploadRow row, const server::ApiException& e);
    QCoro::Task<> dropRow(QString memberId);

    db::AppDatabase* db_;
    server::ApiClient* api_;
    PhotoUploaderFolders folders_;
    Clock clock_;
};

extern const frame::Provider<PhotoUploader> photoUploaderProvider;

}  // namespace korvane::members::photos
