// Texts and rules of the session screens.
#include "app/server/views/session_texts.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::sessionviews;

// Compares the session screens' wording with exact strings, so a changed letter or digit fails
// here. The functions under test take the language, and for counts a context with the digit
// setting, as arguments, so no session or server is set up. The last test covers which links may
// be opened and how a chat link is built.
TEST(SessionTexts, SignOutCountsInArabicWithEasternDigits)
{
    const frame::GymContext ar(QStringLiteral("ar"), frame::DigitSetting::eastern, QStringLiteral("UTC"));
    const struct {
        qint64 n;
        const char* text;
    } cases[] = {
        {0, "بيانات النادي محفوظة على الخادم، وستعود عند تسجيل الدخول مرة أخرى."},
        {1, "توجد عملية واحدة لم تُرفع إلى الخادم بعد وستُحذف من هذا الهاتف نهائياً."},
        {2, "توجد عمليتان لم تُرفعا إلى الخادم بعد وستُحذفان من هذا الهاتف نهائياً."},
        {11, "توجد ١١ عملية لم تُرفع إلى الخادم بعد وستُحذف من هذا الهاتف نهائياً."},
        {3, "توجد ٣ عمليات لم تُرفع إلى الخادم بعد وستُحذف من هذا الهاتف نهائياً."},
    };
    // One and two are written as words with their own verb forms, 3 takes the plural noun and 11
    // the singular, so each row stands for a separate grammar case. Zero switches to a message
    // without a deletion warning.
    for (const auto& c : cases) EXPECT_EQ(signOutMessage(c.n, ar), QString::fromUtf8(c.text)) << c.n;
    EXPECT_EQ(signOutConfirmLabel(0, "ar"), QStringLiteral("تسجيل الخروج"));
    EXPECT_EQ(signOutConfirmLabel(11, "ar"), QStringLiteral("خروج وحذف العمليات"));

    const frame::GymContext en(QStringLiteral("en"), frame::DigitSetting::western, QStringLiteral("UTC"));
    EXPECT_EQ(
        signOutMessage(1, en),
        QStringLiteral("1 operation has not reached the server yet and will be deleted from this phone permanently."));
}

TEST(SessionTexts, LoginErrorsAndRecoveryMessage)
{
    EXPECT_EQ(
        loginErrorText(server::ApiException(server::ApiErrorCode::unauthenticated), "en"),
        QStringLiteral("Wrong phone number or password. Check both; if you forgot the password, ask the gym owner."));
    EXPECT_EQ(loginErrorText(server::ApiException(server::ApiErrorCode::network), "en"),
              QStringLiteral("Couldn't reach the server. Check the internet connection, then tap Sign in again."));
    // Text sent by the server is shown as it came, even in Arabic, in place of the app's own
    // wording.
    EXPECT_EQ(loginErrorText(server::ApiException(server::ApiErrorCode::server, QStringLiteral("Down")), "ar"),
              QStringLiteral("Down"));
    // The local number loses its spaces and leading 0 and gains the country's prefix: 0944 000 001
    // becomes +963944000001. An input like 12 that gives no number drops the whole sign-in
    // sentence.
    EXPECT_EQ(forgotPasswordMessage("0944 000 001", "SY", "en"),
              QStringLiteral("Hello, I forgot the password of my korvane account. Sign-in number: +963944000001"));
    EXPECT_EQ(forgotPasswordMessage("12", "SY", "en"),
              QStringLiteral("Hello, I forgot the password of my korvane account."));
}

TEST(SessionTexts, OnlyWebCallAndMailLinksOpen)
{
    EXPECT_TRUE(isSafeExternalUrl(QUrl("https://wa.me/963944000100")));
    EXPECT_TRUE(isSafeExternalUrl(QUrl("tel:+963944000100")));
    EXPECT_FALSE(isSafeExternalUrl(QUrl("file:///etc/passwd")));
    EXPECT_FALSE(isSafeExternalUrl(QUrl("javascript:alert(1)")));
    // The path keeps only the digits of the number, and the space in the text becomes %20.
    EXPECT_EQ(supportWhatsAppUri("https://wa.me", "+963 944-000100", "Hi there").toString(QUrl::FullyEncoded),
              QStringLiteral("https://wa.me/963944000100?text=Hi%20there"));
}
