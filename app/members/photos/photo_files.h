#pragma once
// File names of member photos and the only places where photo files are deleted.
// Member ids reach file names, so an id is used there only when it is a plain token.
#include "app/database/date_time.h"

#include <QString>
#include <optional>

namespace korvane::members::photos {

// Letters, digits and "-", 1 to 64 characters: never a path separator or "..".
bool isSafeFileId(const QString& id);

// Whole milliseconds since the epoch of the server's photo time; 0 without one.
qint64 photoStamp(const std::optional<db::DateTime>& photoUpdatedAt);

// "<id>-<ms>.jpg"; empty for an id that is not safe.
QString cacheFileName(const QString& memberId, const std::optional<db::DateTime>& photoUpdatedAt);

// Deletes the member's cached copies: files directly in `folder` named "<id>-<ms>.jpg",
// except `spare`. Nothing happens for an unsafe id or a missing folder; files that
// cannot be deleted are left.
void deleteCachedFiles(const QString& folder, const QString& memberId, const std::optional<QString>& spare = {});

// Deletes `path` only when it is a file directly inside `folder`. Returns whether it did.
bool deleteInsideFolder(const QString& folder, const QString& path);

}  // namespace korvane::members::photos
