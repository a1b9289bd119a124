#include "GuardedServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <memory>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace edgetriangle::tool::teach {
namespace {

using Clock = std::chrono::steady_clock;

// Set on the accepting thread when no thread could be started for a
// connection: it is closed unanswered.
thread_local bool tl_NoThread = false;
// The connection this thread serves.
thread_local socket_t tl_Connection = INVALID_SOCKET;

// Waits for `events` on the socket until `until`, in short slices so that a
// stopped server is noticed at once.
bool WaitFor(socket_t sock, short events, Clock::time_point until, const std::atomic<socket_t>& listening)
{
    for (;;) {
        if (listening == INVALID_SOCKET) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{sock, events, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

std::string Address(const sockaddr_storage& address, socklen_t length, int& port)
{
    char host[NI_MAXHOST] = "", service[NI_MAXSERV] = "";
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, service, sizeof service,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "";
    port = std::atoi(service);
    return host;
}

// A connection's stream whose reads stop at a deadline: a request that has
// not arrived whole by then is not waited for.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(socket_t sock, const ConnectionLimits& limits, const std::atomic<socket_t>& listening)
        : m_Socket(sock), m_Limits(limits), m_Listening(listening)
    {
    }

    void SetDeadline(Clock::time_point deadline) { m_Deadline = deadline; }
    bool Buffered() const { return m_Begin < m_End; }

    bool is_readable() const override { return Buffered() || WaitFor(m_Socket, POLLIN, ReadUntil(), m_Listening); }
    bool is_writable() const override
    {
        return WaitFor(m_Socket, POLLOUT, Clock::now() + m_Limits.read, m_Listening);
    }

    ssize_t read(char* ptr, size_t size) override
    {
        if (!Buffered()) {
            if (!WaitFor(m_Socket, POLLIN, ReadUntil(), m_Listening)) return -1;
            const ssize_t got = ::recv(m_Socket, m_Buffer, sizeof m_Buffer, 0);
            if (got <= 0) return got;
            m_Begin = 0;
            m_End = static_cast<std::size_t>(got);
        }
        const std::size_t taken = std::min(size, m_End - m_Begin);
        std::memcpy(ptr, m_Buffer + m_Begin, taken);
        m_Begin += taken;
        return static_cast<ssize_t>(taken);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (!is_writable()) return -1;
        return ::send(m_Socket, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (getpeername(m_Socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            ip = Address(address, length, port);
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            ip = Address(address, length, port);
    }

    socket_t socket() const override { return m_Socket; }

private:
    Clock::time_point ReadUntil() const { return std::min(m_Deadline, Clock::now() + m_Limits.read); }

    socket_t m_Socket;
    const ConnectionLimits& m_Limits;
    const std::atomic<socket_t>& m_Listening;
    Clock::time_point m_Deadline = Clock::time_point::max();
    char m_Buffer[4096];
    std::size_t m_Begin = 0, m_End = 0;
};

}  // namespace

GuardedServer::GuardedServer(ConnectionLimits limits) : m_Limits(limits)
{
    new_task_queue = [] { return new ThreadPerConnection; };
}

bool GuardedServer::process_and_close_socket(socket_t sock)
{
    bool admitted = false;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        admitted = !tl_NoThread && m_Open < m_Limits.open;
        if (admitted) ++m_Open;
    }
    bool served = false;
    if (admitted) {
        tl_Connection = sock;
        DeadlineStream stream(sock, m_Limits, svr_sock_);
        for (std::size_t left = m_Limits.requests; left > 0; --left) {
            if (!stream.Buffered() && !WaitFor(sock, POLLIN, Clock::now() + m_Limits.idle, svr_sock_)) break;
            stream.SetDeadline(Clock::now() + m_Limits.head);
            bool closed = false;
            // Once the headers are in, the body has its own time.
            served = process_request(stream, left == 1, closed, [&](httplib::Request&) {
                stream.SetDeadline(Clock::now() + m_Limits.body);
            });
            if (!served || closed) break;
        }
        tl_Connection = INVALID_SOCKET;
        std::lock_guard<std::mutex> guard(m_Lock);
        --m_Open;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
}

bool GuardedServer::ClientGone()
{
    if (tl_Connection == INVALID_SOCKET) return false;
    pollfd p{tl_Connection, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void GuardedServer::ThreadPerConnection::enqueue(std::function<void()> fn)
{
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        ++m_Running;
    }
    auto task = std::make_shared<std::function<void()>>(std::move(fn));
    try {
        std::thread([this, task] {
            (*task)();
            *task = nullptr;
            std::lock_guard<std::mutex> guard(m_Lock);
            --m_Running;
            m_Finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        tl_NoThread = true;
        (*task)();
        tl_NoThread = false;
        std::lock_guard<std::mutex> guard(m_Lock);
        --m_Running;
    }
}

void GuardedServer::ThreadPerConnection::shutdown()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Finished.wait(lock, [this] { return m_Running == 0; });
}

}  // namespace edgetriangle::tool::teach
