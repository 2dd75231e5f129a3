#include "app/root/screens/sample_data.h"
#include "app/accounts/data/report_providers.h"

#include "app/database/app_database.h"
#include "app/frame/frame_providers.h"
#include "app/server/server_providers.h"
#include "app/server/session/session_repository.h"

namespace korvane::root::screens {

namespace {

// A word of the sample gym: {Arabic gym's, Latin gym's}.
struct Word {
    const char* arabic;
    const char* latin;
    QString in(bool arabicGym) const { return QString::fromUtf8(arabicGym ? arabic : latin); }
};

// Member 17, whom the member routes show, and the day her running subscription ends:
// the member page, the expiring report and the check-in result say the same day.
constexpr Word hala{"هالة منصور", "Hala Mansour"};
constexpr qint64 halaEndsInDays = 2;

void addSampleRows(const db::AppDatabase& database, db::Batch& b, bool arabicGym)
{
    const db::DateTime now = db::DateTime::nowUtc();
    const auto w = [arabicGym](const Word& word) { return word.in(arabicGym); };
    struct Sample {
        const char* id;
        const char* number;
        Word name;
        std::optional<db::Gender> gender;
        const char* phone;
    };
    // Members of the desk, with today's visits: two men, one woman, one unset. The
    // Arabic gym keeps one Latin name among its members.
    const Sample samples[] = {
        {"sample-m1", "101", {"رامي حداد", "Rami Haddad"}, db::Gender::m, "+963944123456"},
        {"sample-m2", "102", {"لينا خوري", "Lina Khoury"}, db::Gender::f, "+963944654321"},
        {"sample-m3", "103", {"عمر صالح", "Omar Saleh"}, db::Gender::m, ""},
        {"sample-m4", "104", {"Sami Nasser", "Sami Nasser"}, std::nullopt, "+963933111222"},
        {"17", "117", hala, db::Gender::f, ""},  // the id the member routes render with
    };
    int minutes = 0;
    for (const Sample& s : samples) {
        db::MembersCompanion row = db::MembersCompanion::insert(
            QString::fromLatin1(s.id), QString::fromLatin1(s.number), w(s.name), now);
        row.gender = s.gender;
        if (*s.phone) row.phone = QString::fromLatin1(s.phone);
        if (QLatin1String(s.id) == QLatin1String("sample-m3")) row.activity = QStringLiteral("dormant");
        b.insert(database.members(), row);
        minutes += 7;
        const db::CheckinResult result = minutes == 21 ? db::CheckinResult::expired : db::CheckinResult::allowed;
        const db::CheckinsCompanion visit = db::CheckinsCompanion::insert(
            QStringLiteral("sample-c%1").arg(minutes), QString::fromLatin1(s.id),
            now.addMicros(-qint64(minutes) * 60'000'000LL), db::CheckinMethod::qr, result, 1);
        b.insert(database.checkins(), visit);
    }
    // A monthly plan and a running subscription for the member the member routes show.
    db::PlansCompanion month;
    month.id = 1;
    month.name = w({"شهري", "Month"});
    month.type = db::PlanType::membership;
    month.durationDays = 30;
    month.price = 300000;
    month.currency = std::optional<QString>(QStringLiteral("SYP"));
    month.audience = db::PlanAudience::all;
    b.insert(database.plans(), month);
    db::SubscriptionsCompanion running;
    running.id = QStringLiteral("sample-s1");
    running.memberId = QStringLiteral("17");
    running.planId = 1;
    running.pricePaid = 300000;
    running.listPrice = 300000;
    running.startsAt = now.addSecs(-(30 - halaEndsInDays) * 24 * 3600);
    running.endsAt = now.addSecs(halaEndsInDays * 24 * 3600);
    running.status = db::SubscriptionStatus::active;
    running.performedBy = 1;
    b.insert(database.subscriptions(), running);

    // A running subscription for a member with a phone, sold below the list price (the
    // custom-prices report lists it), an ended one for another: the allowed and the
    // expired results of a scan.
    db::SubscriptionsCompanion rami = running;
    rami.id = QStringLiteral("sample-s2");
    rami.memberId = QStringLiteral("sample-m1");
    rami.startsAt = now.addSecs(-10LL * 24 * 3600);
    rami.endsAt = now.addSecs(20LL * 24 * 3600);
    rami.pricePaid = 250000;
    b.insert(database.subscriptions(), rami);
    db::SubscriptionsCompanion ended = running;
    ended.id = QStringLiteral("sample-s3");
    ended.memberId = QStringLiteral("sample-m2");
    ended.startsAt = now.addSecs(-35LL * 24 * 3600);
    ended.endsAt = now.addSecs(-5LL * 24 * 3600);
    ended.status = db::SubscriptionStatus::expired;
    b.insert(database.subscriptions(), ended);

    // A day pass for drop-in guests.
    db::PlansCompanion day;
    day.id = 2;
    day.name = w({"دخول يومي", "Day pass"});
    day.type = db::PlanType::daily;
    day.durationDays = 1;
    day.price = 25000;
    day.currency = std::optional<QString>(QStringLiteral("SYP"));
    day.audience = db::PlanAudience::all;
    b.insert(database.plans(), day);

    db::DailyEntriesCompanion guest =
        db::DailyEntriesCompanion::insert(QStringLiteral("sample-d1"), 2, 25000, now.addMicros(-3 * 60'000'000LL), 1);
    guest.guestName = w({"باسل عيسى", "Basel Issa"});
    b.insert(database.dailyEntries(), guest);

    // A women's quarter and an archived men's plan for the plans screens and the sale form.
    db::PlansCompanion quarter = month;
    quarter.id = 12;
    quarter.name = w({"ثلاثة أشهر للسيدات", "Ladies' quarter"});
    quarter.durationDays = 90;
    quarter.price = 800000;
    quarter.audience = db::PlanAudience::female;
    quarter.sortOrder = 1;
    b.insert(database.plans(), quarter);
    db::PlansCompanion oldPlan = month;
    oldPlan.id = 13;
    oldPlan.name = w({"شهري مسائي", "Evening month"});
    oldPlan.audience = db::PlanAudience::male;
    oldPlan.isActive = false;
    b.insert(database.plans(), oldPlan);

    // Payments the receipt routes show: the sale of member 17's running subscription
    // (42, not on the server yet), an earlier payment reversed (41) by 43, and the
    // drop-in guest's pass (44).
    db::PaymentsCompanion sale =
        db::PaymentsCompanion::insert(QStringLiteral("42"), 300000, running.startsAt.value(), 1);
    sale.memberId = std::optional<QString>(QStringLiteral("17"));
    sale.subscriptionId = std::optional<QString>(QStringLiteral("sample-s1"));
    sale.currency = std::optional<QString>(QStringLiteral("SYP"));
    b.insert(database.payments(), sale);
    db::PaymentsCompanion earlier = sale;
    earlier.id = QStringLiteral("41");
    earlier.subscriptionId = std::optional<QString>();
    earlier.paidAt = now.addSecs(-40LL * 24 * 3600);
    earlier.reversedByPaymentId = std::optional<QString>(QStringLiteral("43"));
    earlier.reversalReason = std::optional<QString>(w({"دُفعت مرتين", "Paid twice"}));
    earlier.syncedAt = std::optional<db::DateTime>(now);
    b.insert(database.payments(), earlier);
    db::PaymentsCompanion reversal = earlier;
    reversal.id = QStringLiteral("43");
    reversal.amount = -300000;
    reversal.paidAt = now.addSecs(-39LL * 24 * 3600);
    reversal.reversedByPaymentId = std::optional<QString>();
    reversal.reversesPaymentId = std::optional<QString>(QStringLiteral("41"));
    b.insert(database.payments(), reversal);
    db::PaymentsCompanion pass = db::PaymentsCompanion::insert(QStringLiteral("44"), 25000, guest.enteredAt.value(), 1);
    pass.dailyEntryId = std::optional<QString>(QStringLiteral("sample-d1"));
    pass.currency = std::optional<QString>(QStringLiteral("SYP"));
    b.insert(database.payments(), pass);

    // Notifications: two unread (the bell's badge) and one read, newest first. No
    // amounts: the preferences say money stays out of notifications. Two members end
    // within two days in the expiring report (member 17 and one today).
    const struct {
        qint64 id;
        const char* type;
        Word title;
        Word body;
        const char* data;
        int minutesAgo;
        bool read;
    } notes[] = {
        {3, "payment_recorded", {"دفعة جديدة", "Payment recorded"},
         {"سجّلت رنا صالح دفعة لهالة منصور.", "Rana Saleh recorded a payment for Hala Mansour."},
         R"({"member_id":"17","payment_id":"42"})", 5, false},
        {2, "expiring_soon", {"اشتراكات تنتهي قريباً", "Subscriptions expiring"},
         {"اشتراكان ينتهيان خلال يومين.", "2 subscriptions end in the next two days."}, "{}", 90, false},
        {1, "whatsapp_disconnected", {"انقطع ربط واتساب", "WhatsApp disconnected"}, {"", ""},
         R"({"route":"/settings/whatsapp"})", 26 * 60, true},
    };
    for (const auto& n : notes) {
        db::UserNotificationsCompanion row = db::UserNotificationsCompanion::insert(
            QString::fromLatin1(n.type), w(n.title), w(n.body), now.addMicros(-qint64(n.minutesAgo) * 60'000'000LL));
        row.id = n.id;
        row.data = QString::fromLatin1(n.data);
        if (n.read) row.readAt = std::optional<db::DateTime>(now);
        b.insert(database.userNotifications(), row);
    }

    // Settings: gym profile and staff. The gym's accounts as the staff page last saved
    // them: a receptionist, a check-in kiosk and a switched-off account.
    const struct {
        qint64 id;
        Word name;
        const char* phone;
        db::UserRole role;
        bool active;
    } staff[] = {{31, {"رنا صالح", "Rana Saleh"}, "+963944555666", db::UserRole::staff, true},
                 {32, {"آدم ناصر", "Adam Nasser"}, "+963933444555", db::UserRole::checkin, true},
                 {33, {"زيد كرم", "Zaid Karam"}, "+963955111222", db::UserRole::staff, false}};
    for (const auto& u : staff) {
        db::UsersCompanion row = db::UsersCompanion::insert(w(u.name), QString::fromLatin1(u.phone), u.role);
        row.id = u.id;
        row.isActive = u.active;
        b.insert(database.users(), row);
    }

    // Member cards.
    // A member whose card went out two hours ago, and the classic template as the
    // gym's default, so that the card page offers both formats.
    db::MembersCompanion carded =
        db::MembersCompanion::insert(QStringLiteral("sample-card"), QStringLiteral("1061"), w({"زياد كرم", "Ziad Karam"}), now);
    carded.gender = db::Gender::m;
    carded.phone = QStringLiteral("+963944777888");
    carded.cardStatus = db::CardStatus::sent;
    carded.cardSentAt = std::optional<db::DateTime>(now.addMicros(-2 * 3600'000'000LL));
    b.insert(database.members(), carded);
    db::CardTemplatesCompanion classic;
    classic.id = QStringLiteral("classic-dark");
    classic.name = QStringLiteral("Classic");
    classic.definition = QStringLiteral("{}");
    classic.isDefault = true;
    b.insert(database.cardTemplates(), classic);
}

// Accounts and reports.
// Saved copies of the reports, two hours old: with the server out of reach the Accounts
// screen and the report pages show them as offline copies.
QJsonObject sampleReportMember(const char* id, const char* number, const QString& name, const QDateTime& endsAt)
{
    server::ReportSubscription s;
    s.id = QStringLiteral("sample-s-") + QLatin1String(id);
    s.memberId = QLatin1String(id);
    s.planId = 12;
    s.pricePaid = 250000;
    s.listPrice = 250000;
    s.startsAt = endsAt.addDays(-30);
    s.endsAt = endsAt;
    server::ReportMember m;
    m.id = QLatin1String(id);
    m.membershipNumber = QLatin1String(number);
    m.name = name;
    m.currentSubscription = s;
    return m.toJson();
}

// Report keys and their cached data, for the Accounts period and the guests month.
QList<std::pair<QString, QJsonObject>> sampleReportCopies(const accounts::ReportPeriod& period, const QDate& month,
                                                          const QDateTime& now, bool arabicGym)
{
    const auto w = [arabicGym](const Word& word) { return word.in(arabicGym); };
    QList<std::pair<QString, QJsonObject>> copies;
    const QString from = accounts::dateKey(period.from);
    const QString to = accounts::dateKey(period.to);
    const QString currency = QStringLiteral("SYP");
    const QDateTime at = now.addSecs(-2 * 3600);

    server::ReportSummary summary;
    summary.currency = currency;
    summary.revenue = {.subscriptions = 1850000, .dailyEntries = 420000, .total = 2270000};
    summary.expensesTotal = 640000;
    summary.net = 1630000;
    summary.activeMembers = 48;
    summary.newMembers = 7;
    summary.checkins = 312;
    summary.dailyEntriesCount = 14;
    summary.membersByGender = server::MembersByGender{.active = {.m = 29, .f = 19, .unknown = 0},
                                                      .newMembers = {.m = 4, .f = 3, .unknown = 0}};
    summary.checkinsByGender = server::GenderCount{.m = 190, .f = 118, .unknown = 4};
    summary.dailyEntriesByGender = server::GenderCount{.m = 9, .f = 5, .unknown = 0};
    summary.revenueByAudience = server::RevenueByAudience{.all = 1100000, .female = 650000, .male = 100000};
    copies.append({QStringLiteral("summary:%1:%2:%3").arg(from, to, currency), summary.toJson()});

    server::RevenueReport revenue;
    revenue.currency = currency;
    revenue.granularity = period.granularity();
    for (QDate d = period.from; d <= period.to; d = d.addDays(1)) {
        const int i = int(period.from.daysTo(d));
        revenue.points.append({.period = accounts::dateKey(d),
                               .subscriptions = (i % 3 == 0) ? 250000 : 0,
                               .dailyEntries = 30000 * (i % 4),
                               .expenses = (i % 5 == 2) ? 100000 : 0,
                               .net = 0});
        auto& p = revenue.points.last();
        p.net = p.subscriptions + p.dailyEntries - p.expenses;
    }
    copies.append(
        {QStringLiteral("revenue:%1:%2:%3:%4").arg(accounts::granularityText(revenue.granularity), from, to, currency),
         revenue.toJson()});

    const QJsonArray expiring{sampleReportMember("17", "117", w(hala), now.addDays(halaEndsInDays)),
                              sampleReportMember("21", "121", w({"عمر حداد", "Omar Haddad"}), now),
                              sampleReportMember("22", "", w({"لينا صالح", "Lina Saleh"}), now.addDays(6))};
    copies.append({QStringLiteral("expiring:7"), QJsonObject{{"items", expiring}}});
    const QJsonArray inactive{sampleReportMember("23", "123", w({"كريم عزيز", "Karim Aziz"}), now.addDays(40)),
                              sampleReportMember("24", "124", w({"نور خليل", "Nour Khalil"}), now.addDays(12))};
    copies.append({QStringLiteral("inactive:14"), QJsonObject{{"items", inactive}}});

    server::FrequentGuestsReport guests;
    guests.month = accounts::monthKey(month);
    guests.currency = currency;
    guests.guests = {
        {.guestPhone = QStringLiteral("+963944555111"),
         .guestName = w({"Yousef", "Yousef"}),  // a Latin name in both gyms
         .count = 6,
         .totalPaid = 180000},
        {.guestPhone = QStringLiteral("+963933222444"), .guestName = std::nullopt, .count = 4, .totalPaid = 120000}};
    copies.append({QStringLiteral("guests:%1:4:%2").arg(accounts::monthKey(month), currency), guests.toJson()});

    // Rami's month, sold below its list price (his subscription on the device), and a
    // member this device does not know.
    server::ReportSubscription below;
    below.id = QStringLiteral("sample-s2");
    below.memberId = QStringLiteral("sample-m1");
    below.planId = 1;
    below.pricePaid = 250000;
    below.listPrice = 300000;
    below.performedBy = 1;
    below.startsAt = now.addDays(-10);
    below.endsAt = below.startsAt.addDays(30);
    server::ReportSubscription above = below;
    above.id = QStringLiteral("sample-custom-2");
    above.memberId = QStringLiteral("no-such-member");
    above.planId = 12;
    above.listPrice = 800000;
    above.pricePaid = 850000;
    above.startsAt = at.addDays(-3);
    above.endsAt = above.startsAt.addDays(90);
    copies.append({QStringLiteral("custom-prices:%1:%2").arg(from, to),
                   QJsonObject{{"items", QJsonArray{below.toJson(), above.toJson()}}}});
    return copies;
}

// Expenses and the cash book.
// Four of today's expenses (one not synced yet, one in dollars) and a saved copy of
// today's cash book with two staff members and an expense.
QCoro::Task<> seedSampleExpensesAndCashBook(frame::ProviderContainer& container, bool arabicGym)
{
    db::AppDatabase& database = container.read(frame::appDatabaseProvider);
    const QTimeZone zone = container.read(frame::gymContextProvider).value().location();
    const QDate today = container.read(accounts::cashBookDayProvider).state();
    const auto at = [&](int hour) {
        return db::DateTime::fromQDateTime(QDateTime(today, QTime(hour, 0), zone).toUTC());
    };
    const db::DateTime now = db::DateTime::nowUtc();
    const struct {
        const char* id;
        qint64 amount;
        db::ExpenseCategory category;
        const char* currency;
        Word note;
        int hour;
        bool synced;
    } expenses[] = {
        {"sample-e1", 1500000, db::ExpenseCategory::rent, "SYP", {"إيجار الشهر", "This month's rent"}, 9, true},
        {"sample-e2", 85000, db::ExpenseCategory::maintenance, "SYP", {"حزام جهاز المشي", "Treadmill belt"}, 11, false},
        {"sample-e3", 4500, db::ExpenseCategory::purchases, "USD", {"", ""}, 12, true},
        {"sample-e4", 600000, db::ExpenseCategory::salaries, "SYP", {"", ""}, 8, true},
    };
    std::function<void(db::Batch&)> rows = [&](db::Batch& b) {
        for (const auto& e : expenses) {
            db::ExpensesCompanion row =
                db::ExpensesCompanion::insert(QString::fromLatin1(e.id), e.amount, e.category, at(e.hour), 1);
            row.createdAt = std::optional<db::DateTime>(now);
            row.updatedAt = std::optional<db::DateTime>(now);
            if (e.synced) row.syncedAt = std::optional<db::DateTime>(now);
            row.currency = std::optional<QString>(QString::fromLatin1(e.currency));
            if (*e.note.latin) row.note = std::optional<QString>(e.note.in(arabicGym));
            b.insert(database.expenses(), row);
        }
    };
    co_await database.batch(rows);

    server::CashBook book;
    book.date = accounts::dateKey(today);
    book.currency = QStringLiteral("SYP");
    const auto entry = [&](int hour, server::CashBookType type, qint64 amount, qint64 by, const char* ref) {
        server::CashBookEntry e;
        e.time = QDateTime(today, QTime(hour, 15), zone).toUTC();
        e.type = type;
        e.amount = amount;
        e.performedBy = by;
        if (*ref) e.ref = QString::fromLatin1(ref);
        return e;
    };
    book.entries = {entry(8, server::CashBookType::subscription, 250000, 1, "pay-42a1b2c3d4e5"),
                    entry(9, server::CashBookType::dailyEntry, 30000, 2, ""),
                    entry(10, server::CashBookType::expense, -100000, 1, "sample-e2"),
                    entry(11, server::CashBookType::reversal, -30000, 2, "pay-41"),
                    entry(12, server::CashBookType::dailyEntry, 30000, 1, "")};
    book.total = 180000;
    book.income = 310000;
    book.expenses = 100000;
    book.byUser = {{QStringLiteral("1"), 180000}, {QStringLiteral("2"), 0}};
    const QDateTime saved = QDateTime::currentDateTimeUtc().addSecs(-2 * 3600);
    co_await accounts::writeReportCache(database, QStringLiteral("cash-book:%1:SYP").arg(book.date), book.toJson(),
                                        saved);
}

}  // namespace

QCoro::Task<> seedSampleReports(frame::ProviderContainer& container, bool arabicGym)
{
    db::AppDatabase& database = container.read(frame::appDatabaseProvider);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto copies = sampleReportCopies(container.read(accounts::reportPeriodProvider).state(),
                                           container.read(accounts::guestsMonthProvider).state(), now, arabicGym);
    for (const auto& [key, data] : copies) {
        co_await accounts::writeReportCache(database, key, data, now.addSecs(-2 * 3600));
    }
}

QCoro::Task<> seedSampleData(frame::ProviderContainer& container, bool arabicGym)
{
    db::AppDatabase& database = container.read(frame::appDatabaseProvider);
    // One transaction: a write of its own for each row would make every rendering
    // wait on the disk a score of times.
    std::function<void(db::Batch&)> rows = [&database, arabicGym](db::Batch& b) {
        addSampleRows(database, b, arabicGym);
    };
    co_await database.batch(rows);
    // Accounts and reports.
    co_await seedSampleReports(container, arabicGym);
    // Expenses and the cash book.
    co_await seedSampleExpensesAndCashBook(container, arabicGym);
}

QCoro::Task<> seedSampleSession(frame::ProviderContainer& container, frame::UserRole role, bool mustChangePassword,
                                bool arabicGym)
{
    const auto w = [arabicGym](const Word& word) { return word.in(arabicGym); };
    session::Session s;
    s.user.id = 1;
    s.user.name = w({"مكتب الاستقبال", "Front Desk"});
    s.user.phone = QStringLiteral("+963944000001");
    s.user.role = static_cast<server::UserRole>(static_cast<int>(role));
    s.gym.id = 1;
    s.gym.name = w({"نادي النور", "Al Nour Gym"});
    s.gym.slug = QStringLiteral("al-nour");
    s.gym.country = QStringLiteral("SY");
    s.gym.city = w({"دمشق", "Damascus"});
    s.gym.timezone = QStringLiteral("Asia/Damascus");
    s.gym.currency = QStringLiteral("SYP");
    s.gym.locale = QStringLiteral("ar");
    s.mustChangePassword = mustChangePassword;
    s.support.whatsapp = QStringLiteral("+963944000100");
    s.support.phone = QStringLiteral("+963114000100");
    // Settings: WhatsApp and account pages: a linked number, a support e-mail and the
    // terms' version.
    s.gym.whatsapp.number = QStringLiteral("+963944000000");
    s.gym.whatsapp.provider = server::WhatsAppProvider::evolution;
    s.gym.whatsapp.status = server::WhatsAppStatus::connected;
    s.gym.whatsapp.linkedAt = QDateTime(QDate(2026, 11, 2), QTime(9, 30), QTimeZone::utc());
    s.gym.whatsapp.dailyCap = 50;
    s.gym.whatsapp.sentToday = 12;
    s.support.email = QStringLiteral("support@korvane.app");
    s.legal = server::LegalInfo{.privacyUrl = {}, .termsUrl = {}, .version = QStringLiteral("2026-10")};
    co_await session::SessionRepository(container.read(frame::appDatabaseProvider)).save(s);
    co_await container.read(server::secureTokenStoreProvider).write(QStringLiteral("sample-token"));
}

}  // namespace korvane::root::screens
