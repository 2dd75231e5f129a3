#pragma once
// The device's key/value preferences: a file-backed store, read synchronously once
// opened; writes reach the file before their task completes.
#include <QCoroTask>
#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

namespace korvane::frame {

class PreferencesStore {
public:
    // The file defaults to "preferences.ini" in KORVANE_PROFILE_DIR when set, else in
    // the app data folder.
    static QCoro::Task<std::unique_ptr<PreferencesStore>> open(std::optional<QString> file = {});
    static QString defaultFile();

    explicit PreferencesStore(const QString& file);
    virtual ~PreferencesStore();

    QString fileName() const;
    bool contains(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    // Only the stored texts "true" and "false" read as booleans.
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;

    // Each write fails (throws PreferencesError) when the file cannot be written.
    QCoro::Task<> setString(const QString& key, const QString& value);
    QCoro::Task<> setBool(const QString& key, bool value);
    QCoro::Task<> setInt(const QString& key, qint64 value);
    QCoro::Task<> remove(const QString& key);

protected:
    virtual void flush();

private:
    std::unique_ptr<QSettings> settings_;
};

class PreferencesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace korvane::frame
