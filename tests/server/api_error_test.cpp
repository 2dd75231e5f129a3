// Error mapping and the shared user texts.
#include "app/server/api_error.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>

using namespace korvane::server;

namespace {

// A failure in which the server did answer, with a status and a body. The content type is JSON
// unless a case says otherwise.
TransportFailure badResponse(int status, const char* body, const char* type = "application/json")
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray(type)));
    return TransportFailure(FailureKind::badResponse, r);
}

}  // namespace

// One row of the mapping table. An empty optional stands for an answer without that part, and
// `name` becomes part of the test's name.
struct CodeCase {
    const char* name;
    std::optional<QString> codeText;
    std::optional<int> status;
    ApiErrorCode expected;
};

// Adds nothing of its own; it only gives the TEST_P below its parameter type.
class ApiErrorCodeOf : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ApiErrorCodeOf, MapsCodeTextThenStatus)
{
    // A known code text wins over the status: "forbidden" with 409 gives forbidden, not conflict.
    // Without a code text the status decides, and with neither the result is server.
    EXPECT_EQ(apiErrorCodeOf(GetParam().codeText, GetParam().status), GetParam().expected);
}

// The lambda at the end names the tests after their rows, as in
// Errors/ApiErrorCodeOf.MapsCodeTextThenStatus/Status404. GoogleTest needs these names to be
// unique and free of spaces and punctuation. The two rows with an unrecognised text, "Forbidden"
// with a capital and "teapot", both expect server.
INSTANTIATE_TEST_SUITE_P(
    Errors, ApiErrorCodeOf,
    ::testing::Values(CodeCase{"CodeBeatsStatus", "forbidden", 409, ApiErrorCode::forbidden},
                      CodeCase{"ValidationText", "validation_failed", 400, ApiErrorCode::validationFailed},
                      CodeCase{"NotFoundText", "not_found", 500, ApiErrorCode::notFound},
                      CodeCase{"RateLimitedText", "rate_limited", std::nullopt, ApiErrorCode::rateLimited},
                      CodeCase{"CaseMatters", "Forbidden", 500, ApiErrorCode::server},
                      CodeCase{"UnknownCode400", "teapot", 400, ApiErrorCode::server},
                      CodeCase{"Status401", std::nullopt, 401, ApiErrorCode::unauthenticated},
                      CodeCase{"Status403", std::nullopt, 403, ApiErrorCode::forbidden},
                      CodeCase{"Status404", std::nullopt, 404, ApiErrorCode::notFound},
                      CodeCase{"Status409", std::nullopt, 409, ApiErrorCode::conflict},
                      CodeCase{"Status422", std::nullopt, 422, ApiErrorCode::validationFailed},
                      CodeCase{"Status429", std::nullopt, 429, ApiErrorCode::rateLimited},
                      CodeCase{"Status500", std::nullopt, 500, ApiErrorCode::server},
                      CodeCase{"NoStatus", std::nullopt, std::nullopt, ApiErrorCode::server}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ApiErrorOf, ReadsTheErrorBody)
{
    // The full shape of an error answer: code, message and details sit under "error", and details
    // maps a field's name to a list of messages.
    const ApiException e = apiErrorOf(badResponse(
        422,
        R"({"error":{"code":"validation_failed","message":"Check","details":{"new_password":["Too short","Weak"]}}})"));
    EXPECT_EQ(e.code(), ApiErrorCode::validationFailed);
    EXPECT_EQ(e.status(), 422);
    EXPECT_EQ(e.message(), QStringLiteral("Check"));
    // Of several messages for one field the first is given; a field the server did not mention
    // gives nullopt, not an empty text.
    EXPECT_EQ(fieldErrorOf(e, "new_password"), QStringLiteral("Too short"));
    EXPECT_EQ(fieldErrorOf(e, "current_password"), std::nullopt);
}

TEST(ApiErrorOf, BodiesWithoutAnErrorObject)
{
    // The body is not JSON, so the code can come only from the status 404. The message stays
    // absent and the page's markup does not turn up in it.
    const ApiException html = apiErrorOf(badResponse(404, "<html>gone</html>", "text/html"));
    EXPECT_EQ(html.code(), ApiErrorCode::notFound);
    EXPECT_FALSE(html.message().has_value());
    EXPECT_TRUE(html.details().isEmpty());
    // An empty body announced as JSON must not throw either; the same holds below for valid JSON
    // that has no "error" object.
    EXPECT_EQ(apiErrorOf(badResponse(500, "")).code(), ApiErrorCode::server);
    EXPECT_EQ(apiErrorOf(badResponse(401, R"({"message":"x"})")).code(), ApiErrorCode::unauthenticated);
    // A code or message that is not a text counts as absent.
    const ApiException odd = apiErrorOf(badResponse(409, R"({"error":{"code":5,"message":["x"],"details":"d"}})"));
    // The number 5 is no code text, so the status 409 decides. The message given as a list and the
    // details given as a text are dropped one by one, without rejecting the whole answer.
    EXPECT_EQ(odd.code(), ApiErrorCode::conflict);
    EXPECT_FALSE(odd.message().has_value());
    EXPECT_TRUE(odd.details().isEmpty());
}

TEST(ApiErrorOf, TransportFailuresAreNetworkWithoutStatus)
{
    // Failures built without a response. They all become network, cancelling included, and have no
    // status to report.
    for (FailureKind kind : {FailureKind::connectTimeout, FailureKind::sendTimeout, FailureKind::receiveTimeout,
                             FailureKind::connectionError, FailureKind::unknown, FailureKind::cancel}) {
        const ApiException e = apiErrorOf(TransportFailure(kind));
        EXPECT_EQ(e.code(), ApiErrorCode::network);
        EXPECT_FALSE(e.status().has_value());
        // Absent parts are printed as null.
        EXPECT_EQ(e.toString(), QStringLiteral("ApiException(network, null, null)"));
    }
    // An ApiException travelling as the cause of a transport failure comes out with its own code
    // and message. Without that, FailureKind::unknown would turn this conflict into network, as in
    // the loop above.
    const ApiException inner(ApiErrorCode::conflict, QStringLiteral("inner"));
    const ApiException carried =
        apiErrorOf(TransportFailure(FailureKind::unknown, std::nullopt, std::make_exception_ptr(inner)));
    EXPECT_EQ(carried.code(), ApiErrorCode::conflict);
    EXPECT_EQ(carried.message(), QStringLiteral("inner"));
}

TEST(ErrorTexts, ByCodeAndLanguage)
{
    // The text for network depends on code and language alone; this exception carries no message.
    const ApiException network(ApiErrorCode::network);
    EXPECT_EQ(errorMessageFor(network, "en"),
              QStringLiteral("This action needs an internet connection. Check the connection and try again."));
    EXPECT_EQ(errorMessageFor(network, "ar"),
              QStringLiteral("هذا الإجراء يحتاج اتصالاً بالإنترنت. تحقق من الاتصال ثم حاول مرة أخرى."));
    // For forbidden the server's own message is replaced by the fixed text.
    EXPECT_EQ(errorMessageFor(ApiException(ApiErrorCode::forbidden, QStringLiteral("server words")), "en"),
              QStringLiteral("Only the gym owner can do this."));
    EXPECT_EQ(errorMessageFor(ApiException(ApiErrorCode::rateLimited), "ar"),
              QStringLiteral("محاولات كثيرة. انتظر دقيقة ثم حاول مرة أخرى."));
    // For conflict the server's message is shown unchanged, here a French one although English was
    // asked for, since it says what the conflict is.
    EXPECT_EQ(errorMessageFor(ApiException(ApiErrorCode::conflict, QStringLiteral("Déjà pris")), "en"),
              QStringLiteral("Déjà pris"));
    // Without a message of its own, server gets the general text; notFound below gets the same one
    // in Arabic.
    EXPECT_EQ(errorMessageFor(ApiException(ApiErrorCode::server), "en"),
              QStringLiteral("Something went wrong. Please try again, and contact support if it keeps happening."));
    EXPECT_EQ(errorMessageFor(ApiException(ApiErrorCode::notFound), "ar"),
              QStringLiteral("حدث خطأ غير متوقع. حاول مرة أخرى، وإن تكرّر تواصل مع الدعم."));
}

TEST(ErrorTexts, FieldErrors)
{
    // The forms a field's entry can take: a plain text is used as it is, while an empty list and a
    // number count as no message. The list with messages is covered by ReadsTheErrorBody.
    const ApiException e(ApiErrorCode::validationFailed, std::nullopt,
                         QJsonObject{{"phone", "Taken"}, {"name", QJsonArray()}, {"city", 3}});
    EXPECT_EQ(fieldErrorOf(e, "phone"), QStringLiteral("Taken"));
    EXPECT_EQ(fieldErrorOf(e, "name"), std::nullopt);
    EXPECT_EQ(fieldErrorOf(e, "city"), std::nullopt);
    EXPECT_EQ(fieldErrorOf(e, "missing"), std::nullopt);
}

TEST(ErrorTexts, LocalWriteRefusals)
{
    // The exception comes as an exception_ptr, so unrelated types can go through one function.
    // NotAllowed has a text of its own, and its argument, "freeze" here, does not appear in what
    // the user reads.
    EXPECT_EQ(localWriteErrorMessage("en", std::make_exception_ptr(NotAllowed("freeze"))),
              QStringLiteral("This action isn't available for your account or the gym's plan."));
    EXPECT_EQ(localWriteErrorMessage("ar", std::make_exception_ptr(NotAllowed("reverse"))),
              QStringLiteral("هذا الإجراء غير متاح لحسابك أو لباقة النادي."));
    // InvalidState shares its text with any other failure tried here, such as the runtime_error
    // below; neither "price" nor "disk" is shown.
    EXPECT_EQ(localWriteErrorMessage("en", std::make_exception_ptr(InvalidState("price"))),
              QStringLiteral("Couldn't save on this phone. Try again."));
    EXPECT_EQ(localWriteErrorMessage("ar", std::make_exception_ptr(std::runtime_error("disk"))),
              QStringLiteral("تعذّر الحفظ على هذا الهاتف. حاول مرة أخرى."));
    // The argument that the user texts leave out is kept in toString().
    EXPECT_EQ(NotAllowed("freeze").toString(), QStringLiteral("NotAllowed(freeze)"));
    EXPECT_EQ(InvalidState("price").toString(), QStringLiteral("InvalidState(price)"));
}
