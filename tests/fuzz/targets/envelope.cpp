// The answer envelope's helpers and the error body of a refused request.
#include "fuzz/targets/fuzz_support.h"

#include "app/server/api_client.h"
#include "app/server/api_error.h"

#include <array>
#include <exception>

using namespace korvane;
using namespace korvane::server;

namespace {

// An error body is never refused: whatever the server sends becomes an ApiException with
// the status's code, and its texts are built without throwing.
void readErrorBody(uint8_t selector, const QByteArray& body)
{
    // Includes 0 and the non-error codes 200 and 302, since a body must be readable under any
    // status.
    static constexpr std::array<int, 12> statuses{0, 200, 302, 400, 401, 403, 404, 409, 422, 429, 500, 503};
    HttpResponse response;
    // The low two bits already chose this path, so they are shifted out. Selector 151, for
    // example, gives 37 after the shift, 37 % 12 is 1, so the status is 200, and its top bit
    // selects the problem+json type.
    response.status = statuses[(selector >> 2) % statuses.size()];
    response.headers = {{"Content-Type", (selector & 0x80) ? "application/problem+json" : "application/json"}};
    response.body = body;
    try {
        const ApiException e = apiErrorOf(TransportFailure(FailureKind::badResponse, response));
        fuzz::require(e.status() == response.status, QStringLiteral("the error lost its status"));
        (void)e.toString();
        (void)errorMessageFor(e, QStringLiteral("en"));
        (void)errorMessageFor(e, QStringLiteral("ar"));
        // The keys come from the input itself, while the fixed key after the loop may well be
        // absent.
        for (const QString& key : e.details().keys()) (void)fieldErrorOf(e, key);
        (void)fieldErrorOf(e, QStringLiteral("phone"));
        (void)localWriteErrorMessage(QStringLiteral("en"), std::make_exception_ptr(e));
    } catch (...) {
        fuzz::broken(QStringLiteral("reading an error body threw"));
    }
}

}  // namespace

KORVANE_FUZZ_TARGET(envelope)
{
    const auto input = fuzz::splitInput(data, size);
    if (!input) return 0;
    // Error bodies are passed on raw, because a server may send something that is not JSON. The
    // other three choices need a JSON object.
    if (input->selector % 4 == 3) {
        readErrorBody(input->selector, input->rest);
        return 0;
    }
    const auto object = fuzz::objectOf(input->rest);
    if (!object) return 0;
    // The value 3 has already returned, so three cases are enough. Selector 6, for example, gives
    // 2 and runs responseMeta.
    switch (input->selector % 4) {
    case 0:
        fuzz::readsOrFormatError("unwrapData", [&] { (void)unwrapData(*object); });
        break;
    case 1:
        fuzz::readsOrFormatError("unwrapDataList", [&] { (void)unwrapDataList(*object); });
        break;
    case 2:
        fuzz::readsOrFormatError("responseMeta", [&] { (void)responseMeta(*object); });
        break;
    }
    return 0;
}
