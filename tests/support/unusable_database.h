#pragma once
// Database files a desk cannot work with, laid out in a profile folder the way the app
// finds them ("plovest.sqlite" under KORVANE_PROFILE_DIR), and a scope in which file
// permission bits count even when the tests run as root.
#include "app/database/schema.h"

#include <sqlite3.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#ifdef _WIN32
#include <QFileDevice>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <random>
#include <stdexcept>

namespace korvane::test {

enum class UnusableFile {
    newerVersion,      // schema version 10, written by a later app
    randomBytes,       // not a database at all
    damagedPages,      // a current file whose pages after the first are overwritten
    readOnlyFile,      // a current file nobody may write
    readOnlyFolder,    // a current, writable file in a folder nobody may write
    folderInItsPlace,  // a folder named like the file
};

struct UnusableCase {
    const char* name;
    UnusableFile fault;
};

inline constexpr UnusableCase kUnusableFiles[] = {
    {"newer schema version", UnusableFile::newerVersion},
    {"random bytes", UnusableFile::randomBytes},
    {"damaged pages", UnusableFile::damagedPages},
    {"read-only file", UnusableFile::readOnlyFile},
    {"read-only folder", UnusableFile::readOnlyFolder},
    {"folder named like the file", UnusableFile::folderInItsPlace},
};

// Cases that only a user without root's file rights meets (see PermissionBitsCount).
inline bool needsPermissionBits(UnusableFile f)
{
    return f == UnusableFile::readOnlyFile || f == UnusableFile::readOnlyFolder;
}

// A database file as the app makes it, at `version`, with no rows (so no device id).
inline void writeDatabaseFile(const QString& path, int version = db::kSchemaVersion)
{
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        sqlite3_close_v2(handle);
        throw std::runtime_error("cannot create the database file");
    }
    QStringList statements = db::createSchemaStatements();
    statements << QStringLiteral("PRAGMA user_version = %1").arg(version);
    for (const QString& s : statements) {
        if (sqlite3_exec(handle, s.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(handle);
            throw std::runtime_error("cannot write the database file");
        }
    }
    sqlite3_close_v2(handle);
}

inline void writeBytes(const QString& path, const QByteArray& bytes, qint64 at = 0)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(at) || f.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write the file");
    }
}

#ifdef _WIN32
using mode_t = int;

// Windows has only the read-only mark, and on files only.
inline void setMode(const QString& path, mode_t mode)
{
    if (QFileInfo(path).isFile()) {
        const auto writable = (mode & 0200) ? QFileDevice::WriteOwner : QFileDevice::Permissions();
        if (!QFile::setPermissions(path, QFileDevice::ReadOwner | writable)) {
            throw std::runtime_error("cannot change the mode");
        }
    }
}
#else
inline void setMode(const QString& path, mode_t mode)
{
    if (::chmod(QFile::encodeName(path).constData(), mode) != 0) {
        throw std::runtime_error("cannot change the mode");
    }
}
#endif

// Lays out the profile `folder` with "plovest.sqlite" carrying the fault. The folder
// becomes open to every user (except where the fault closes it), so that the case can
// run without root's rights; restoreFolder() undoes that.
inline void layOutUnusableFile(const QString& folder, UnusableFile fault)
{
    const QString file = QDir(folder).filePath(QStringLiteral("plovest.sqlite"));
    setMode(folder, 0777);
    switch (fault) {
    case UnusableFile::newerVersion:
        writeDatabaseFile(file, 10);
        break;
    case UnusableFile::randomBytes: {
        std::mt19937 random(20240611);
        QByteArray bytes(8192, '\0');
        for (char& b : bytes) b = static_cast<char>(random());
        writeBytes(file, bytes);
        break;
    }
    case UnusableFile::damagedPages: {
        writeDatabaseFile(file);
        constexpr qint64 kPage = 4096;  // SQLite's default page size
        const qint64 size = QFileInfo(file).size();
        if (size <= kPage) throw std::runtime_error("the database file has one page only");
        writeBytes(file, QByteArray(size - kPage, '\xa5'), kPage);
        break;
    }
    case UnusableFile::readOnlyFile:
        writeDatabaseFile(file);
        setMode(file, 0444);
        break;
    case UnusableFile::readOnlyFolder:
        writeDatabaseFile(file);
        setMode(file, 0666);
        setMode(folder, 0555);
        break;
    case UnusableFile::folderInItsPlace:
        QDir(folder).mkdir(QStringLiteral("plovest.sqlite"));
        break;
    }
}

inline void restoreFolder(const QString& folder)
{
    setMode(folder, 0755);
    const QString file = QDir(folder).filePath(QStringLiteral("plovest.sqlite"));
    if (QFileInfo(file).isFile()) setMode(file, 0644);
}

// What the profile holds in the file's place: the file's bytes, or a mark for a folder.
inline QByteArray contentAt(const QString& folder)
{
    const QString file = QDir(folder).filePath(QStringLiteral("plovest.sqlite"));
    if (QFileInfo(file).isDir()) return QByteArrayLiteral("<folder>");
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("<unreadable>");
}

// While it lives, file permission bits count for this process as they do for a desk's
// user: tests run as root, whose file rights ignore them, so the effective user and group
// (of every thread) become "nobody" until the end of the scope. Files the scope must
// reach need to be open to every user. ok() is false when the rights could not be given
// up; the case then says so and is skipped.
#ifdef _WIN32
// Windows has no permission bits to give up rights to: the cases that need them are skipped.
class PermissionBitsCount {
public:
    bool ok() const { return false; }
};
#else
class PermissionBitsCount {
public:
    PermissionBitsCount()
    {
        if (::geteuid() != 0) {
            ok_ = true;
            return;
        }
        constexpr uid_t kNobody = 65534;
        if (::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0) {
            dropped_ = true;
            ok_ = true;
        } else {
            ::setegid(0);
        }
    }
    ~PermissionBitsCount()
    {
        if (dropped_) {
            [[maybe_unused]] const int u = ::seteuid(0);
            [[maybe_unused]] const int g = ::setegid(0);
        }
    }
    PermissionBitsCount(const PermissionBitsCount&) = delete;
    PermissionBitsCount& operator=(const PermissionBitsCount&) = delete;

    bool ok() const { return ok_; }

private:
    bool ok_ = false;
    bool dropped_ = false;
};
#endif

}  // namespace korvane::test
