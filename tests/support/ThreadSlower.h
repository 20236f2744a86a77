#pragma once

// Slows named threads of this process down, as a loaded machine would, without the code under
// test knowing: a watcher finds each new thread of one of the names given and has it sleep for a
// while in a signal handler. Works as well on the threads of a loaded plug-in module.
#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <set>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quelvo::test
{
class ThreadSlower
{
public:
    /** Each thread whose name begins with one of the names (the system keeps 15 characters) is
        paused once, for pauseMs, as soon as the watcher sees it. */
    ThreadSlower (std::vector<std::string> threadNames, int pauseMs)
        : names (std::move (threadNames))
    {
        pauseMilliseconds().store (pauseMs);

        struct sigaction action
        {
        };
        action.sa_handler = &pause;
        action.sa_flags = SA_RESTART;
        sigemptyset (&action.sa_mask);
        sigaction (pauseSignal(), &action, nullptr);

        watcher = std::thread ([this]
                               { watch(); });
    }

    ~ThreadSlower()
    {
        running = false;
        watcher.join();

        // The handler stays: a signal sent may not have arrived yet.
    }

    /** How many threads have been paused so far. */
    int pausedThreads() const noexcept { return paused.load(); }

private:
    static int pauseSignal() noexcept { return SIGRTMIN + 4; }

    static std::atomic<int>& pauseMilliseconds() noexcept
    {
        static std::atomic<int> ms { 0 };
        return ms;
    }

    static void pause (int)
    {
        const auto ms = pauseMilliseconds().load();
        timespec left { ms / 1000, (long) (ms % 1000) * 1000000L };
        while (nanosleep (&left, &left) != 0)
        {
        }
    }

    void watch()
    {
        const auto process = getpid();
        std::set<long> handled;

        while (running.load())
        {
            if (auto* tasks = opendir ("/proc/self/task"))
            {
                while (auto* entry = readdir (tasks))
                {
                    const auto tid = std::atol (entry->d_name);
                    if (tid <= 0 || handled.count (tid) != 0)
                        continue;

                    // A new thread bears its creator's name until it names itself: look again.
                    std::ifstream comm ("/proc/self/task/" + std::string (entry->d_name) + "/comm");
                    std::string name;
                    std::getline (comm, name);

                    for (const auto& wanted : names)
                    {
                        if (name == wanted.substr (0, 15))
                        {
                            handled.insert (tid);
                            if (syscall (SYS_tgkill, process, tid, pauseSignal()) == 0)
                                ++paused;
                            break;
                        }
                    }
                }

                closedir (tasks);
            }

            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    }

    std::vector<std::string> names;
    std::atomic<bool> running { true };
    std::atomic<int> paused { 0 };
    std::thread watcher;
};
} // namespace quelvo::test
