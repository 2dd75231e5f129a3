// Legal texts and app versions: /me's "legal" from the configuration, short pages for
// legal addresses on this server, and a development switch that changes the version
// headers ("x-app-latest" / "x-app-min") while the server runs, so a demo can block
// the app on its update page and release it again.
#include "dev_http.h"
#include "dev_server.h"

namespace korvane::devserver {

using nlohmann::json;

namespace {

const Text kVersionsBoth{"Give both versions, or neither.", "أرسل النسختين معاً أو لا ترسل أياً منهما."};
const Text kLoopbackOnly{"Only this computer may change the versions.", "تغيير النسخ من هذا الحاسوب فقط."};

std::string legalPage(const char* title, const char* body)
{
    return std::string("<!doctype html><html><head><meta charset=\"utf-8\"><title>") + title
           + "</title></head><body><h1>" + title + "</h1><p>" + body + "</p></body></html>";
}

}  // namespace

json DevServer::legalOf() const
{
    if (m_config.legalVersion.empty()) return nullptr;
    const std::string host = m_host == "::1" ? "[::1]" : m_host;
    const std::string origin = "http://" + host + ":" + std::to_string(m_port);
    auto address = [&](const std::string& configured) -> json {
        if (configured.empty()) return nullptr;
        return configured.front() == '/' ? json(origin + configured) : json(configured);
    };
    return {{"privacy_url", address(m_config.legalPrivacyUrl)},
            {"terms_url", address(m_config.legalTermsUrl)},
            {"version", m_config.legalVersion}};
}

void DevServer::updateRoutes(const std::string&)
{
    auto& http = *m_http;

    http.Get("/legal/terms", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(legalPage("Terms of use (development)", "The full terms of the development server."),
                        "text/html; charset=utf-8");
    });
    http.Get("/legal/privacy", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(legalPage("Privacy policy (development)", "The full privacy policy of the development server."),
                        "text/html; charset=utf-8");
    });

    // {"latest": "1.2.0", "min": "1.0.0"}; two empty texts stop the headers. Outside
    // /api/v1: the app never calls it.
    http.Put("/dev/app-version", [this](const httplib::Request& req, httplib::Response& res) {
        if (!isLoopbackHost(req.remote_addr)) return sendError(res, 403, "forbidden", t(req, kLoopbackOnly));
        const auto body = parseBody(req, res);
        if (!body) return;
        const json latest = body->value("latest", json(""));
        const json min = body->value("min", json(""));
        if (!latest.is_string() || !min.is_string()
            || latest.get<std::string>().empty() != min.get<std::string>().empty())
            return sendError(res, 422, "validation_failed", t(req, kVersionsBoth), {{"min", {t(req, kVersionsBoth)}}});
        std::lock_guard lock(m_mutex);
        m_config.appLatest = latest.get<std::string>();
        m_config.appMin = min.get<std::string>();
        sendData(res, {{"latest", m_config.appLatest}, {"min", m_config.appMin}});
    });
}

}  // namespace korvane::devserver
