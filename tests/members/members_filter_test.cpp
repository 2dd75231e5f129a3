/*
 * Checks how the member list is narrowed by typed text and by chips, and how a background search
 * delivers its matches. The filter tests build items in memory, without a database, and compare
 * the ids that remain in list order. firstMatches() returns positions in the list instead of
 * items, and MatchFinder hands such positions to a callback along with the list they belong to.
 * The finder test has to run the event loop, because pooled results arrive later.
 */
#include "app/members/data/members_filter.h"

#include "app/members/data/match_finder.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QThreadPool>

using namespace korvane;
using namespace korvane::members;

namespace {

MemberListItem item(const QString& id, const QString& name, const QString& number, std::optional<QString> phone,
                    MembershipStatus status, std::optional<db::Gender> gender = std::nullopt,
                    const QString& activity = QStringLiteral("active"))
{
    db::MemberRow m;
    m.id = id;
    m.name = name;
    m.membershipNumber = number;
    m.phone = phone;
    m.gender = gender;
    m.activity = activity;
    MembershipState state;
    state.status = status;
    return MemberListItem(m, state);
}

QStringList ids(const QList<MemberListItem>& items)
{
    QStringList out;
    for (const auto& i : items) out.append(i.id());
    return out;
}

TEST(MembersFilterRules, QueryMatchesNameNumberAndPhoneDigits)
{
    const QList<MemberListItem> items{
        item(QStringLiteral("a"), QStringLiteral("Sara Ali"), QStringLiteral("105"), QStringLiteral("+963944123456"),
             MembershipStatus::active),
        item(QStringLiteral("b"), QStringLiteral("أحمد"), QStringLiteral("77"), std::nullopt, MembershipStatus::active),
        item(QStringLiteral("c"), QStringLiteral("Omar"), QStringLiteral("A-30"), QStringLiteral("+963933121999"),
             MembershipStatus::active),
    };
    struct Case {
        QString query;
        QStringList expected;
    };
    // 0944 123 becomes 0944123, loses its leading 0 and is found as 944123 inside 963944123456. 45
    // occurs in that phone too but is too short, while 456 is long enough. Membership numbers
    // match from their start: 10 finds 105.
    const Case cases[] = {
        {QStringLiteral(""), {"a", "b", "c"}}, {QStringLiteral("   "), {"a", "b", "c"}},
        {QStringLiteral("sara"), {"a"}},       {QStringLiteral("احمد"), {"b"}},  // alef forms compare equal
        {QStringLiteral("0944 123"), {"a"}},   {QStringLiteral("944-123"), {"a"}},
        {QStringLiteral("٠٩٤٤١٢٣"), {"a"}},                                 // Arabic-Indic digits
        {QStringLiteral("456"), {"a"}},        {QStringLiteral("45"), {}},  // two digits are too few for a phone
        {QStringLiteral("0121"), {"c"}},                                    // leading 0 dropped: digits 121
        {QStringLiteral("10"), {"a"}},                                      // number prefix
        {QStringLiteral("٧٧"), {"b"}},                                      // number typed with Arabic-Indic digits
        {QStringLiteral("a-3"), {}},                                        // numbers are not case-folded
        {QStringLiteral("zzz"), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids(filterMembers(items, MembersFilter{}.withQuery(c.query))), c.expected) << c.query.toStdString();
    }
}

TEST(MembersFilterRules, StatusGenderPhoneAndDormantChips)
{
    // The blank phone of exp counts as no phone, and dormant comes from the activity text, not
    // from the status. Three members have no gender set.
    const QList<MemberListItem> items{
        item(QStringLiteral("act"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("+1"),
             MembershipStatus::active, db::Gender::m),
        item(QStringLiteral("exp"), QStringLiteral("B"), QStringLiteral("2"), QStringLiteral(" "),
             MembershipStatus::expiring, db::Gender::f),
        item(QStringLiteral("old"), QStringLiteral("C"), QStringLiteral("3"), std::nullopt, MembershipStatus::expired),
        item(QStringLiteral("new"), QStringLiteral("D"), QStringLiteral("4"), QStringLiteral("+2"),
             MembershipStatus::none, db::Gender::f, QStringLiteral("dormant")),
        item(QStringLiteral("frz"), QStringLiteral("E"), QStringLiteral("5"), QStringLiteral("+3"),
             MembershipStatus::frozen),
        item(QStringLiteral("up"), QStringLiteral("F"), QStringLiteral("6"), QStringLiteral("+4"),
             MembershipStatus::upcoming),
    };
    struct Case {
        MembersFilter filter;
        QStringList expected;
    };
    // The expired chip also takes members with no subscription, and the active chip leaves out
    // expiring ones. Chips combine as an intersection: women gives exp and new, no phone gives exp
    // and old, so both together give exp.
    const Case cases[] = {
        {MembersFilter{}.withStatus(MemberFilter::active), {"act"}},
        {MembersFilter{}.withStatus(MemberFilter::expiring), {"exp"}},
        {MembersFilter{}.withStatus(MemberFilter::expired), {"old", "new"}},
        {MembersFilter{}.withStatus(MemberFilter::frozen), {"frz"}},
        {MembersFilter{}.withStatus(MemberFilter::upcoming), {"up"}},
        {MembersFilter{}.withGender(GenderFilter::men), {"act"}},
        {MembersFilter{}.withGender(GenderFilter::women), {"exp", "new"}},
        {MembersFilter{}.withGender(GenderFilter::none), {"old", "frz", "up"}},
        {MembersFilter{}.withNoPhoneOnly(true), {"exp", "old"}},
        {MembersFilter{}.withDormantOnly(true), {"new"}},
        {MembersFilter{}.withGender(GenderFilter::women).withNoPhoneOnly(true), {"exp"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids(filterMembers(items, c.filter)), c.expected);
    }
}

TEST(MembersFilterRules, DigitsOnly)
{
    // Both Arabic-Indic and Persian digits turn into ASCII ones; signs, spaces and brackets are
    // dropped.
    EXPECT_EQ(digitsOnly(QStringLiteral("+963 (944) ١٢٣-۴۵۶")), QStringLiteral("963944123456"));
    EXPECT_EQ(digitsOnly(QStringLiteral("abc")), QString());
}

}  // namespace

namespace korvane::members {
namespace {

QList<MemberListItem> namesList(std::initializer_list<const char*> names)
{
    QList<MemberListItem> out;
    for (const char* n : names) {
        db::MemberRow m;
        // The id is the name in lower case, so a test can skip Rami by passing rami.
        m.id = QString::fromUtf8(n).toLower();
        m.name = QString::fromUtf8(n);
        out.append(MemberListItem(m, MembershipState{}));
    }
    return out;
}

// The search and the suggestions keep the first few matches in list order; the member
// being edited is passed over and leaves its place to the next one.
TEST(MembersFilterRules, FirstMatchesStopAtTheLimitInListOrder)
{
    const QList<MemberListItem> items = namesList({"Rami", "Omar", "Rana", "Rasha", "Ramez"});
    struct Case {
        const char* query;
        qsizetype limit;
        const char* skip;
        QList<qsizetype> expected;
    };
    // Results are positions: ra matches 0, 2, 3 and 4, and a limit of 2 keeps 0 and 2. Skipping
    // rami gives 2 and 3, as the skipped member does not use up a place. A limit of 0 gives
    // nothing, and a blank query matches everyone up to the limit.
    const Case cases[] = {
        {"ra", 2, "", {0, 2}}, {"ra", 30, "", {0, 2, 3, 4}}, {"ra", 2, "rami", {2, 3}}, {"ra", 0, "", {}},
        {"zz", 30, "", {}},    {"  ", 3, "", {0, 1, 2}},     {"ram", 30, "ramez", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(firstMatches(items, QString::fromUtf8(c.query), c.limit, QString::fromUtf8(c.skip)), c.expected);
    }
}

// A long list is searched on the pool. Keystrokes faster than the search: only the
// newest text's matches arrive; a finder gone before its search ends delivers nothing.
TEST(MembersFilterRules, FinderDeliversOnlyTheNewestAndNothingOnceGone)
{
    const QList<MemberListItem> items = namesList({"Rami", "Omar", "Rana", "Rasha", "Ramez"});
    // Declared before the finders, whose callbacks hold it by reference, so it outlives them.
    QList<QPair<QString, QList<qsizetype>>> delivered;
    auto finder =
        std::make_unique<MatchFinder>(30, [&](const QList<MemberListItem>& searched, const QList<qsizetype>& hits) {
            // Hits are positions in the list passed along with them. value(0) gives 0 when there
            // are no hits, so this needs a list that is not empty.
            delivered.append({searched.at(hits.value(0)).id(), hits});
        });
    // Sends even this list of five to the pool.
    finder->setInlineLimit(0);
    finder->find(items, QStringLiteral("r"));
    finder->find(items, QStringLiteral("ra"));
    finder->find(items, QStringLiteral("ras"));
    EXPECT_TRUE(delivered.isEmpty());  // nothing on the keystroke itself
    ASSERT_TRUE(test::spinUntil([&] { return !finder->searching(); }));
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0].second, (QList<qsizetype>{3}));
    // The check asks for at least one and leaves the exact number open.
    EXPECT_GE(finder->dropped(), 1);

    // A cleared search drops the one still running.
    finder->find(items, QStringLiteral("omar"));
    finder->cancel();
    // The cancelled search may still be running, so the test waits for it to end before checking
    // that nothing was delivered.
    ASSERT_TRUE(test::spinUntil([&] { return !finder->searching(); }));
    EXPECT_EQ(delivered.size(), 1);

    finder->find(items, QStringLiteral("rami"));
    finder.reset();
    // Once the pool is done, the event loop runs for a moment, so that a result posted by the
    // finished search would have its chance to arrive. Without that the check below could pass too
    // early.
    QThreadPool::globalInstance()->waitForDone();
    test::spinFor(20);
    EXPECT_EQ(delivered.size(), 1);

    // Short lists are searched on the keystroke itself.
    MatchFinder inline_(30, [&](const QList<MemberListItem>&, const QList<qsizetype>& hits) {
        delivered.append({QString(), hits});
    });
    // The default limit applies here, and the match is delivered before find() returns: no event
    // loop runs in between.
    inline_.find(items, QStringLiteral("omar"));
    ASSERT_EQ(delivered.size(), 2);
    EXPECT_EQ(delivered[1].second, (QList<qsizetype>{1}));
}

}  // namespace
}  // namespace korvane::members
