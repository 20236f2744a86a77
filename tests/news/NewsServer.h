#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quelvo::test
{
/** A small HTTP server on 127.0.0.1 at a port the system picks, for the news fetcher's tests.
    Each route is the first path segment ("/<route>/<file>"); what it answers, and how, is
    given per route. Every connection has its own thread; the destructor ends them all. */
class NewsServer
{
public:
    enum class Mode
    {
        whole, // status, headers, the body, then close
        cutShort, // declares the body's length plus 1000 but sends only the body
        endless, // chunked transfer that never ends
        declaredHuge, // declares 10 MB and keeps sending
        silent, // reads the request, never answers
        trickle // the whole answer, headers included, one byte a second
    };

    struct Reply
    {
        Reply (int s = 200, std::string b = {}, Mode m = Mode::whole, std::string l = {})
            : status (s)
            , body (std::move (b))
            , mode (m)
            , location (std::move (l))
        {
        }

        int status = 200;
        std::string body;
        Mode mode = Mode::whole;
        std::string location; // a Location header, for redirects
    };

    NewsServer();
    ~NewsServer();

    int port() const { return boundPort; }

    /** The base address of a route: "http://127.0.0.1:<port>/<route>/". */
    std::string endpoint (const std::string& route) const;

    void serve (const std::string& route, Reply reply);

    /** How many requests reached a route, and the method of its last one. */
    int requestsFor (const std::string& route) const;
    std::string methodFor (const std::string& route) const;
    std::string pathFor (const std::string& route) const;

private:
    void acceptLoop();
    void handle (int socket);
    bool stopping() const { return stop.load(); }

    int listener = -1;
    int boundPort = 0;
    std::atomic<bool> stop { false };
    std::thread acceptor;

    mutable std::mutex mutex;
    std::map<std::string, Reply> routes;
    std::map<std::string, int> counts;
    std::map<std::string, std::string> methods, paths;
    std::vector<std::thread> connections;
};
} // namespace quelvo::test
