// Who may use the web console: every request names the server's own address
// in Host (no DNS rebinding), carries the session token (the cookie the first
// load sets, or Authorization: Bearer), and a write carries the server's own
// Origin; bodies are bounded before they are read.
#pragma once
#include <optional>
#include <string>

#include "host/tunectl/serve_context.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

inline constexpr char kSessionCookie[] = "tunectl_session";

// An error answer: {"error": reason, "status": status}, closing the connection where the body was not read.
void ErrorAnswer(httplib::Response& res, int status, const std::string& reason, bool close = false);
// The headers every answer carries (no CORS header ever).
void SecurityHeaders(httplib::Response& res);
// Nothing when the request may go on; otherwise it is answered and true is returned.
bool RefuseRequest(const ServeContext& ctx, const httplib::Request& req, httplib::Response& res);
