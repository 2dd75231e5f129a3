/*
 * Converts instants, held as microseconds since 1970-01-01 UTC, to and from the texts the database
 * stores. Writing splits the count into calendar fields and prints them, shifted first by the
 * offset when the value is not UTC. Reading tries a fixed-position parser first and falls back to
 * a regular expression; both refuse dates the calendar lacks and rebuild the count with
 * daysFromCivil. A text with an offset comes back with the machine's own offset for that instant,
 * so a round trip keeps the instant but not necessarily the offset as written.
 */
#include "app/database/date_time.h"

#include "app/database/db_error.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <chrono>

namespace korvane::db {
namespace {

constexpr qint64 kMicrosPerSecond = 1000000;
constexpr qint64 kMicrosPerDay = 86400 * kMicrosPerSecond;

// C++ division rounds toward zero, which would put instants before 1970 in the wrong day or
// millisecond. This one rounds down: floorDiv(-1, 1000) is -1, not 0. The divisor must not be
// zero.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // Years are counted from March, so the leap day is the last day of its year; January and
    // February belong to the year before.
    y -= m <= 2;
    const qint64 era = floorDiv(y, 400);
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The month becomes 0 for March up to 11 for February, and (153 * month + 2) / 5 gives the
    // days before it, since the month lengths repeat a 153-day pattern every five months.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years hold 146097 days, and 719468 days separate 0000-03-01 from 1970-01-01. For
    // 2024-03-05, era is 5, yoe 24, doy 4 and doe 8770, so the result is 730485 + 8770 - 719468 =
    // 19787.
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

qint64 floorMod(qint64 a, qint64 b)
{
    return a - floorDiv(a, b) * b;
}

// A day the calendar has (no 31 April, 29 February only in leap years) at a time of day
// up to 23:59:59. Anything else is refused rather than rolled into the next day or month.
bool isRealDateTime(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second)
{
    // The leap-year rule repeats every 400 years: folding keeps six-digit years inside
    // the range of std::chrono::year.
    const std::chrono::year_month_day date{std::chrono::year{static_cast<int>(2000 + floorMod(year, 400))},
                                           std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    // Only upper bounds are needed for the time, because both parsers build these numbers from
    // unsigned digits; date.ok() also refuses month 0 and day 0.
    return date.ok() && hour <= 23 && minute <= 59 && second <= 59;
}

// A clock face without a zone. The year may be negative, and micro is the whole fraction of the
// second, 0 to 999999.
struct Civil {
    qint64 year;
    unsigned month, day, hour, minute, second;
    qint64 micro;
};

// Inverse of daysFromCivil, plus the time of day. Rounding the day down keeps the remainder
// non-negative: -1 gives day -1 and 86399999999 microseconds, which is 1969-12-31 23:59:59.999999.
Civil civilFromMicros(qint64 micros)
{
    const qint64 days = floorDiv(micros, kMicrosPerDay);
    qint64 rest = micros - days * kMicrosPerDay;
    const qint64 z = days + 719468;
    const qint64 era = floorDiv(z, 146097);
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 gives the year within the
    // era. The last term matters only on the era's final day, which would otherwise count as year
    // 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    Civil c{};
    // January and February were counted with the previous March-based year, so they move on by one
    // here.
    c.year = static_cast<qint64>(yoe) + era * 400 + (m <= 2);
    c.month = m;
    c.day = d;
    c.hour = static_cast<unsigned>(rest / (3600 * kMicrosPerSecond));
    rest %= 3600 * kMicrosPerSecond;
    c.minute = static_cast<unsigned>(rest / (60 * kMicrosPerSecond));
    rest %= 60 * kMicrosPerSecond;
    c.second = static_cast<unsigned>(rest / kMicrosPerSecond);
    c.micro = rest % kMicrosPerSecond;
    return c;
}

QString pad(qint64 v, int width)
{
    return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

// Years outside 0 to 9999 get a sign and six digits, a form parseIso accepts: 12345 becomes
// "+012345" and -5 becomes "-000005".
QString yearText(qint64 year)
{
    if (year < 0) {
        return QStringLiteral("-") + pad(-year, 6);
    }
    if (year > 9999) {
        return QStringLiteral("+") + pad(year, 6);
    }
    return pad(year, 4);
}

// Fills the field from its last digit backwards, then moves the caller's pointer past it. The
// value must be non-negative, and digits beyond the width are dropped.
void putDigits(char16_t*& out, qint64 v, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + v % 10);
        v /= 10;
    }
    out += width;
}

// "YYYY-MM-DD" + sep + "hh:mm:ss.mmm[uuu]". Written digit by digit: every stored
// instant passes through here, and batches of writes made this show.
QString civilText(qint64 micros, QChar sep)
{
    const Civil c = civilFromMicros(micros);
    char16_t buf[32];
    char16_t* p = buf;
    *p++ = u'-';
    putDigits(p, c.month, 2);
    *p++ = u'-';
    putDigits(p, c.day, 2);
    *p++ = sep.unicode();
    putDigits(p, c.hour, 2);
    *p++ = u':';
    putDigits(p, c.minute, 2);
    *p++ = u':';
    putDigits(p, c.second, 2);
    *p++ = u'.';
    putDigits(p, c.micro / 1000, 3);
    // The last three digits appear only when they are not zero: 10250 microseconds give ".010250",
    // 10000 give ".010". parseStoredForm relies on there being exactly three or six.
    if (c.micro % 1000 != 0) {
        putDigits(p, c.micro % 1000, 3);
    }
    const QStringView rest(buf, p - buf);
    if (c.year >= 0 && c.year <= 9999) {
        char16_t year[4];
        char16_t* y = year;
        putDigits(y, c.year, 4);
        QString s;
        // The spare eight characters leave room for a zone suffix such as " +03:00".
        s.reserve(4 + rest.size() + 8);
        s.append(QStringView(year, 4)).append(rest);
        return s;
    }
    return yearText(c.year).append(rest);
}

// Offset from UTC in seconds that the machine's zone has at this instant, not now, so summer and
// winter instants can differ.
int systemOffsetAt(qint64 micros)
{
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(floorDiv(micros, 1000), Qt::UTC);
    return utc.toLocalTime().offsetFromUtc();
}

// Local civil time (as micros of a UTC clock face) to the instant, by the machine's zone.
qint64 localCivilToInstant(qint64 civilMicros)
{
    const qint64 ms = floorDiv(civilMicros, 1000);
    // QDateTime holds only milliseconds, so the microseconds below them are set aside and added
    // back at the end.
    const qint64 subMs = civilMicros - ms * 1000;
    const QDateTime face = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    const QDateTime local(face.date(), face.time(), Qt::LocalTime);
    return local.toMSecsSinceEpoch() * 1000 + subMs;
}

struct Parsed {
    qint64 micros;  // the instant (UTC) when hasZone, else the civil time as written
    bool hasZone;
};

bool parseIso(QStringView text, Parsed& out)
{
    // Groups 1 to 7 are year, month, day, hour, minute, second and fraction; 8 is the whole zone,
    // 9 to 11 its sign, hours and minutes. A zone can only follow a time.
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const auto m = re.match(text);
    if (!m.hasMatch()) {
        return false;
    }
    // A part left out of the text counts as 0, so a bare date means midnight.
    auto num = [&](int i) -> qint64 { return m.capturedView(i).isEmpty() ? 0 : m.capturedView(i).toLongLong(); };
    const qint64 year = num(1);
    const qint64 month = num(2);
    const qint64 day = num(3);
    const qint64 hour = num(4);
    const qint64 minute = num(5);
    const qint64 second = num(6);
    if (!isRealDateTime(year, month, day, hour, minute, second)) {
        return false;
    }
    qint64 micro = 0;
    const QStringView frac = m.capturedView(7);
    if (!frac.isEmpty()) {
        // The fraction is cut or padded to six digits, never rounded: "5" becomes 500000 and
        // "1234567" becomes 123456.
        QString six = frac.left(6).toString();
        while (six.size() < 6) {
            six += QLatin1Char('0');
        }
        micro = six.toLongLong();
    }
    qint64 micros = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * kMicrosPerDay
                    + ((hour * 60 + minute) * 60 + second) * kMicrosPerSecond + micro;
    const bool hasZone = m.capturedLength(8) > 0;
    // With "Z" the sign group is empty and the clock face already is UTC. Otherwise the offset is
    // subtracted: 10:08 at +03:00 is 07:08 UTC.
    if (hasZone && m.capturedLength(9) > 0) {
        const qint64 sign = m.capturedView(9) == u"-" ? -1 : 1;
        const qint64 offsetMinutes = num(10) * 60 + num(11);
        micros -= sign * offsetMinutes * 60 * kMicrosPerSecond;
    }
    out = {micros, hasZone};
    return true;
}

// The two forms this app stores ("2024-03-05T07:08:09.010[250]Z" and
// "2024-03-05T10:08:09.010[250] +03:00"), read without the general pattern: every
// instant of every row read passes through here. Other texts return false.
bool parseStoredForm(QStringView t, qint64& micros, bool& utc, qint64& offsetMinutes)
{
    const qsizetype n = t.size();
    const bool withMicros = n == 27 || n == 33;
    // The time ends after 23 characters, or 26 with microseconds, followed by "Z" or a
    // seven-character offset. This check must stay ahead of the indexing below, which relies on
    // the length.
    if (n != 24 && n != 27 && n != 30 && n != 33) {
        return false;
    }
    auto digits = [&](qsizetype at, int count, qint64& out) {
        qint64 v = 0;
        for (int i = 0; i < count; ++i) {
            const char16_t c = t[at + i].unicode();
            if (c < u'0' || c > u'9') {
                return false;
            }
            v = v * 10 + (c - u'0');
        }
        out = v;
        return true;
    };
    qint64 year, month, day, hour, minute, second, millis, extra = 0;
    if (t[4] != u'-' || t[7] != u'-' || t[10] != u'T' || t[13] != u':' || t[16] != u':' || t[19] != u'.'
        || !digits(0, 4, year) || !digits(5, 2, month) || !digits(8, 2, day) || !digits(11, 2, hour)
        || !digits(14, 2, minute) || !digits(17, 2, second) || !digits(20, 3, millis)
        || (withMicros && !digits(23, 3, extra))) {
        return false;
    }
    if (!isRealDateTime(year, month, day, hour, minute, second)) {
        return false;
    }
    const qsizetype rest = withMicros ? 26 : 23;
    // One character left over can only be "Z"; otherwise seven remain. The output parameters are
    // set only once nothing can fail any more, so a refused text leaves them untouched.
    if (n == rest + 1) {
        if (t[rest] != u'Z') {
            return false;
        }
        utc = true;
        offsetMinutes = 0;
    } else {
        qint64 oh, om;
        const char16_t sign = t[rest + 1].unicode();
        if (t[rest] != u' ' || (sign != u'+' && sign != u'-') || t[rest + 4] != u':' || !digits(rest + 2, 2, oh)
            || !digits(rest + 5, 2, om)) {
            return false;
        }
        utc = false;
        offsetMinutes = (sign == u'-' ? -1 : 1) * (oh * 60 + om);
    }
    micros = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * kMicrosPerDay
             + ((hour * 60 + minute) * 60 + second) * kMicrosPerSecond + millis * 1000 + extra
             - offsetMinutes * 60 * kMicrosPerSecond;
    return true;
}

}  // namespace

DateTime DateTime::fromMicrosLocal(qint64 micros)
{
    return DateTime(micros, false, systemOffsetAt(micros));
}

// QDateTime counts milliseconds, so the last three digits are zero here. A value that is not UTC
// keeps the offset it came with instead of taking the machine's.
DateTime DateTime::fromQDateTime(const QDateTime& dt)
{
    const qint64 micros = dt.toMSecsSinceEpoch() * 1000;
    if (dt.timeSpec() == Qt::UTC) {
        return fromMicrosUtc(micros);
    }
    return DateTime(micros, false, dt.offsetFromUtc());
}

DateTime DateTime::nowUtc()
{
    using namespace std::chrono;
    return fromMicrosUtc(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

qint64 DateTime::toMsSinceEpoch() const
{
    return floorDiv(micros_, 1000);
}

// Drops the microseconds below a millisecond, rounding down, and turns a local value into a fixed
// offset rather than a named zone.
QDateTime DateTime::toQDateTime() const
{
    const qint64 ms = toMsSinceEpoch();
    if (utc_) {
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset_);
}

QString DateTime::toSqlText() const
{
    if (utc_) {
        return civilText(micros_, QLatin1Char('T')) + QLatin1Char('Z');
    }
    // The stored form has only hours and minutes for the offset, so one with odd seconds is
    // refused rather than written as a different instant. An offset of 9017 seconds is reported as
    // 2:30:17.
    if (offset_ % 60 != 0) {
        const int a = offset_ < 0 ? -offset_ : offset_;
        throw DbError(DbError::Kind::InvalidArgument,
                      QStringLiteral("Cannot be mapped to SQL: Invalid UTC offset %1%2:%3:%4")
                          .arg(offset_ < 0 ? QStringLiteral("-") : QString())
                          .arg(a / 3600)
                          .arg(pad((a / 60) % 60, 2))
                          .arg(pad(a % 60, 2)),
                      QString::number(offset_));
    }
    // Splitting the absolute value keeps the sign out of the division: -12600 seconds become 210
    // minutes and then " -03:30".
    const int absMinutes = (offset_ < 0 ? -offset_ : offset_) / 60;
    const int hours = absMinutes / 60;
    const int minutes = absMinutes - hours * 60;
    return civilText(micros_ + static_cast<qint64>(offset_) * kMicrosPerSecond, QLatin1Char('T'))
           + (offset_ < 0 ? QStringLiteral(" -") : QStringLiteral(" +")) + pad(hours, 2) + QLatin1Char(':')
           + pad(minutes, 2);
}

DateTime DateTime::fromSqlText(QStringView text)
{
    qint64 stored = 0;
    qint64 offsetMinutes = 0;
    bool utc = true;
    // The offset is already subtracted from the stored value, so only the UTC flag still matters
    // here.
    if (parseStoredForm(text, stored, utc, offsetMinutes)) {
        return utc ? fromMicrosUtc(stored) : fromMicrosLocal(stored);
    }
    static const QRegularExpression offsetAtEnd(QStringLiteral(R"( ?([-+])(\d\d)(?::?(\d\d))?$)"));
    Parsed p{};
    if (offsetAtEnd.match(text).hasMatch()) {
        if (!parseIso(text, p)) {
            throw DbError(DbError::Kind::Format, QStringLiteral("Invalid date format"), text.toString());
        }
        // A text without a zone (a bare date also ends in "-dd") is local civil time.
        const qint64 instant = p.hasZone ? p.micros : localCivilToInstant(p.micros);
        return fromMicrosLocal(instant);
    }
    // A time without any zone is taken as UTC by adding the "Z", unlike a bare dashed date, which
    // was handled above as local.
    QString t = text.toString();
    if (!t.endsWith(QLatin1Char('Z'))) {
        t += QLatin1Char('Z');
    }
    if (!parseIso(t, p)) {
        throw DbError(DbError::Kind::Format, QStringLiteral("Invalid date format"), text.toString());
    }
    return fromMicrosUtc(p.micros);
}

// Turns the DbError of an unreadable text into an empty result, for callers that treat a bad date
// as no date.
std::optional<DateTime> DateTime::fromIsoText(QStringView text)
{
    try {
        return fromSqlText(text).toUtc();
    } catch (const DbError&) {
        return std::nullopt;
    }
}

// A local value is shown by its own clock without the offset, so this text is not fit for storing:
// fromSqlText would read it as UTC.
QString DateTime::toDisplayText() const
{
    if (utc_) {
        return civilText(micros_, QLatin1Char(' ')) + QLatin1Char('Z');
    }
    return civilText(micros_ + static_cast<qint64>(offset_) * kMicrosPerSecond, QLatin1Char(' '));
}

}  // namespace korvane::db
