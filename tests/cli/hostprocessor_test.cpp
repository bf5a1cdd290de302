// quorix-run and its host on one processor: reading the host's processor
// and run delay, telling contention from a run's own waits, keeping the pair
// together, and letting go at the end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "cli/hostprocessor.h"

using namespace quorix::cli;

namespace {

// A child that sleeps until killed, under a name that reads like the end
// of /proc/PID/stat's name field.
class SleepingChild {
public:
    SleepingChild() {
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_NAME, "a) b (c) 7", 0, 0, 0);
            for (;;) pause();
        }
    }
    ~SleepingChild() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid_t pid = -1;
};

cpu_set_t affinityOf(pid_t pid) {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(pid, sizeof set, &set);
    return set;
}

}  // namespace

TEST(HostProcessor, ReadsTheProcessorAndRunDelayWhateverTheProcessName) {
    SleepingChild child;
    ASSERT_GT(child.pid, 0);
    usleep(20'000);  // the child has renamed itself
    const int cpu = lastProcessorOf(child.pid);
    const cpu_set_t allowed = affinityOf(child.pid);
    ASSERT_GE(cpu, 0);
    EXPECT_TRUE(CPU_ISSET(cpu, &allowed));
    EXPECT_GE(runDelayOf(getpid()), 0);

    EXPECT_EQ(lastProcessorOf(999'999'999), -1);
    EXPECT_EQ(runDelayOf(999'999'999), -1);
}

TEST(HostProcessor, KeepsTheRunAndItsHostOnTheHostsProcessorAndLetsGoAtTheEnd) {
    const cpu_set_t own = affinityOf(0);
    if (CPU_COUNT(&own) < 2) GTEST_SKIP() << "one processor";
    if (runDelayOf(getpid()) < 0) GTEST_SKIP() << "no scheduling figures in /proc";
    SleepingChild child;
    ASSERT_GT(child.pid, 0);
    const cpu_set_t hostBefore = affinityOf(child.pid);
    {
        HostProcessorSharing sharing(child.pid);
        sharing.onMessage();
        const cpu_set_t mine = affinityOf(0), host = affinityOf(child.pid);
        EXPECT_EQ(CPU_COUNT(&mine), 1);
        EXPECT_TRUE(CPU_EQUAL(&mine, &host));
        EXPECT_TRUE(CPU_ISSET(lastProcessorOf(child.pid), &host));
    }
    const cpu_set_t mineAfter = affinityOf(0), hostAfter = affinityOf(child.pid);
    EXPECT_TRUE(CPU_EQUAL(&mineAfter, &own));
    EXPECT_TRUE(CPU_EQUAL(&hostAfter, &hostBefore));
}

// Run delays in ms at successive looks: a run's start and its hand-overs
// are no contention, a competitor taking its half of two looks in a row is.
TEST(HostProcessor, ContentionIsTwoLooksInARowOfOverFiveMillisecondsWaited) {
    constexpr std::int64_t ms = 1'000'000;
    struct Case {
        const char* what;
        std::vector<std::int64_t> waited;  // per look
        std::vector<bool> contended;
    };
    const Case cases[] = {
        {"alone", {1, 1, 1, 1}, {false, false, false, false}},
        {"a start that waits", {5, 4, 1, 1}, {false, false, false, false}},
        {"one spike", {1, 9, 1, 9, 1}, {false, false, false, false, false}},
        {"a competitor", {1, 10, 10, 10, 10}, {false, false, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContentionWatch watch(100 * ms);
        std::int64_t total = 100 * ms;
        for (size_t k = 0; k < c.waited.size(); ++k) {
            total += c.waited[k] * ms;
            EXPECT_EQ(watch.look(total), c.contended[k]) << "look " << k;
        }
    }
}

TEST(HostProcessor, DoesNothingWithoutAHost) {
    const cpu_set_t own = affinityOf(0);
    {
        HostProcessorSharing sharing(0);
        sharing.onMessage();
        const cpu_set_t mine = affinityOf(0);
        EXPECT_TRUE(CPU_EQUAL(&mine, &own));
    }
}
