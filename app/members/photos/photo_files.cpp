/*
 * Builds the names of cached member photos and deletes photo files under narrow conditions. A
 * cached name joins the member id and the photo time in milliseconds, so a new photo time gives a
 * new name. Deletion by member goes through the same id check and then matches each name exactly,
 * while deletion by path compares resolved folders.
 */
#include "app/members/photos/photo_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korvane::members::photos {

// Compares code units with ASCII ranges, so letters and digits of other scripts are refused. Dots,
// slashes and wildcard characters fail as well, which both the file names and the name filter
// below rely on.
bool isSafeFileId(const QString& id)
{
    if (id.isEmpty() || id.size() > 64) return false;
    for (const QChar c : id) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-';
        if (!ok) return false;
    }
    return true;
}

qint64 photoStamp(const std::optional<db::DateTime>& photoUpdatedAt)
{
    return photoUpdatedAt ? photoUpdatedAt->toMsSinceEpoch() : 0;
}

QString cacheFileName(const QString& memberId, const std::optional<db::DateTime>& photoUpdatedAt)
{
    if (!isSafeFileId(memberId)) return {};
    return memberId + QLatin1Char('-') + QString::number(photoStamp(photoUpdatedAt)) + QStringLiteral(".jpg");
}

namespace {

// "<id>-<ms>.jpg" for this id exactly; an id that is a prefix of another member's id
// ("abc" and "abc-def") must not take that member's files.
bool isCacheNameOf(const QString& fileName, const QString& memberId)
{
    const QString prefix = memberId + QLatin1Char('-');
    const QString suffix = QStringLiteral(".jpg");
    if (!fileName.startsWith(prefix) || !fileName.endsWith(suffix)) return false;
    // The length cannot be negative: a safe id has no dot, so the suffix always starts after the
    // prefix. For id "abc", "abc-1500.jpg" leaves "1500" and is accepted, while "abc-def-1500.jpg"
    // leaves "def-1500" and is refused.
    QStringView stamp = QStringView(fileName).mid(prefix.size(), fileName.size() - prefix.size() - suffix.size());
    if (stamp.startsWith(QLatin1Char('-'))) stamp = stamp.mid(1);  // a photo time before 1970
    if (stamp.isEmpty()) return false;
    for (const QChar c : stamp) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return true;
}

}  // namespace

void deleteCachedFiles(const QString& folder, const QString& memberId, const std::optional<QString>& spare)
{
    if (!isSafeFileId(memberId)) return;
    QDir dir(folder);
    // An empty path would make QDir mean the current directory, so it is ruled out explicitly.
    if (folder.isEmpty() || !dir.exists()) return;
    const QString spared = spare ? QFileInfo(*spare).absoluteFilePath() : QString();
    // The wildcard is only a first cut, since it also matches files of longer ids; isCacheNameOf()
    // decides.
    const QStringList filter{memberId + QStringLiteral("-*.jpg")};
    for (const QFileInfo& f : dir.entryInfoList(filter, QDir::Files | QDir::NoDotAndDotDot)) {
        if (!isCacheNameOf(f.fileName(), memberId)) continue;
        if (!spared.isEmpty() && f.absoluteFilePath() == spared) continue;
        QFile::remove(f.absoluteFilePath());
    }
}

bool deleteInsideFolder(const QString& folder, const QString& path)
{
    if (folder.isEmpty() || path.isEmpty()) return false;
    const QFileInfo file(path);
    if (!file.exists() || !file.isFile()) return false;
    // Canonical paths resolve links and "..", so the two folders compare by their real place. A
    // missing folder gives an empty string, which must not count as a match.
    const QString home = QDir(folder).canonicalPath();
    if (home.isEmpty() || file.absoluteDir().canonicalPath() != home) return false;
    return QFile::remove(file.absoluteFilePath());
}

}  // namespace korvane::members::photos
