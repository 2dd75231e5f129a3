#pragma once
// One set of match rules for the members list, the check-in name search and the member
// form's look-alike suggestions.
#include "app/members/data/members_repository.h"

namespace korvane::members {

enum class MemberFilter { all, active, expiring, expired, frozen, upcoming };
enum class GenderFilter { all, men, women, none };

struct MembersFilter {
    QString query;
    MemberFilter status = MemberFilter::all;
    GenderFilter gender = GenderFilter::all;
    bool noPhoneOnly = false;
    bool dormantOnly = false;

    MembersFilter withQuery(QString q) const
    {
        auto c = *this;
        c.query = std::move(q);
        return c;
    }
    MembersFilter withStatus(MemberFilter s) const
    {
        auto c = *this;
        c.status = s;
        return c;
    }
    MembersFilter withGender(GenderFilter g) const
    {
        auto c = *this;
        c.gender = g;
        return c;
    }
    MembersFilter withNoPhoneOnly(bool v) const
    {
        auto c = *this;
        c.noPhoneOnly = v;
        return c;
    }
    MembersFilter withDormantOnly(bool v) const
    {
        auto c = *this;
        c.dormantOnly = v;
        return c;
    }
    bool operator==(const MembersFilter&) const = default;
};

// Arabic-Indic digits made Western, then everything but 0-9 dropped.
QString digitsOnly(const QString& text);
bool memberStatusMatches(MemberFilter filter, MembershipStatus status);
bool hasNoPhone(const db::MemberRow& member);
bool isDormant(const db::MemberRow& member);

// The query in the forms the rules compare with, made once per filtering.
struct PreparedQuery {
    QString normalized;
    QString digits;
    static PreparedQuery of(const QString& query);
};
bool memberMatchesQuery(const MemberListItem& item, const PreparedQuery& query);

bool memberPasses(const MemberListItem& item, const MembersFilter& filter, const PreparedQuery& query);

// The items that pass, in their order.
QList<MemberListItem> filterMembers(const QList<MemberListItem>& items, const MembersFilter& filter);

// Where the first `limit` items that pass the query stand in `items`, in list order; the
// member `skipId` never counts. Stops at the limit, and copies no item.
QList<qsizetype> firstMatches(const QList<MemberListItem>& items, const QString& query, qsizetype limit,
                              const QString& skipId = {});

}  // namespace korvane::members
