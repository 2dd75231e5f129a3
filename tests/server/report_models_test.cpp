// Report answers: readers of the server's JSON, envelope readers, cached forms.
#include "app/server/report_models.h"
#include "app/server/json_reading.h"
#include "server/json_object.h"

#include <gtest/gtest.h>
#include <QJsonDocument>

using namespace korvane::server;

namespace {

using korvane::test::obj;

QDateTime utcSeconds(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

// The whole number written as 3.0 and the status "paused" are deliberate: the row test expects
// plan 3 and a fallback to active.
const char* kSubscription = R"({"id":"s1","member_id":"m1","plan_id":3.0,"starts_at":"2025-03-01T00:00:00Z",
                                "ends_at":"2025-03-31T00:00:00Z","status":"paused"})";

}  // namespace

TEST(ReportModels, SummaryWithoutDataIsAllZero)
{
    const ReportSummary s = ReportSummary::fromJson(QJsonObject());
    EXPECT_EQ(s, ReportSummary{});
    EXPECT_EQ(s.revenue, (RevenueTotals{0, 0, 0}));
    EXPECT_FALSE(s.membersByGender || s.checkinsByGender || s.dailyEntriesByGender || s.revenueByAudience);
    const QJsonObject written = s.toJson();
    // The written form has its full set of keys even when nothing was read; absent gender counts
    // appear as null instead of being left out.
    EXPECT_EQ(written.size(), 12);
    EXPECT_TRUE(written.value("revenue").isObject());
    EXPECT_TRUE(written.value("members_by_gender").isNull());
}

TEST(ReportModels, SummaryReadsNestedCountsAndRoundTrips)
{
    const ReportSummary s = ReportSummary::fromJson(obj(R"({"currency":"SYP","revenue":{"subscriptions":10,
        "daily_entries":2,"total":99},"net":-5,"checkins":4.9,"members_by_gender":{"active":{"m":1,"f":2}},
        "checkins_by_gender":{"m":1,"unknown":null}})"));
    EXPECT_EQ(s.revenue.total, 99);  // as sent, not recomputed
    EXPECT_EQ(s.net, -5);
    // Fractions are cut off, not rounded: 4.9 becomes 4.
    EXPECT_EQ(s.checkins, 4);
    ASSERT_TRUE(s.membersByGender.has_value());
    // The "unknown" count was not sent and reads as 0, giving 1, 2, 0. A missing group inside a
    // present object likewise reads as zeros, as the next check shows.
    EXPECT_EQ(s.membersByGender->active, (GenderCount{1, 2, 0}));
    EXPECT_EQ(s.membersByGender->newMembers, GenderCount{});
    EXPECT_EQ(ReportSummary::fromJson(s.toJson()), s);
    // A number sent as text is rejected, not converted, although a missing number would read as 0.
    EXPECT_THROW(ReportSummary::fromJson(obj(R"({"net":"5"})")), FormatError);
}

TEST(ReportModels, GenderCountsAdd)
{
    EXPECT_EQ((GenderCount{1, 2, 0} + GenderCount{3, 0, 1}), (GenderCount{4, 2, 1}));
}

TEST(ReportModels, RevenuePointsAndCachedReport)
{
    // The granularity comes from the caller, since the response does not carry it; the cached form
    // has to store it for the round trip below.
    const RevenueReport r = RevenueReport::fromResponse(
        obj(R"({"data":[{"period":"2025-03","subscriptions":1250.7,"net":null},{"period":"2025-04"}],
                "meta":{"currency":"USD"}})"),
        ReportGranularity::month);
    ASSERT_EQ(r.points.size(), 2);
    EXPECT_EQ(r.points[0].subscriptions, 1250);
    // An explicit null reads as 0, just like the missing amounts of the second point.
    EXPECT_EQ(r.points[0].net, 0);
    EXPECT_EQ(r.granularity, ReportGranularity::month);
    EXPECT_EQ(r.currency, QStringLiteral("USD"));
    EXPECT_EQ(RevenueReport::fromJson(r.toJson()), r);
    EXPECT_EQ(RevenueReport::fromJson(QJsonObject()).granularity, ReportGranularity::day);
    // A missing granularity falls back to day, but an unfamiliar one fails the read. The status
    // and type fields tested further down fall back instead.
    EXPECT_THROW(RevenueReport::fromJson(obj(R"({"granularity":"week"})")), FormatError);
    EXPECT_THROW(RevenuePoint::fromJson(obj(R"({"net":1})")), FormatError);
}

