#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include <httplib.h>

namespace edgetriangle::tool::teach {

// What one connection may take of the server.
struct ConnectionLimits {
    std::size_t open = 512;                     // connections at once; more are closed unanswered
    std::chrono::milliseconds head{10000};      // to send a request's line and headers
    std::chrono::milliseconds body{60000};      // to send its body (4 MB at most)
    std::chrono::milliseconds idle{5000};       // between two requests of one connection
    std::chrono::milliseconds read{5000};       // for any one read or write to make progress
    std::size_t requests = 1000;                // on one connection
};

// An HTTP server that gives every connection a thread of its own, so that
// clients which send slowly hold only their own, and that closes a
// connection whose request does not arrive whole within the limits.
class GuardedServer : public httplib::Server {
public:
    explicit GuardedServer(ConnectionLimits limits = {});

    // Whether the client of the request this thread handles has closed its
    // connection: nobody waits for the answer.
    static bool ClientGone();

private:
    bool process_and_close_socket(socket_t sock) override;

    class ThreadPerConnection : public httplib::TaskQueue {
    public:
        void enqueue(std::function<void()> fn) override;
        void shutdown() override;

    private:
        std::mutex m_Lock;
        std::condition_variable m_Finished;
        std::size_t m_Running = 0;
    };

    const ConnectionLimits m_Limits;
    std::mutex m_Lock;
    std::size_t m_Open = 0;
};

}  // namespace edgetriangle::tool::teach
