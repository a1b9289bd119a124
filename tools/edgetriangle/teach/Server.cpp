#include "Server.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string_view>

#include <httplib.h>
#include <malloc.h>
#include <nlohmann/json.hpp>

#include "../FieldTable.h"
#include "Assets.h"
#include "GuardedServer.h"
#include "Session.h"
#include "Token.h"

namespace edgetriangle::tool::teach {
namespace {

constexpr const char* kCookie = "edgetriangle_token";
constexpr std::size_t kTrimAbove = 1 << 20;

std::string Lower(std::string text)
{
    // The unsigned char parameter is needed: std::tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A revision of 0 means the reply belongs to no recipe revision, and the header is left out.
void Send(httplib::Response& res, const Reply& reply)
{
    res.status = reply.status;
    res.set_content(reply.body, reply.type.c_str());
    // Which recipe an answer belongs to, for a page that shares the server with another.
    if (reply.revision) res.set_header("X-Recipe-Revision", std::to_string(reply.revision));
}

bool Authorised(const httplib::Request& req, const std::string& token)
{
    // The scheme's name is case-insensitive.
    const std::string authorization = req.get_header_value("Authorization");
    if (Lower(authorization.substr(0, 7)) == "bearer " && SameToken(authorization.substr(7), token)) return true;
    return SameToken(CookieValue(req.get_header_value("Cookie"), kCookie), token);
}

// Texts for statuses that arrive without a body. The 4 MB is written out by hand, so it has to
// change together with kMaxBody.
const char* ReasonFor(int status)
{
    switch (status) {
    case 400: return "bad request";
    case 404: return "no such page or call";
    case 405: return "method not allowed";
    case 413: return "the request body is larger than 4 MB";
    case 414: return "the request line is too long";
    default: return status >= 500 ? "internal error" : "refused";
    }
}

// A state change carries its content in a body of the named kind; a JSON
// body is an object.
bool BodyOf(const httplib::Request& req, httplib::Response& res, const char* kind)
{
    const std::string type = Lower(req.get_header_value("Content-Type"));
    if (req.body.empty() || type.rfind(kind, 0) != 0) {
        Send(res, Refusal(415, std::string("this call needs a ") + kind + " body"));
        return false;
    }
    if (std::string_view(kind) == "application/json") {
        const auto body = nlohmann::json::parse(req.body, nullptr, false);
        if (body.is_discarded() || !body.is_object()) {
            Send(res, Refusal(400, "the body is not a JSON object"));
            return false;
        }
    }
    return true;
}

bool ChangesState(const httplib::Request& req) { return req.method != "GET" && req.method != "HEAD"; }

// A browser names the page a request comes from; a page of another site
// may not change anything here, whatever it holds.
bool ForeignOrigin(const httplib::Request& req, const std::vector<std::string>& allowedHosts)
{
    if (!req.has_header("Origin")) return false;
    const std::string origin = Lower(req.get_header_value("Origin"));
    return std::none_of(allowedHosts.begin(), allowedHosts.end(),
                        [&](const std::string& host) { return origin == "http://" + host; });
}

// Runs a handler, unless its client has gone, and tells the page how long
// the server took.
template <class Handler>
httplib::Server::Handler Timed(Handler handler)
{
    return [handler](const httplib::Request& req, httplib::Response& res) {
        const auto start = std::chrono::steady_clock::now();
        if (GuardedServer::ClientGone()) {
            Send(res, Refusal(499, "the client closed the connection"));
            return;
        }
        handler(req, res);
        // A large answer leaves freed memory behind in this thread's arena.
        if (res.body.size() > kTrimAbove) malloc_trim(0);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        char value[48];
        std::snprintf(value, sizeof value, "app;dur=%.3f", took.count());
        res.set_header("Server-Timing", value);
    };
}

}  // namespace

// Lists the exact Host values to accept, port included. With host "Bench7" and port 8080 the
// loopback names are joined by "bench7:8080". The wildcard addresses add nothing, as they are not
// names a browser would ask for, and an IPv6 address gets the brackets that a Host header puts
// around it.
std::vector<std::string> AllowedHosts(const std::string& host, int port)
{
    const std::string p = ":" + std::to_string(port);
    std::vector<std::string> hosts = {"127.0.0.1" + p, "localhost" + p, "[::1]" + p};
    if (!host.empty() && host != "127.0.0.1" && host != "0.0.0.0" && host != "::")
        hosts.push_back(Lower(host.find(':') != std::string::npos ? "[" + host + "]" : host) + p);
    return hosts;
}

void Serve(httplib::Server& server, Session& session, const std::string& token,
           const std::vector<std::string>& allowedHosts)
{
    server.set_payload_max_length(kMaxBody);
    // A page makes a few calls per edit: keep its connections open.
    server.set_keep_alive_max_count(1000);
    server.set_default_headers({{"Cache-Control", "no-store"},
                                {"X-Content-Type-Options", "nosniff"},
                                {"X-Frame-Options", "DENY"},
                                {"Referrer-Policy", "no-referrer"},
                                {"Content-Security-Policy",
                                 "default-src 'self'; img-src 'self' blob:; style-src 'self'; "
                                 "connect-src 'self'; frame-ancestors 'none'"}});

    server.set_pre_routing_handler([token, allowedHosts](const httplib::Request& req, httplib::Response& res) {
        const std::string host = Lower(req.get_header_value("Host"));
        if (std::find(allowedHosts.begin(), allowedHosts.end(), host) == allowedHosts.end()) {
            Send(res, Refusal(403, "the Host header names another server"));
            return httplib::Server::HandlerResponse::Handled;
        }
        if (ChangesState(req) && ForeignOrigin(req, allowedHosts)) {
            Send(res, Refusal(403, "the Origin header names another site"));
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.method == "GET" && req.path == "/" && req.has_param("token")) {
            if (!SameToken(req.get_param_value("token"), token)) {
                Send(res, Refusal(401, "a valid token is required"));
                return httplib::Server::HandlerResponse::Handled;
            }
            // Kept in a cookie the page's scripts cannot read, and off the address bar.
            res.set_header("Set-Cookie", std::string(kCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
            res.set_redirect("/", 303);
            return httplib::Server::HandlerResponse::Handled;
        }
        if (!Authorised(req, token)) {
            Send(res, Refusal(401, "a valid token is required"));
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) Send(res, Refusal(res.status, ReasonFor(res.status)));
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
        std::string what = "internal error";
        try {
            if (error) std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
            what = "out of memory";
        } catch (const std::exception& e) {
            what = std::string("internal error: ") + e.what();
        } catch (...) {
        }
        Send(res, Refusal(500, what));
    });

    auto page = [](const std::string& path, httplib::Response& res) {
        std::string_view bytes, type;
        if (!FindAsset(path, bytes, type)) {
            Send(res, Refusal(404, "no such page"));
            return;
        }
        res.set_content(std::string(bytes), std::string(type).c_str());
    };
    server.Get("/", [page](const httplib::Request&, httplib::Response& res) { page("/index.html", res); });
    server.Get(R"(/web/([a-z0-9_-]+\.(?:js|css|html|svg)))",
               [page](const httplib::Request& req, httplib::Response& res) { page("/" + req.matches[1].str(), res); });

    // The recipe keys the page edits: what they mean and which values they take.
    const std::string fields = FieldsJson().dump();
    server.Get("/api/fields", Timed([fields](const httplib::Request&, httplib::Response& res) {
                   Send(res, Reply{200, fields, "application/json"});
               }));
    server.Get("/api/recipe", Timed([&session](const httplib::Request&, httplib::Response& res) {
                   Send(res, session.Recipe());
               }));
    server.Put("/api/recipe", Timed([&session](const httplib::Request& req, httplib::Response& res) {
                   if (BodyOf(req, res, "text/plain")) Send(res, session.ReplaceRecipe(req.body));
               }));
    server.Get("/api/images", Timed([&session](const httplib::Request&, httplib::Response& res) {
                   Send(res, session.Images());
               }));
    server.Get("/api/image", Timed([&session](const httplib::Request& req, httplib::Response& res) {
                   Send(res, session.Image(req.get_param_value("image")));
               }));
    server.Post("/api/inspect", Timed([&session](const httplib::Request& req, httplib::Response& res) {
                    Send(res, session.Inspect(req.get_param_value("image")));
                }));
    server.Post("/api/profile", Timed([&session](const httplib::Request& req, httplib::Response& res) {
                    Send(res, session.Profile(req.get_param_value("image"), req.get_param_value("marker")));
                }));
    server.Post("/api/save", Timed([&session](const httplib::Request& req, httplib::Response& res) {
                    if (BodyOf(req, res, "application/json")) Send(res, session.Save());
                }));
    server.Post("/api/model/select", Timed([&session](const httplib::Request& req, httplib::Response& res) {
                    if (BodyOf(req, res, "application/json")) Send(res, session.SelectModel(req.body));
                }));
    server.Post("/api/model", Timed([&session](const httplib::Request& req, httplib::Response& res) {
                    if (BodyOf(req, res, "application/json")) Send(res, session.TeachModel(req.body));
                }));
}

}  // namespace edgetriangle::tool::teach
