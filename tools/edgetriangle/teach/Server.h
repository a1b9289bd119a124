#pragma once

#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace edgetriangle::tool::teach {

class Session;

// The largest request body taken; larger ones get 413.
inline constexpr std::size_t kMaxBody = 4 * 1024 * 1024;

// The Host header values a request may carry: the loopback names, and the
// listening address, with the port.
std::vector<std::string> AllowedHosts(const std::string& host, int port);

// Routes every request through the Host and token checks to the session.
void Serve(httplib::Server& server, Session& session, const std::string& token,
           const std::vector<std::string>& allowedHosts);

}  // namespace edgetriangle::tool::teach
