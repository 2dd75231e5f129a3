/*
 * Keeps typed preferences as text in an INI file through QSettings. Reads parse the stored text
 * and give none for a missing or unparsable value, while each write changes the settings and then
 * flushes them. The tasks here await nothing and start eagerly, so their work is already done when
 * the call returns.
 */
#include "app/frame/preferences_store.h"

#include "app/database/known_folders.h"

#include <QDir>
#include <QFileInfo>

namespace korvane::frame {

QString PreferencesStore::defaultFile()
{
    return QDir(appDataFolder()).filePath(QStringLiteral("preferences.ini"));
}

QCoro::Task<std::unique_ptr<PreferencesStore>> PreferencesStore::open(std::optional<QString> file)
{
    const QString path = file.value_or(defaultFile());
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto store = std::make_unique<PreferencesStore>(path);
    if (store->settings_->status() != QSettings::NoError) {
        // A throw inside the coroutine is held in the task and reaches the caller when the task is
        // awaited.
        throw PreferencesError("preferences file cannot be read: " + path.toStdString());
    }
    co_return store;
}

PreferencesStore::PreferencesStore(const QString& file)
    : settings_(std::make_unique<QSettings>(file, QSettings::IniFormat))
{
}

PreferencesStore::~PreferencesStore() = default;

QString PreferencesStore::fileName() const
{
    return settings_->fileName();
}

bool PreferencesStore::contains(const QString& key) const
{
    return settings_->contains(key);
}

std::optional<QString> PreferencesStore::getString(const QString& key) const
{
    const QVariant v = settings_->value(key);
    if (!v.isValid()) {
        return std::nullopt;
    }
    return v.toString();
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const
{
    const auto s = getString(key);
    // An empty optional equals neither text, so a missing key also ends as none, as do "1" and
    // "True".
    if (s == QLatin1String("true")) {
        return true;
    }
    if (s == QLatin1String("false")) {
        return false;
    }
    return std::nullopt;
}

std::optional<qint64> PreferencesStore::getInt(const QString& key) const
{
    const auto s = getString(key);
    if (!s) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 v = s->toLongLong(&ok);
    // Text such as "12a" or a number past 64 bits clears ok and reads as none, not as 0.
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

void PreferencesStore::flush()
{
    // setValue and remove change the settings in memory; sync() forces the write now, and status()
    // is read after it to see a failure.
    settings_->sync();
    if (settings_->status() != QSettings::NoError) {
        throw PreferencesError("preferences file cannot be written: " + fileName().toStdString());
    }
}

QCoro::Task<> PreferencesStore::setString(const QString& key, const QString& value)
{
    settings_->setValue(key, value);
    flush();
    co_return;
}

QCoro::Task<> PreferencesStore::setBool(const QString& key, bool value)
{
    settings_->setValue(key, value ? QStringLiteral("true") : QStringLiteral("false"));
    flush();
    co_return;
}

QCoro::Task<> PreferencesStore::setInt(const QString& key, qint64 value)
{
    settings_->setValue(key, QString::number(value));
    flush();
    co_return;
}

QCoro::Task<> PreferencesStore::remove(const QString& key)
{
    settings_->remove(key);
    flush();
    co_return;
}

}  // namespace korvane::frame
