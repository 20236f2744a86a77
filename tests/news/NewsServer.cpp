/*
 * Answers HTTP requests on the loopback address with replies prepared per route, including ones
 * that stall, stop early or never end. The constructor opens the listener and starts an accepting
 * thread, which gives each connection a thread of its own that reads one request, records it and
 * sends the reply in the chosen mode. One mutex guards the replies, the records and the list of
 * connection threads. The loops that wait on sockets do so in short steps and look at the stop
 * flag between them, which lets the destructor join the threads. A route needs its reply before
 * the request comes, or the client gets a 404.
 */
#include "news/NewsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace quelvo::test
{
namespace
{
/** Waits up to ms for the socket to become readable (or closed); false on a time-out. */
bool waitReadable (int socket, int ms)
{
    // A hang-up or socket error also counts as readable, so the caller's next recv or accept
    // reports it. A failed poll returns false like a time-out, and the callers just loop again.
    pollfd p { socket, POLLIN, 0 };
    return ::poll (&p, 1, ms) > 0;
}

bool sendAll (int socket, const char* data, size_t size)
{
    while (size > 0)
    {
        // send may take only part of the data, hence the loop. Without MSG_NOSIGNAL, a client that
        // has gone away would raise SIGPIPE and end the test process instead of returning an error
        // here.
        const auto n = ::send (socket, data, size, MSG_NOSIGNAL);

        if (n <= 0)
            return false;

        data += n;
        size -= (size_t) n;
    }

    return true;
}

bool sendAll (int socket, const std::string& text) { return sendAll (socket, text.data(), text.size()); }

const char* reason (int status)
{
    switch (status)
    {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}
} // namespace

NewsServer::NewsServer()
{
    listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname then reads it back for endpoint().
    address.sin_port = 0;
    socklen_t length = sizeof (address);

    if (listener < 0 || ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || ::listen (listener, 64) != 0 || ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) != 0)
        throw std::runtime_error ("the test server cannot listen on 127.0.0.1");

    boundPort = ntohs (address.sin_port);
    acceptor = std::thread ([this]
                            { acceptLoop(); });
}

NewsServer::~NewsServer()
{
    // The acceptor must end first: after its join nothing adds to connections, so the list taken
    // below is complete.
    stop = true;
    acceptor.join();
    ::close (listener);

    std::vector<std::thread> running;
    {
        std::lock_guard<std::mutex> guard (mutex);
        // The threads are joined outside the lock, because handle() takes the same mutex and
        // joining while holding it could deadlock.
        running.swap (connections);
    }

    for (auto& t : running)
        t.join();
}

std::string NewsServer::endpoint (const std::string& route) const
{
    return "http://127.0.0.1:" + std::to_string (boundPort) + "/" + route + "/";
}

void NewsServer::serve (const std::string& route, Reply reply)
{
    std::lock_guard<std::mutex> guard (mutex);
    routes[route] = std::move (reply);
}

int NewsServer::requestsFor (const std::string& route) const
{
    std::lock_guard<std::mutex> guard (mutex);
    const auto it = counts.find (route);
    return it == counts.end() ? 0 : it->second;
}

std::string NewsServer::methodFor (const std::string& route) const
{
    std::lock_guard<std::mutex> guard (mutex);
    const auto it = methods.find (route);
    return it == methods.end() ? std::string() : it->second;
}

std::string NewsServer::pathFor (const std::string& route) const
{
    std::lock_guard<std::mutex> guard (mutex);
    const auto it = paths.find (route);
    return it == paths.end() ? std::string() : it->second;
}

void NewsServer::acceptLoop()
{
    while (! stopping())
    {
        if (! waitReadable (listener, 50))
            continue;

        const int socket = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);

        if (socket < 0)
            continue;

        std::lock_guard<std::mutex> guard (mutex);
        // The thread owns its socket and closes it however handle() returns. Finished threads stay
        // in the list until the destructor joins them.
        connections.emplace_back ([this, socket]
                                  {
                                      handle (socket);
                                      ::close (socket); });
    }
}

