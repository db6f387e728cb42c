#include "host/tunectl/serve_guard.h"

#include "host/tunectl/serve_token.h"
#include "httplib.h"

namespace {

constexpr char kContentSecurityPolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

// The token of the session cookie, or "".
std::string CookieToken(const httplib::Request& req) {
    const std::string cookies = req.get_header_value("Cookie");
    const std::string name = std::string(kSessionCookie) + "=";
    size_t at = 0;
    while (at < cookies.size()) {
        while (at < cookies.size() && (cookies[at] == ' ' || cookies[at] == ';')) ++at;
        const size_t end = cookies.find(';', at);
        const std::string pair = cookies.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (pair.rfind(name, 0) == 0) return pair.substr(name.size());
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return "";
}

std::string BearerToken(const httplib::Request& req) {
    const std::string auth = req.get_header_value("Authorization");
    const std::string scheme = "Bearer ";
    return auth.rfind(scheme, 0) == 0 ? auth.substr(scheme.size()) : "";
}

bool Writes(const httplib::Request& req) { return req.method != "GET" && req.method != "HEAD"; }

}  // namespace

void SecurityHeaders(httplib::Response& res) {
    res.set_header("Content-Security-Policy", kContentSecurityPolicy);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", "no-store");
}

void ErrorAnswer(httplib::Response& res, int status, const std::string& reason, bool close) {
    res.status = status;
    nlohmann::ordered_json j;
    j["error"] = reason;
    j["status"] = status;
    res.set_content(j.dump(), "application/json");
    if (close) res.set_header("Connection", "close");
}

bool RefuseRequest(const ServeContext& ctx, const httplib::Request& req, httplib::Response& res) {
    SecurityHeaders(res);
    // A body that is refused is never read, so the connection cannot carry another request.
    const bool unreadBody = req.has_header("Content-Length") || req.has_header("Transfer-Encoding");
    if (req.get_header_value("Host") != ctx.authority) {
        ErrorAnswer(res, 421, "the Host header does not name this server (" + ctx.authority + ")", unreadBody);
        return true;
    }
    // The first load exchanges the token of the printed address for the session cookie.
    if (req.method == "GET" && req.path == "/" && req.has_param("token")) {
        if (!SameToken(req.get_param_value("token"), ctx.token)) {
            ErrorAnswer(res, 401, "wrong token");
            return true;
        }
        res.status = 303;
        res.set_header("Location", "/");
        res.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + ctx.token + "; HttpOnly; SameSite=Strict; Path=/");
        return true;
    }
    const std::string cookie = CookieToken(req), bearer = BearerToken(req);
    if (!SameToken(cookie, ctx.token) && !SameToken(bearer, ctx.token)) {
        ErrorAnswer(res, 401, cookie.empty() && bearer.empty() ? "no token" : "wrong token", unreadBody);
        return true;
    }
    if (Writes(req) && req.get_header_value("Origin") != ctx.origin) {
        ErrorAnswer(res, 403,
                    req.has_header("Origin") ? "a write from another origin" : "a write needs the Origin header",
                    unreadBody);
        return true;
    }
    // While an update runs every write waits for none: refused before its body is read.
    if (Writes(req) && ctx.updating) {
        ErrorAnswer(res, 409, "a firmware update is running; try again when it has finished", unreadBody);
        return true;
    }
    const size_t limit = req.path == "/api/firmware/check" ? kMaxCapsuleBody : kMaxRequestBody;
    if (req.has_header("Content-Length")) {
        const std::string length = req.get_header_value("Content-Length");
        if (length.empty() || length.size() > 12 || length.find_first_not_of("0123456789") != std::string::npos) {
            ErrorAnswer(res, 400, "Content-Length is not a number", true);
            return true;
        }
        if (std::stoull(length) > limit) {
            ErrorAnswer(res, 413, "the body is larger than " + std::to_string(limit) + " bytes", true);
            return true;
        }
    }
    return false;
}
