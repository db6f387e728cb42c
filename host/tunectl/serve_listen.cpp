/*
 * Reads the listen option into a host and port, checking both as text so that only a plain dotted
 * IPv4 address passes, and refuses an address outside 127.x.x.x unless remote use is allowed.
 */
#include "host/tunectl/serve_listen.h"

#include <cstdlib>

namespace {

// Four decimal parts of 0..255, nothing else.
bool IsIpv4(const std::string& host) {
    int parts = 0;
    size_t at = 0;
    // The <= lets a trailing dot produce one more, empty part, so "127.0.0." is refused.
    while (at <= host.size()) {
        const size_t dot = host.find('.', at);
        const std::string part = host.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::atoi(part.c_str()) > 255)
            return false;
        ++parts;
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    return parts == 4;
}

}  // namespace

// The full address check keeps out a name such as "127.example".
bool IsLoopbackHost(const std::string& host) { return IsIpv4(host) && host.rfind("127.", 0) == 0; }

bool ParseListenAddress(const std::string& text, bool allowRemote, ListenAddress& out, std::string& error) {
    // An empty text keeps what is already in out.
    if (text.empty()) return true;
    const size_t colon = text.rfind(':');
    const std::string host = colon == std::string::npos ? "" : text.substr(0, colon);
    const std::string port = colon == std::string::npos ? "" : text.substr(colon + 1);
    // The length limit comes before atoi, which keeps its number within int.
    if (!IsIpv4(host) || port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::atoi(port.c_str()) > 65535) {
        error = "--listen \"" + text + "\" is not an IPv4 address and port (such as 127.0.0.1:8080; port 0 picks one)";
        return false;
    }
    if (!IsLoopbackHost(host) && !allowRemote) {
        error = "--listen " + text + " is not a loopback address; the console is reachable from other machines "
                "only with --allow-remote";
        return false;
    }
    out.host = host;
    out.port = static_cast<uint16_t>(std::atoi(port.c_str()));
    return true;
}
