#pragma once
// An instant with microsecond precision, held either as UTC or as local time with the
// offset it had. The stored text keeps microseconds, which QDateTime cannot.
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <optional>

namespace korvane::db {

class DateTime {
public:
    // The epoch, in UTC.
    constexpr DateTime() = default;

    static DateTime fromMicrosUtc(qint64 micros) { return DateTime(micros, true, 0); }
    static DateTime fromMsUtc(qint64 ms) { return fromMicrosUtc(ms * 1000); }
    // Local time, with the machine's offset at that instant.
    static DateTime fromMicrosLocal(qint64 micros);
    // Local time with a given offset (for instants handed over in another zone's local time).
    static DateTime fromMicrosWithOffset(qint64 micros, int offsetSeconds)
    {
        return DateTime(micros, false, offsetSeconds);
    }
    // UTC when the QDateTime is UTC, otherwise local with its offset.
    static DateTime fromQDateTime(const QDateTime& dt);
    static DateTime nowUtc();

    qint64 micros() const { return micros_; }
    qint64 toMsSinceEpoch() const;
    bool isUtc() const { return utc_; }
    // Offset from UTC in seconds; 0 for UTC.
    int offsetSeconds() const { return utc_ ? 0 : offset_; }
    DateTime toUtc() const { return fromMicrosUtc(micros_); }
    DateTime toLocal() const { return fromMicrosLocal(micros_); }
    // Millisecond precision; UTC or with the offset.
    QDateTime toQDateTime() const;

    // The stored form: "2024-03-05T07:08:09.010Z", "2024-03-05T07:08:09.010250Z",
    // "2024-03-05T10:08:09.010 +03:00". Throws DbError for an offset with seconds.
    QString toSqlText() const;
    // Reads either stored form (and the looser ISO 8601 texts of older files).
    // Throws DbError (Format) for a text that does not parse.
    static DateTime fromSqlText(QStringView text);
    // An ISO 8601 text from elsewhere (a server's answer) as the UTC instant it names,
    // at microsecond precision: further digits are cut, never rounded into the next
    // second. A text without a zone is UTC. None for a text that does not parse.
    static std::optional<DateTime> fromIsoText(QStringView text);
    // The text form of rows: "2024-03-05 07:08:09.010Z" (UTC) or without "Z" (local).
    QString toDisplayText() const;

    // Same instant, and both UTC or both local.
    friend bool operator==(const DateTime& a, const DateTime& b) { return a.micros_ == b.micros_ && a.utc_ == b.utc_; }
    friend bool operator!=(const DateTime& a, const DateTime& b) { return !(a == b); }
    // Orders by instant only.
    bool isBefore(const DateTime& o) const { return micros_ < o.micros_; }
    DateTime addMicros(qint64 d) const { return DateTime(micros_ + d, utc_, offset_); }
    DateTime addSecs(qint64 s) const { return addMicros(s * 1000000); }

private:
    constexpr DateTime(qint64 micros, bool utc, int offset) : micros_(micros), utc_(utc), offset_(offset) {}

    qint64 micros_ = 0;
    bool utc_ = true;
    int offset_ = 0;
};

inline size_t qHash(const DateTime& d, size_t seed = 0) noexcept
{
    return ::qHash(d.micros(), seed) ^ (d.isUtc() ? 0x9e3779b9u : 0u);
}

}  // namespace korvane::db
