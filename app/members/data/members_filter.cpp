/*
 * Decides which members pass the chosen filters and a typed text. The text is prepared once into a
 * normalized form and a digits-only form, then each member is tested against status, gender, the
 * two flags and finally the text. The full-list filter and the limited search both go through the
 * same test, so their rules cannot drift apart.
 */
#include "app/members/data/members_filter.h"

#include "app/frame/gym_context.h"
#include "app/frame/name_rules.h"

namespace korvane::members {

QString digitsOnly(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        char16_t u = c.unicode();
        // Two Unicode digit blocks are folded to 0-9: U+0665 is 5 past U+0660 and becomes '5', as
        // does U+06F5 from the second block.
        if (u >= 0x0660 && u <= 0x0669) {
            u = char16_t(u'0' + (u - 0x0660));
        } else if (u >= 0x06F0 && u <= 0x06F9) {
            u = char16_t(u'0' + (u - 0x06F0));
        }
        if (u >= u'0' && u <= u'9') {
            out.append(QChar(u));
        }
    }
    return out;
}

bool memberStatusMatches(MemberFilter filter, MembershipStatus status)
{
    switch (filter) {
    case MemberFilter::all:
        return true;
    case MemberFilter::active:
        return status == MembershipStatus::active;
    case MemberFilter::expiring:
        return status == MembershipStatus::expiring;
    case MemberFilter::expired:
        // Members without any membership are listed under expired as well.
        return status == MembershipStatus::expired || status == MembershipStatus::none;
    case MemberFilter::frozen:
        return status == MembershipStatus::frozen;
    case MemberFilter::upcoming:
        return status == MembershipStatus::upcoming;
    }
    return false;
}

bool hasNoPhone(const db::MemberRow& member)
{
    return !member.phone || member.phone->trimmed().isEmpty();
}

bool isDormant(const db::MemberRow& member)
{
    return member.activity == QLatin1String("dormant");
}

PreparedQuery PreparedQuery::of(const QString& query)
{
    return PreparedQuery{frame::normalizeArabicText(query), digitsOnly(query)};
}

// Tries the name, then the start of the member number, then the phone. An empty normalized text
// passes every member.
bool memberMatchesQuery(const MemberListItem& item, const PreparedQuery& q)
{
    if (q.normalized.isEmpty()) {
        return true;
    }
    // The keys made at load time are read in place: this runs for every member per keystroke.
    if (item.normalizedName().contains(q.normalized)) {
        return true;
    }
    if (item.text(MemberListItem::numberText).startsWith(q.normalized)) {
        return true;
    }
    // One or two digits would occur in too many phone numbers, so the phone is searched from three
    // digits on.
    if (q.digits.size() < 3) {
        return false;
    }
    // One leading zero is dropped, so that a number typed in local form is also found where the
    // stored one has a country code in its place: 0944 is searched as 944, which occurs in 963944.
    // The length was checked before this, so 094 still searches for 94.
    const QStringView wanted =
        q.digits.startsWith(QLatin1Char('0')) ? QStringView(q.digits).mid(1) : QStringView(q.digits);
    return item.phoneDigits().contains(wanted);
}

bool memberPasses(const MemberListItem& item, const MembersFilter& filter, const PreparedQuery& query)
{
    if (!memberStatusMatches(filter.status, item.state.status)) {
        return false;
    }
    const std::optional<db::Gender> g = item.gender();
    switch (filter.gender) {
    case GenderFilter::all:
        break;
    case GenderFilter::men:
        // An empty optional differs from any value, so a member with no recorded gender fails here
        // and under women.
        if (g != db::Gender::m) return false;
        break;
    case GenderFilter::women:
        if (g != db::Gender::f) return false;
        break;
    case GenderFilter::none:
        if (g.has_value()) return false;
        break;
    }
    if (filter.noPhoneOnly && !item.hasNoPhone()) {
        return false;
    }
    if (filter.dormantOnly && !item.isDormant()) {
        return false;
    }
    return memberMatchesQuery(item, query);
}

QList<MemberListItem> filterMembers(const QList<MemberListItem>& items, const MembersFilter& filter)
{
    const PreparedQuery q = PreparedQuery::of(filter.query);
    // Counted first: growing a list of these large items step by step copies them again
    // and again into fresh memory, which costs far more than the second pass.
    qsizetype n = 0;
    for (const MemberListItem& item : items) {
        n += memberPasses(item, filter, q) ? 1 : 0;
    }
    QList<MemberListItem> out;
    out.reserve(n);
    for (const MemberListItem& item : items) {
        if (memberPasses(item, filter, q)) {
            out.append(item);
        }
    }
    return out;
}

QList<qsizetype> firstMatches(const QList<MemberListItem>& items, const QString& query, qsizetype limit,
                              const QString& skipId)
{
    // Status, gender and flags stay at their defaults, so only the text narrows the result.
    const MembersFilter filter = MembersFilter{}.withQuery(query);
    const PreparedQuery q = PreparedQuery::of(query);
    QList<qsizetype> out;
    for (qsizetype i = 0; i < items.size() && out.size() < limit; ++i) {
        const MemberListItem& item = items.at(i);
        // The skipped member is rejected before it is appended, so it takes up none of the limit.
        if (memberPasses(item, filter, q) && (skipId.isEmpty() || item.text(MemberListItem::idText) != skipId)) {
            out.append(i);
        }
    }
    return out;
}

}  // namespace korvane::members
