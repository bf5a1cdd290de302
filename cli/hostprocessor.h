#pragma once
// Keeps quorix-run's thread and its host on one processor while a run sends
// progress messages. Each message is a synchronous round trip: on two
// processors every message and every reply wakes an idle processor, which
// on a virtual machine costs tens of microseconds each way, while on one
// processor the two hand over to each other with a plain switch.
//
// The pair is kept where the host last ran, and let go as soon as the host
// has to wait for its processor (another program, another run's host, keeps
// it busy: its run delay grows); after a while the scheduler will have put
// it somewhere with room, and the pair is kept there.
#include <sched.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>

namespace quorix::cli {

// Whether a host kept on a processor has to share it with another program:
// it waited for it more than 5 ms in each of two looks 20 ms apart. A run and
// its host alone wait about 1 ms in 20 (each reply makes the host ready a
// little before the run is done), now and then 3 to 5 ms at a run's start;
// a competitor takes about half the processor.
class ContentionWatch {
public:
    explicit ContentionWatch(std::int64_t runDelay = 0) : runDelay_(runDelay) {}
    // At a look, with the host's run delay so far: true when it is contended.
    bool look(std::int64_t runDelay);

private:
    std::int64_t runDelay_;
    int contendedLooks_ = 0;  // in a row
};

class HostProcessorSharing {
public:
    // Does nothing for pid 0, on a single processor, or when the processors
    // or the host's scheduling figures cannot be read.
    explicit HostProcessorSharing(pid_t host);
    ~HostProcessorSharing();  // both back to the processors they had
    HostProcessorSharing(const HostProcessorSharing&) = delete;
    HostProcessorSharing& operator=(const HostProcessorSharing&) = delete;

    // At a progress message: looks at the host at most every 20 ms.
    void onMessage();

private:
    void keep(int processor);
    void letGo();

    pid_t host_ = 0;
    bool enabled_ = false;
    int processor_ = -1;  // where the pair is kept, or -1
    ContentionWatch contention_;
    cpu_set_t own_ {};
    cpu_set_t hostOriginal_ {};
    std::chrono::steady_clock::time_point next_ {};
};

// Of /proc/PID/stat and /proc/PID/schedstat: the processor a process last
// ran on, and the nanoseconds it has waited for a processor; -1 when they
// cannot be read.
int lastProcessorOf(pid_t pid);
std::int64_t runDelayOf(pid_t pid);

// The process at the other end of a connected Unix socket (a host the run
// attached to), or 0.
pid_t peerProcess(int socket);

}  // namespace quorix::cli
