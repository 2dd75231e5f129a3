// What a receipt card shows for each kind of payment, the gym's initial, and where a
// receipt image may be written.
#include "app/subscriptions/views/receipt_screen.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include <ostream>

namespace korvane::subscriptionsviews {

// Row and note failures as text, not as bytes.
inline void PrintTo(const ReceiptLine& l, std::ostream* os)
{
    *os << l.key.toStdString() << ": " << l.label.toStdString() << " = " << l.value.toStdString();
}
// The two PrintTo overloads sit outside the unnamed namespace, next to the types they print, so
// that GoogleTest finds them by argument-dependent lookup. The danger flag is part of the text, so
// two notes that differ only in that flag still print differently.
inline void PrintTo(const ReceiptNoteLine& n, std::ostream* os)
{
    *os << n.key.toStdString() << ": " << n.text.toStdString() << (n.danger ? " (red)" : "");
}

namespace {

// U+2066 opens a left-to-right isolate and U+2069 closes it. Both are invisible, so they are built
// from their code points here and not pasted into the expected strings.
const QString kLri = QString(QChar(0x2066));
const QString kPdi = QString(QChar(0x2069));

// The zone is UTC and the digits are western for each language, so an expected "09:05" is the
// stored hour itself and only the words change with the language.
frame::GymContext receiptContext(const char* language)
{
    return frame::GymContext(QString::fromLatin1(language), frame::DigitSetting::western, QStringLiteral("UTC"));
}

// The parts are read as UTC, not as the local time of the machine, so the expected dates hold
// wherever the tests run.
db::DateTime at(int y, int mo, int d, int h = 0, int mi = 0)
{
    return db::DateTime::fromMsUtc(QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc()).toMSecsSinceEpoch());
}

// The amount is in the currency's minor unit: 30000 in USD is shown as "$300.00". A negative
// amount makes the payment a reversal.
db::PaymentRow paymentOf(const char* id, qint64 amount)
{
    db::PaymentRow p;
    p.id = QString::fromLatin1(id);
    p.amount = amount;
    p.currency = QStringLiteral("USD");
    // Fixed for all payments built here; the card shows it as "Mar 1, 2026 09:05".
    p.paidAt = at(2026, 3, 1, 9, 5);
    return p;
}

// A sale of a month to Hala, recorded by Sample Desk, at "Al Nour Gym".
subscriptions::ReceiptData sale()
{
    subscriptions::ReceiptData r;
    // A long id, so the full reference row can be told from the shortened "3f2a9c1d" in the note
    // of a reversal.
    r.payment = paymentOf("3f2a9c1d-0000-4000-8000-000000000001", 30000);
    r.gymName = QStringLiteral("Al Nour Gym");
    r.currency = QStringLiteral("USD");
    db::MemberRow m;
    m.id = QStringLiteral("m1");
    m.name = QStringLiteral("Hala Mansour");
    m.membershipNumber = QStringLiteral("117");
    r.member = m;
    db::SubscriptionRow s;
    s.id = QStringLiteral("s1");
    s.startsAt = at(2026, 3, 1);
    s.endsAt = at(2026, 3, 31);
    r.subscription = s;
    db::PlanRow plan;
    plan.name = QStringLiteral("Month");
    r.plan = plan;
    r.recorderName = QStringLiteral("Sample Desk");
    return r;
}

// A payment with a daily entry and neither member, subscription nor recorder, so the card is
// expected to drop those rows. Without the plan row, only the entry tells that this was a drop-in,
// and the plan line then reads "Drop-in" instead of "Day pass".
subscriptions::ReceiptData dropIn(bool planStored)
{
    subscriptions::ReceiptData r;
    r.payment = paymentOf("p-pass", 500);
    r.gymName = QStringLiteral("Al Nour Gym");
    r.currency = QStringLiteral("USD");
    db::DailyEntryRow entry;
    entry.id = QStringLiteral("d1");
    // Set in both variants: an entry can go on naming a plan whose row is no longer there.
    entry.planId = 2;
    r.dailyEntry = entry;
    if (planStored) {
        db::PlanRow plan;
        plan.name = QStringLiteral("Day pass");
        r.plan = plan;
    }
    return r;
}

// Builds on sale(), so member, plan, period and recorder stay, and only the payment is exchanged
// for a negative one that points back at the first. With originalStored false the id of the
// original is kept but its row is not, and the card then shows neither the reason nor the note,
// even when a reason is given.
subscriptions::ReceiptData reversal(bool originalStored, std::optional<QString> reason)
{
    subscriptions::ReceiptData r = sale();
    // Copied before the next line overwrites r.payment; after that the original's id and row would
    // be lost.
    const db::PaymentRow original = r.payment;
    r.payment = paymentOf("p-rev", -30000);
    r.payment.reversesPaymentId = original.id;
    r.payment.reversalReason = reason;
    if (originalStored) r.reversesPayment = original;
    return r;
}

// The other side of a reversal: the payment keeps its positive amount and its own id, and gains a
// link forward to "p-rev". The card still has the title of a receipt, and the reason appears
// inside the note, not as a row.
subscriptions::ReceiptData reversed(std::optional<QString> reason)
{
    subscriptions::ReceiptData r = sale();
    r.payment.reversedByPaymentId = QStringLiteral("p-rev");
    r.payment.reversalReason = reason;
    return r;
}

// Rows come first, then notes, in card order, so comparing the list checks presence and order at
// once. The "note:" prefix keeps a note from passing for a row with the same key.
QStringList keysOf(const ReceiptCardView& v)
{
    QStringList keys;
    for (const ReceiptLine& l : v.rows) keys << l.key;
    for (const ReceiptNoteLine& n : v.notes) keys << QStringLiteral("note:") + n.key;
    return keys;
}

// A row that isn't there gives "<absent>" and not an empty string, so a missing row and a row with
// an empty value stay distinct.
QString valueOf(const ReceiptCardView& v, const char* key)
{
    for (const ReceiptLine& l : v.rows) {
        if (l.key == QLatin1String(key)) return l.value;
    }
    return QStringLiteral("<absent>");
}

// Each kind of payment in English: which rows and notes show, in order, and the values
// that tell the kinds apart.
TEST(ReceiptCard, RowsAndNotesFollowWhatIsStored)
{
    // The reason field holds the text of the reason row: "<absent>" where the card must have no
    // such row, and a dash where the row must show although no reason was stored.
    struct Case {
        const char* name;
        subscriptions::ReceiptData data;
        QStringList keys;
        QString title, plan, reason;
        QList<ReceiptNoteLine> notes;
    };
    // Must stay equal to the fallback text in valueOf(), or each case without a reason row fails.
    const QString absent = QStringLiteral("<absent>");
    const std::vector<Case> cases = {
        {"sale",
         sale(),
         {"member", "plan", "period", "date", "recorder", "reference"},
         "Payment receipt",
         "Month",
         absent,
         {}},
        {"drop-in with its plan stored",
         dropIn(true),
         {"plan", "date", "reference"},
         "Payment receipt",
         "Day pass",
         absent,
         {}},
        {"drop-in whose plan is gone",
         dropIn(false),
         {"plan", "date", "reference"},
         "Payment receipt",
         "Drop-in",
         absent,
         {}},
        {"reversal of a stored payment",
         reversal(true, QStringLiteral("Paid twice")),
         {"member", "plan", "period", "date", "recorder", "reason", "reference", "note:reverses"},
         "Payment reversal",
         "Month",
         "Paid twice",
         {{"reverses", QStringLiteral("Reverses payment ") + kLri + "3f2a9c1d" + kPdi, false}}},
        {"reversal without a reason",
         reversal(true, std::nullopt),
         {"member", "plan", "period", "date", "recorder", "reason", "reference", "note:reverses"},
         "Payment reversal",
         "Month",
         QStringLiteral("—"),
         {{"reverses", QStringLiteral("Reverses payment ") + kLri + "3f2a9c1d" + kPdi, false}}},
        {"reversal of a payment not stored here",
         reversal(false, QStringLiteral("Paid twice")),
         {"member", "plan", "period", "date", "recorder", "reference"},
         "Payment reversal",
         "Month",
         absent,
         {}},
        {"reversed payment",
         reversed(QStringLiteral("Paid twice")),
         {"member", "plan", "period", "date", "recorder", "reference", "note:reversed"},
         "Payment receipt",
         "Month",
         absent,
         {{"reversed", "This payment was reversed. Reason: Paid twice", true}}},
        {"reversed payment without a reason",
         reversed(std::nullopt),
         {"member", "plan", "period", "date", "recorder", "reference", "note:reversed"},
         "Payment receipt",
         "Month",
         absent,
         {{"reversed", QStringLiteral("This payment was reversed. Reason: —"), true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReceiptCardView v = receiptCardView(c.data, receiptContext("en"), true);
        EXPECT_EQ(keysOf(v), c.keys);
        EXPECT_EQ(v.title, c.title);
        EXPECT_EQ(valueOf(v, "plan"), c.plan);
        EXPECT_EQ(valueOf(v, "reason"), c.reason);
        EXPECT_EQ(v.notes, c.notes);
        // The sign of the amount alone decides: -30000 is a reversal, while a payment that was
        // later reversed is still positive and must not be labelled as one.
        const bool isReversal = c.data.payment.amount < 0;
        EXPECT_EQ(v.reversal, isReversal);
        EXPECT_EQ(v.reversalLabel, isReversal ? QStringLiteral("Reversal") : QString());
        EXPECT_EQ(v.amount.startsWith(QLatin1Char('-')), isReversal) << v.amount.toStdString();
        // The reference is the whole id between the isolate marks, not the eight characters used
        // in the note.
        EXPECT_EQ(valueOf(v, "reference"), kLri + c.data.payment.id + kPdi);
    }
}

// The values of a sale in both languages: the member's number and the reference are
// left-to-right runs, and the period reads "from … to …" in Arabic.
TEST(ReceiptCard, SaleValuesInBothLanguages)
{
    // The last argument goes with the language of the context: true with "en" here, false with
    // "ar" below.
    const ReceiptCardView en = receiptCardView(sale(), receiptContext("en"), true);
    EXPECT_EQ(en.gymName, QStringLiteral("Al Nour Gym"));
    EXPECT_EQ(en.initial, QStringLiteral("A"));
    // Only "#117" is isolated; the name and the dot stay outside the marks and follow the
    // direction of the text around them.
    EXPECT_EQ(valueOf(en, "member"), QStringLiteral("Hala Mansour · ") + kLri + "#117" + kPdi);
    EXPECT_EQ(valueOf(en, "period"), QStringLiteral("Mar 1, 2026 – Mar 31, 2026"));
    EXPECT_EQ(valueOf(en, "date"), QStringLiteral("Mar 1, 2026 09:05"));
    EXPECT_EQ(valueOf(en, "recorder"), QStringLiteral("Sample Desk"));
    EXPECT_EQ(en.amount, QStringLiteral("$300.00"));

    const ReceiptCardView ar = receiptCardView(sale(), receiptContext("ar"), false);
    EXPECT_EQ(ar.title, QStringLiteral("إيصال دفع"));
    const QString period = valueOf(ar, "period");
    // Only the joining words are checked, so this test does not pin how the dates themselves are
    // written in Arabic.
    EXPECT_TRUE(period.startsWith(QStringLiteral("من "))) << period.toStdString();
    EXPECT_TRUE(period.contains(QStringLiteral(" إلى "))) << period.toStdString();
    EXPECT_EQ(ar.rows.first().label, QStringLiteral("العضو"));
}

// The first user-perceived character, not the first code unit.
TEST(ReceiptCard, InitialIsTheFirstGraphemeOfTheTrimmedName)
{
    // Each pair is a name and its expected initial. Taking one QChar would lose the accent in the
    // third name and split the surrogate pair of the emoji. A name of spaces only is empty once
    // trimmed, so it gives an empty initial, just as a null name does.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Al Nour Gym"), QStringLiteral("A")},
        {QStringLiteral("   nour"), QStringLiteral("n")},
        {QStringLiteral("e\u0301lan"), QStringLiteral("e\u0301")},                     // e + combining acute
        {QStringLiteral("\u0646\u064f\u0648\u0631"), QStringLiteral("\u0646\u064f")},  // nun with damma
        {QStringLiteral("\U0001F3CB\uFE0F gym"), QStringLiteral("\U0001F3CB\uFE0F")},  // emoji with selector
        {QStringLiteral("   "), QString()},
        {QString(), QString()},
    };
    for (const auto& [name, initial] : cases) {
        EXPECT_EQ(receiptInitial(name), initial) << name.toStdString();
    }
    // An id of 13 characters is cut to its first eight, and one shorter than that comes back
    // whole.
    EXPECT_EQ(shortPaymentId(QStringLiteral("3f2a9c1d-0000")), QStringLiteral("3f2a9c1d"));
    EXPECT_EQ(shortPaymentId(QStringLiteral("42")), QStringLiteral("42"));
}

// Payment ids arrive from the server: only a plain id names a file, and only directly
// inside the temporary folder.
TEST(ReceiptImagePath, OnlyPlainIdsNameAFileInTheFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The expected path is built on the cleaned folder while the raw dir.path() is passed in, so
    // the result must come back in clean form.
    const QString root = QDir::cleanPath(dir.path());
    // 64 characters is the longest id accepted; the case after it adds one more and must be
    // refused.
    const QString longest(64, QLatin1Char('a'));
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("42"), true},
        {QStringLiteral("3f2a9c1d-0b7e-4c1a-9d2e-5f6a7b8c9d0e"), true},
        {longest, true},
        {longest + QLatin1Char('a'), false},
        {QString(), false},
        {QStringLiteral("../x"), false},
        {QStringLiteral("/../../x"), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral("42\n"), false},
        {QStringLiteral("a b"), false},
        {QStringLiteral("a.png"), false},
        {QStringLiteral("\u0664\u0662"), false},  // Arabic-Indic digits
    };
    for (const auto& [id, accepted] : cases) {
        SCOPED_TRACE(id.toStdString());
        const std::optional<QString> path = receiptImagePath(dir.path(), id);
        // Stops the test on a mismatch, so the path below is never read from an empty optional.
        ASSERT_EQ(path.has_value(), accepted);
        if (accepted) {
            EXPECT_EQ(*path, root + QStringLiteral("/receipt-") + id + QStringLiteral(".png"));
        }
    }
    // An empty folder gives no path, even for the id "42" that was accepted above.
    EXPECT_EQ(receiptImagePath(QString(), QStringLiteral("42")), std::nullopt);
}

// Who may reverse what.
TEST(ReceiptCard, OnlyTheOwnerReversesAPaymentNotYetReversed)
{
    // Positive and otherwise plain, so the link to "p2" is the only thing that can make the
    // owner's request fail.
    db::PaymentRow reversedOne = paymentOf("p1", 100);
    reversedOne.reversedByPaymentId = QStringLiteral("p2");
    // Three conditions must hold together: the user is the owner, the amount is above zero, and no
    // reversal is linked yet. Each refused row breaks just one of them; zero counts as not
    // reversible, like a negative amount.
    const struct {
        const char* name;
        db::PaymentRow payment;
        bool owner, expected;
    } cases[] = {
        {"owner, plain payment", paymentOf("p1", 100), true, true},
        {"staff, plain payment", paymentOf("p1", 100), false, false},
        {"owner, reversal", paymentOf("p1", -100), true, false},
        {"owner, zero", paymentOf("p1", 0), true, false},
        {"owner, already reversed", reversedOne, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(canReversePayment(c.payment, c.owner), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace korvane::subscriptionsviews