void NewsServer::handle (int socket)
{
    // The request: its head, then as much body as it declares.
    std::string request;
    char buffer[4096];

    // Reads until done() holds; false when the peer closed, failed or the server stops first.
    const auto readUntil = [&] (auto done)
    {
        // The condition is tested before reading, so a body that arrived together with the head
        // needs no further recv, which might wait for bytes that never come.
        while (! done())
        {
            if (stopping())
                return false;

            if (! waitReadable (socket, 50))
                continue;

            const auto n = ::recv (socket, buffer, sizeof (buffer), 0);

            if (n <= 0)
                return false;

            request.append (buffer, (size_t) n);
        }

        return true;
    };

    if (! readUntil ([&]
                     { return request.find ("\r\n\r\n") != std::string::npos; }))
        return;

    const auto headEnd = request.find ("\r\n\r\n");

    size_t declared = 0;
    const auto lengthAt = request.find ("Content-Length:");

    // A match beyond the head belongs to the body and is ignored; without the header the body
    // counts as empty. The 15 skips the header's name and colon, and stoul skips the space after
    // them.
    if (lengthAt != std::string::npos && lengthAt < headEnd)
        declared = (size_t) std::stoul (request.substr (lengthAt + 15));

    if (! readUntil ([&]
                     { return request.size() >= headEnd + 4 + declared; }))
        return;

    const auto methodEnd = request.find (' ');
    const auto path = request.substr (methodEnd + 1, request.find (' ', methodEnd + 1) - methodEnd - 1);
    // For "GET /news/?v=2 HTTP/1.1" the path is "/news/?v=2" and the route "news". With no second
    // slash the route is the rest of the path.
    const auto route = path.substr (1, path.find ('/', 1) - 1);

    Reply reply;
    {
        // The reply is copied under the lock and sent without it, so a slow mode holds up neither
        // other connections nor the test's queries. Counting comes before sending: a client that
        // has its answer finds its request counted.
        std::lock_guard<std::mutex> guard (mutex);
        methods[route] = request.substr (0, methodEnd);
        paths[route] = path;
        ++counts[route];

        const auto it = routes.find (route);
        reply = it != routes.end() ? it->second : Reply { 404, "no such route" };
    }

    std::string head = "HTTP/1.1 " + std::to_string (reply.status) + " " + reason (reply.status) + "\r\n";

    if (! reply.location.empty())
        head += "Location: " + reply.location + "\r\n";

    switch (reply.mode)
    {
        case Mode::whole:
        case Mode::trickle:
            head += "Content-Length: " + std::to_string (reply.body.size()) + "\r\n";
            break;
        case Mode::cutShort:
            // Promises 1000 bytes more than are sent, so the connection closes before the body is
            // complete.
            head += "Content-Length: " + std::to_string (reply.body.size() + 1000) + "\r\n";
            break;
        case Mode::declaredHuge:
            head += "Content-Length: 10000000\r\n";
            break;
        case Mode::endless:
            head += "Transfer-Encoding: chunked\r\n";
            break;
        case Mode::silent:
            break;
    }

    head += "Connection: close\r\n\r\n";

    const auto waitForClose = [&]
    {
        // Until the client goes away or the server stops; the fetcher must not wait for this.
        while (! stopping())
            if (waitReadable (socket, 50) && ::recv (socket, buffer, sizeof (buffer), 0) <= 0)
                return;
    };

    switch (reply.mode)
    {
        case Mode::whole:
        case Mode::cutShort:
            sendAll (socket, head + reply.body);
            break;

        case Mode::silent:
            waitForClose();
            break;

        case Mode::trickle:
        {
            const auto all = head + reply.body;

            for (size_t i = 0; i < all.size() && ! stopping(); ++i)
            {
                if (! sendAll (socket, all.data() + i, 1))
                    return;

                // Twenty waits of 50 ms put about a second between bytes, so a 100-byte reply
                // takes some 100 seconds, while a stop is still noticed within one wait.
                for (int wait = 0; wait < 20 && ! stopping(); ++wait)
                    std::this_thread::sleep_for (std::chrono::milliseconds (50));
            }

            break;
        }

        case Mode::endless:
        case Mode::declaredHuge:
        {
            if (! sendAll (socket, head))
                return;

            const std::string block (4096, 'x');
            // The chunk size is hexadecimal: 1000 is 4096, the length of the block. The zero-sized
            // chunk that would end the body is never sent.
            const std::string chunk = "1000\r\n" + block + "\r\n";
            size_t sent = 0;

            // The declared length is reached in whole blocks: 2442 of them, 10002432 bytes,
            // slightly more than the 10000000 announced.
            while (! stopping() && (reply.mode == Mode::endless || sent < 10000000))
            {
                pollfd p { socket, POLLOUT, 0 };

                if (::poll (&p, 1, 50) <= 0)
                    continue;

                if (! sendAll (socket, reply.mode == Mode::endless ? chunk : block))
                    return;

                sent += block.size();
            }

            break;
        }
    }
}
} // namespace quelvo::test
