// Starting a host for a run and ending it, with small shell scripts
// standing in for quorix-host.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cli/hostprocess.h"
#include "tests/support/temp_dirs.h"

using namespace quorix::cli;
using namespace std::chrono_literals;

namespace {

class HostLauncher : public ::testing::Test {
protected:
    std::string script(const std::string& body) {
        const std::string path = dir.file("host-" + std::to_string(++count) + ".sh");
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0755);
        return path;
    }
    quorix::testing::TempDir dir;
    std::ostringstream log;
    int count = 0;
};

TEST(QuorixRunHostLine, SocketPathComesFromTheStartLine) {
    EXPECT_EQ(socketFromStartLine("quorix-host: serving Model.xlsx on /run/q/host-12.sock"), "/run/q/host-12.sock");
    EXPECT_EQ(socketFromStartLine("quorix-host: serving A on B.xlsx on /tmp/h.sock\r"), "/tmp/h.sock");
    EXPECT_FALSE(socketFromStartLine("warning: unknown function FOO"));
    EXPECT_FALSE(socketFromStartLine("quorix-host: serving Model.xlsx on "));
}

TEST_F(HostLauncher, PassesAddinsWorkbookAndSeedAndReturnsTheSocket) {
    setenv("QUORIX_SEED", "5", 1);  // --seed wins over the user's own
    HostLaunch launch {script("echo \"args: $*\"\n"
                              "echo \"quorix-host: serving Model.xlsx on /tmp/q-$QUORIX_SEED.sock\"\n"
                              "exec sleep 30\n"),
                       "Model.xlsx", {"a.so"}, 42u};
    HostProcess host(launch, log);
    const auto socket = host.waitForSocket(10s, [] { return false; });
    EXPECT_EQ(socket, "/tmp/q-42.sock");
    EXPECT_EQ(log.str(), "args: --no-watch --no-default-addin --addin a.so Model.xlsx\n");
    EXPECT_TRUE(host.running());
    // It does not end by itself: asked to stop, then stopped.
    const int status = host.stop(50ms);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(host.running());
}

TEST_F(HostLauncher, AHostThatEndsBeforeServingIsReportedWithItsExitCode) {
    HostProcess host({script("echo 'quorix-host: cannot read Model.xlsx'\nexit 2\n"), "Model.xlsx", {}, {}}, log);
    try {
        host.waitForSocket(10s, [] { return false; });
        FAIL() << "no error";
    } catch (const EHostStart& e) {
        EXPECT_NE(std::string(e.what()).find("exit code 2"), std::string::npos) << e.what();
    }
    EXPECT_EQ(log.str(), "quorix-host: cannot read Model.xlsx\n");
    EXPECT_FALSE(host.running());
}

TEST_F(HostLauncher, WaitingEndsOnInterruptAndAMissingProgramIsAnError) {
    HostProcess host({script("exec sleep 30\n"), "Model.xlsx", {}, {}}, log);
    int asked = 0;
    EXPECT_FALSE(host.waitForSocket(10s, [&] { return ++asked > 2; }).has_value());
    EXPECT_THROW(host.waitForSocket(50ms, [] { return false; }), EHostStart);
    host.stop(0ms);
    EXPECT_THROW(HostProcess({dir.file("no-such-host"), "Model.xlsx", {}, {}}, log), EHostStart);
}

TEST_F(HostLauncher, AHostThatClosesItsWorkbookEndsWithoutBeingKilled) {
    setenv("QUORIX_SEED", "5", 1);  // inherited without --seed
    HostProcess host(
        {script("echo \"quorix-host: serving M on /tmp/m-$QUORIX_SEED.sock\"\nsleep 0.2\necho bye\nexit 0\n"), "M", {}, {}},
        log);
    EXPECT_EQ(host.waitForSocket(10s, [] { return false; }), "/tmp/m-5.sock");
    const int status = host.stop(10s);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(log.str(), "bye\n");
}

}  // namespace
