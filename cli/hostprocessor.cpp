#include "cli/hostprocessor.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/uniquefd.h"

namespace quorix::cli {

namespace {

constexpr auto kLookInterval = std::chrono::milliseconds(20);
constexpr std::int64_t kContendedNanoseconds = 5'000'000;
constexpr int kContendedLooks = 2;
// After letting go, the scheduler has this long to find the host room.
constexpr auto kSettleTime = std::chrono::milliseconds(200);

// The text of /proc/PID/NAME into buf, or false.
bool readProc(pid_t pid, const char* name, char (&buf)[1024]) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/%s", int(pid), name);
    const platform::UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (!fd) return false;
    const ssize_t n = ::read(fd.get(), buf, sizeof buf - 1);
    if (n <= 0) return false;
    buf[n] = '\0';
    return true;
}

}  // namespace

int lastProcessorOf(pid_t pid) {
    char buf[1024];
    if (!readProc(pid, "stat", buf)) return -1;
    // The command name may hold spaces and parentheses: count the fields
    // after its last ')', which ends field 2. The processor is field 39.
    const char* p = std::strrchr(buf, ')');
    if (p == nullptr) return -1;
    int field = 2;
    for (++p; *p != '\0'; ++p) {
        if (*p != ' ') continue;
        if (++field == 39) {
            char* end = nullptr;
            const long cpu = std::strtol(p + 1, &end, 10);
            return end != p + 1 && cpu >= 0 && cpu < CPU_SETSIZE ? int(cpu) : -1;
        }
    }
    return -1;
}

std::int64_t runDelayOf(pid_t pid) {
    char buf[1024];
    if (!readProc(pid, "schedstat", buf)) return -1;
    // "time on a processor, time waiting for one, time slices"
    char* end = nullptr;
    std::strtoll(buf, &end, 10);
    if (end == buf || *end != ' ') return -1;
    char* start = end + 1;
    const long long delay = std::strtoll(start, &end, 10);
    return end != start && delay >= 0 ? std::int64_t(delay) : -1;
}

pid_t peerProcess(int socket) {
    if (socket < 0) return 0;
    ucred cred {};
    socklen_t length = sizeof cred;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred) return 0;
    return cred.pid > 0 ? cred.pid : 0;
}

bool ContentionWatch::look(std::int64_t runDelay) {
    contendedLooks_ = runDelay - runDelay_ > kContendedNanoseconds ? contendedLooks_ + 1 : 0;
    runDelay_ = runDelay;
    if (contendedLooks_ < kContendedLooks) return false;
    contendedLooks_ = 0;
    return true;
}

HostProcessorSharing::HostProcessorSharing(pid_t host) : host_(host) {
    if (host_ <= 0) return;
    CPU_ZERO(&own_);
    CPU_ZERO(&hostOriginal_);
    if (::sched_getaffinity(0, sizeof own_, &own_) != 0) return;
    if (::sched_getaffinity(host_, sizeof hostOriginal_, &hostOriginal_) != 0) return;
    const std::int64_t delay = runDelayOf(host_);
    contention_ = ContentionWatch(delay);
    enabled_ = CPU_COUNT(&own_) > 1 && delay >= 0;
}

HostProcessorSharing::~HostProcessorSharing() { letGo(); }

void HostProcessorSharing::onMessage() {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) return;
    next_ = now + kLookInterval;
    const std::int64_t delay = runDelayOf(host_);
    if (delay < 0) {
        letGo();
        enabled_ = false;
        return;
    }
    const bool contended = contention_.look(delay);
    if (processor_ >= 0) {
        if (contended) {
            letGo();
            next_ = now + kSettleTime;
        }
        return;
    }
    // A processor either side may not use (another cpuset) is left alone.
    const int cpu = lastProcessorOf(host_);
    if (cpu >= 0 && CPU_ISSET(cpu, &own_) && CPU_ISSET(cpu, &hostOriginal_)) keep(cpu);
}

void HostProcessorSharing::keep(int processor) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    if (::sched_setaffinity(host_, sizeof one, &one) != 0) {
        enabled_ = false;  // not ours to move: the run goes on as before
        return;
    }
    if (::sched_setaffinity(0, sizeof one, &one) != 0) {
        ::sched_setaffinity(host_, sizeof hostOriginal_, &hostOriginal_);
        enabled_ = false;
        return;
    }
    processor_ = processor;
}

void HostProcessorSharing::letGo() {
    if (processor_ < 0) return;
    // The host may have ended; its mask then does not matter.
    ::sched_setaffinity(host_, sizeof hostOriginal_, &hostOriginal_);
    ::sched_setaffinity(0, sizeof own_, &own_);
    processor_ = -1;
}

}  // namespace quorix::cli