TEST(ReportModels, CashBookFromTheEnvelope)
{
    const CashBook b = CashBook::fromResponse(
        obj(R"({"data":[{"time":"2025-03-05T09:00:00Z","type":"subscription","amount":500,"performed_by":2},
                        {"time":"2025-03-05T10:00:00Z","type":"refund","amount":-120,"ref":42}],
                "meta":{"currency":"SYP","by_user":[1,2]}})"),
        "2025-03-05");
    // The meta block has no date here, so the requested day is used.
    EXPECT_EQ(b.date, QStringLiteral("2025-03-05"));
    // With no total in the meta block the amounts are added up: 500 - 120 = 380. The entry of
    // unrecognised type still counts towards the sum.
    EXPECT_EQ(b.total, 380);
    // A list where an object keyed by user is expected gives an empty map, not an error.
    EXPECT_TRUE(b.byUser.isEmpty());
    ASSERT_EQ(b.entries.size(), 2);
    EXPECT_EQ(b.entries[1].type, CashBookType::unknown);
    // A numeric reference is turned into text, while a missing one stays without a value.
    EXPECT_EQ(b.entries[1].ref, QStringLiteral("42"));
    EXPECT_FALSE(b.entries[0].ref.has_value());
    EXPECT_EQ(CashBook::fromJson(b.toJson()), b);

    // Values in the meta block win over the requested day and over the sum, which would be 0 for
    // this empty list.
    const CashBook withMeta = CashBook::fromResponse(
        obj(R"({"data":[],"meta":{"date":"2025-03-04","total":7,"income":9,"by_user":{"2":5}}})"), "2025-03-05");
    EXPECT_EQ(withMeta.date, QStringLiteral("2025-03-04"));
    EXPECT_EQ(withMeta.total, 7);
    EXPECT_EQ(withMeta.income, 9);
    // Income and expenses are independent optionals: one may be present without the other, and a
    // missing one is not read as 0.
    EXPECT_FALSE(withMeta.expenses.has_value());
    EXPECT_EQ(withMeta.byUser, (QMap<QString, qint64>{{"2", 5}}));

    // Without a total the amounts are summed; a sum outside the total's range fails the read.
    EXPECT_EQ(CashBook::fromResponse(obj(R"({"data":[{"time":"2025-03-05T09:00:00Z","amount":9.2e18},
                                                     {"time":"2025-03-05T10:00:00Z","amount":-9.2e18}]})"),
                                     "2025-03-05")
                  .total,
              0);
    // Each amount fits in 64 signed bits, but 1.8e19 exceeds the maximum of about 9.22e18. The
    // pair above cancels out to 0 and is accepted; the next one passes the lower limit in the same
    // way.
    EXPECT_THROW(CashBook::fromResponse(obj(R"({"data":[{"time":"2025-03-05T09:00:00Z","amount":9e18},
                                                        {"time":"2025-03-05T10:00:00Z","amount":9e18}]})"),
                                        "2025-03-05"),
                 FormatError);
    EXPECT_THROW(CashBook::fromResponse(obj(R"({"data":[{"time":"2025-03-05T09:00:00Z","amount":-9e18},
                                                        {"time":"2025-03-05T10:00:00Z","amount":-9e18}]})"),
                                        "2025-03-05"),
                 FormatError);
}

TEST(ReportModels, MemberAndSubscriptionRows)
{
    const ReportSubscription s = ReportSubscription::fromJson(obj(kSubscription));
    EXPECT_EQ(s.status, SubscriptionStatus::active);
    EXPECT_EQ(s.planId, 3);
    EXPECT_EQ(ReportSubscription::fromJson(s.toJson()), s);
    // The source has six fields but thirteen are written, so fields that were not sent still get a
    // key.
    EXPECT_EQ(s.toJson().size(), 13);
    // The ids alone are not enough: without dates and status the row is refused, not filled with
    // defaults.
    EXPECT_THROW(ReportSubscription::fromJson(obj(R"({"id":"s1","member_id":"m1","plan_id":3})")), FormatError);

    // The card status "queued" is not recognised and falls back to none, and the missing
    // membership number reads as empty text.
    QJsonObject member = obj(R"({"id":"m1","name":"Rami","card_status":"queued","joined_at":"2025-01-01T10:00:00Z"})");
    // Nested as an object, so the member reader also has to read a subscription and write it back
    // in the round trip.
    member.insert("current_subscription", obj(kSubscription));
    const ReportMember m = ReportMember::fromJson(member);
    EXPECT_EQ(m.membershipNumber, QString(""));
    EXPECT_EQ(m.cardStatus, CardStatus::none);
    EXPECT_EQ(m.joinedAt, utcSeconds("2025-01-01T10:00:00Z"));
    ASSERT_TRUE(m.currentSubscription.has_value());
    EXPECT_EQ(ReportMember::fromJson(m.toJson()), m);
    EXPECT_THROW(ReportMember::fromJson(obj(R"({"id":"m1"})")), FormatError);
}

TEST(ReportModels, FrequentGuests)
{
    const FrequentGuestsReport r = FrequentGuestsReport::fromResponse(
        obj(R"({"data":[{"guest_phone":"+963944000005","count":5,"total_paid":2500}]})"), "2025-03");
    // The month is the caller's argument, as the response does not name one.
    EXPECT_EQ(r.month, QStringLiteral("2025-03"));
    ASSERT_EQ(r.guests.size(), 1);
    EXPECT_FALSE(r.guests[0].guestName.has_value());
    EXPECT_EQ(FrequentGuestsReport::fromJson(r.toJson()), r);
    // A count without a phone number is refused, whereas the guest above was accepted without a
    // name.
    EXPECT_THROW(FrequentGuest::fromJson(obj(R"({"count":1})")), FormatError);
}
