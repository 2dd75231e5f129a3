/*
 * Turns the outcome of a route into an HTTP answer, in Arabic unless the request asks for English.
 * Every answer built here goes through sendJson: sendData wraps a result as {"data": ...} with
 * status 200, and sendError wraps a code, a message and details as {"error": ...}. The texts are
 * pairs, and t picks one side of a pair from the request's Accept-Language header. parseBody
 * answers a failed read itself, so a handler that gets nothing back must return without writing to
 * the response again. Nothing here keeps state between requests.
 */
#pragma once
// What every route of the development server shares: texts in the request's language,
// the JSON envelope of answers and errors, and the checks of ids and bodies.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <string>

namespace korvane::devserver {

// Only the start of the header counts, not its weights: "en-US,ar;q=0.5" gives English,
// "ar,en;q=0.9" gives Arabic. A missing header reads as empty text and so gives Arabic too.
inline bool wantsEnglish(const httplib::Request& req)
{
    const std::string lang = req.get_header_value("Accept-Language");
    return lang.rfind("en", 0) == 0;
}

struct Text {
    const char* en;
    const char* ar;
};

// Texts that several areas answer with.
inline const Text kSignInRequired{"Sign in to continue.", "سجّل الدخول للمتابعة."};
inline const Text kWrongCredentials{"Wrong phone number or password.", "رقم الهاتف أو كلمة المرور غير صحيحة."};
inline const Text kAccountDisabled{"This account is disabled.", "هذا الحساب موقوف."};
inline const Text kTooManyAttempts{"Too many attempts. Wait a minute and try again.",
                                   "محاولات كثيرة. انتظر دقيقة ثم حاول مرة أخرى."};
inline const Text kBadRequest{"The request could not be read.", "تعذّرت قراءة الطلب."};
inline const Text kFieldRequired{"This field is required.", "هذا الحقل مطلوب."};
inline const Text kCurrentWrong{"The current password is wrong.", "كلمة المرور الحالية غير صحيحة."};
inline const Text kTooShort{"At least 8 characters.", "8 أحرف على الأقل."};
inline const Text kSamePassword{"The new password must differ from the current one.",
                                "يجب أن تختلف كلمة المرور الجديدة عن الحالية."};
inline const Text kNotFound{"Not found.", "غير موجود."};
inline const Text kServerError{"Something went wrong on the server.", "حدث خطأ في الخادم."};
inline const Text kDeviceRequired{"The device id is missing.", "معرّف الجهاز مفقود."};
inline const Text kPhotoRequired{"Attach the photo.", "أرفق الصورة."};
inline const Text kPhotoNotJpeg{"The photo must be a JPEG picture.", "يجب أن تكون الصورة بصيغة JPEG."};
inline const Text kPhotoTooLarge{"The photo is too large.", "الصورة كبيرة جداً."};
inline const Text kBadMemberId{"This member id is not valid.", "معرّف العضو غير صالح."};
inline const Text kMemberNotFound{"This member was not found.", "لم يُعثر على هذا العضو."};
inline const Text kOwnerOnly{"Only the gym owner can do this.", "هذا الإجراء لمالك النادي فقط."};
inline const Text kPlanNotFound{"This plan was not found.", "لم يُعثر على هذه الخطة."};
inline const Text kInvalidValue{"This value is not valid.", "هذه القيمة غير صالحة."};

inline std::string t(const httplib::Request& req, const Text& text)
{
    return wantsEnglish(req) ? text.en : text.ar;
}

inline void sendJson(httplib::Response& res, int status, const nlohmann::json& body)
{
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

// The details default to an empty object, not null, so clients can look fields up in it without a
// check. Routes put field names there, each with a list of messages.
inline void sendError(httplib::Response& res, int status, const std::string& code, const std::string& message,
                      const nlohmann::json& details = nlohmann::json::object())
{
    sendJson(res, status, {{"error", {{"code", code}, {"message", message}, {"details", details}}}});
}

inline void sendData(httplib::Response& res, const nlohmann::json& data)
{
    sendJson(res, 200, {{"data", data}});
}

// Ids that may appear in paths and names: letters, digits and "-", 1 to 64 characters.
inline bool isPlainId(const std::string& id)
{
    // The length is tested first, so the scan below covers 64 bytes at most. The ranges are
    // spelled out instead of using isalnum, whose answer depends on the locale.
    if (id.empty() || id.size() > 64) return false;
    return std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

inline std::optional<nlohmann::json> parseBody(const httplib::Request& req, httplib::Response& res)
{
    // With exceptions off, broken JSON comes back as a discarded value instead of a throw. Valid
    // JSON that is no object, such as [] or 5, is refused as well, so callers can look up keys at
    // once.
    nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        sendError(res, 422, "validation_failed", t(req, kBadRequest));
        return std::nullopt;
    }
    return body;
}

}  // namespace korvane::devserver
