// Automation from a second process: quorix-host serves a workbook with the
// test add-ins, and this process drives it through the controller's client.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "controller/core/automation_client.h"
#include "platform/messagewindow.h"
#include "platform/paths.h"
#include "tests/support/host_process.h"
#include "tests/support/temp_dirs.h"

namespace {

using quorix::controller::AutomationArg;
using quorix::controller::EAutomationError;
using quorix::controller::SocketAutomation;
using nlohmann::json;
namespace pf = quorix::platform;

class Automation : public ::testing::Test {
protected:
    void SetUp() override {
        alarm(60);  // a guard against a hang, not a measure
        std::ofstream(dir.file("model.csv")) << "1,2,=A1+B1,=TaVolatile()\n\"=TaAdd(A1,B1)\"\n";
        host = std::make_unique<quorix::testing::HostProcess>(
            dir.file("model.csv"), std::vector<std::string> {"quorix-testaddin.so", "quorix-hostxll-addin.so"});
    }
    void TearDown() override { alarm(0); }

    json readRange(SocketAutomation& client, const std::string& range) {
        const json answer = json::parse(client.request(json {{"op", "read"}, {"range", range}}.dump()));
        EXPECT_TRUE(answer.value("ok", false)) << answer.dump();
        return answer["result"];
    }

    quorix::testing::TempDir dir;
    std::unique_ptr<quorix::testing::HostProcess> host;
};

TEST_F(Automation, AttachCalculateRunReadSetAndMessages) {
    EXPECT_EQ(SocketAutomation::runningHosts(), std::vector<std::string> {host->socketPath()});
    SocketAutomation client;  // finds the running host
    client.attach();
    EXPECT_EQ(client.activeWorkbookName(), "model.csv");
    EXPECT_EQ(readRange(client, "A1:C2"), json::parse(R"([[1, 2, 3], [3, null, null]])"));

    client.calculate();
    const double counted = readRange(client, "D1")[0][0].get<double>();
    // Run by name recalculates the workbook from inside the add-in.
    EXPECT_EQ(std::get<bool>(client.run("TaRecalc")), true);
    EXPECT_EQ(readRange(client, "D1")[0][0].get<double>(), counted + 1);

    const AutomationArg numbers[] = {std::int32_t {2}, std::int32_t {3}};
    EXPECT_EQ(std::get<double>(client.run("TaAdd", numbers)), 5);
    const AutomationArg text[] = {std::string("hello")};
    EXPECT_EQ(std::get<double>(client.run("TaLength", text)), 5);
    EXPECT_THROW(client.run("NoSuchMacro"), EAutomationError);

    // Setting a cell recalculates in automatic mode.
    const json set = json::parse(client.request(R"({"op":"set","cell":"A1","value":10})"));
    EXPECT_TRUE(set.value("ok", false)) << set.dump();
    EXPECT_EQ(readRange(client, "C1:C1"), json::parse("[[12]]"));
    EXPECT_EQ(readRange(client, "A2"), json::parse("[[12]]"));
    EXPECT_TRUE(json::parse(client.request(R"({"op":"set","cell":"B1","formula":"=A1*3"})")).value("ok", false));
    EXPECT_EQ(readRange(client, "B1:C1"), json::parse("[[30, 40]]"));

    const AutomationArg box[] = {std::string("hello box")};
    EXPECT_EQ(std::get<bool>(client.run("HxShow", box)), true);
    const json messages = json::parse(client.request(R"({"op":"messages"})"))["result"];
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["text"], "hello box");
    EXPECT_EQ(messages[0]["caption"], "Hostxll");
}

TEST_F(Automation, MalformedRequestsAreAnsweredAndTheHostKeepsServing) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, host->socketPath().c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    auto exchange = [&](const std::string& line) {
        const std::string out = line + "\n";
        EXPECT_EQ(write(fd, out.data(), out.size()), ssize_t(out.size()));
        std::string answer;
        char c;
        while (::read(fd, &c, 1) == 1 && c != '\n') answer += c;
        return json::parse(answer);
    };
    const struct {
        const char* request;
        const char* error;
    } cases[] = {
        {"this is not json", "malformed"},
        {"[1, 2]", "malformed"},
        {R"({"op": 3})", "malformed"},
        {R"({"op": "frobnicate", "id": 1})", "invalid"},
        {R"({"op": "run", "id": 2})", "invalid"},
        {R"({"op": "read", "range": "Nowhere!A1"})", "invalid"},
        {R"({"op": "set", "cell": "A1", "value": {"not": "a value"}})", "invalid"},
        {R"({"op": "run", "name": "TaAdd", "args": [1, 2, 3, 4]})", "invalid"},
    };
    for (const auto& c : cases) {
        const json answer = exchange(c.request);
        EXPECT_EQ(answer.value("ok", true), false) << c.request;
        EXPECT_EQ(answer.value("error", ""), c.error) << c.request;
    }
    const json fine = exchange(R"({"op": "workbook", "id": 7})");
    EXPECT_EQ(fine["id"], 7);
    EXPECT_EQ(fine["result"]["workbook"], "model.csv");
    close(fd);
}

TEST_F(Automation, ALongRunDispatchesWindowsAndAnswersOthersBusy) {
    SocketAutomation client(host->socketPath());
    client.attach();
    client.calculate();
    const double counted = readRange(client, "D1")[0][0].get<double>();

    const pf::MessageId progress = pf::registerWindowMessage("HostxllProgress");
    int progressCount = 0;
    std::string busyText;
    pf::LResult addinAnswer = 0;
    const pf::WindowHandle window = pf::createMessageWindow(
        [&](pf::WindowHandle, pf::MessageId msg, pf::WParam, pf::LParam) -> pf::LResult {
            if (msg != progress) return 0;
            if (++progressCount == 1) {
                // The host is inside the run: another client is refused at once...
                SocketAutomation other(host->socketPath());
                try {
                    other.attach();
                } catch (const EAutomationError& e) {
                    busyText = e.what();
                }
                // ...and the add-in's own window still receives messages.
                addinAnswer = pf::sendMessage(pf::findWindow("hostxll-addin"), 0x400, 0, 0);
            }
            return 0;
        },
        "hostxll-controller");

    const AutomationArg runs[] = {std::int32_t {3}};
    EXPECT_EQ(std::get<double>(client.run("HxProgressRun", runs)), 3);
    EXPECT_EQ(progressCount, 3);
    EXPECT_NE(busyText.find("busy"), std::string::npos) << busyText;
    EXPECT_EQ(addinAnswer, 1);
    EXPECT_EQ(readRange(client, "D1")[0][0].get<double>(), counted + 3);
    pf::destroyMessageWindow(window);

    // Once the run is over a second client is served again.
    SocketAutomation other(host->socketPath());
    other.attach();
    EXPECT_EQ(other.activeWorkbookName(), "model.csv");
}

TEST_F(Automation, BeforeCloseReachesEveryAttachedClient) {
    SocketAutomation first(host->socketPath());
    SocketAutomation second(host->socketPath());
    int firstClosed = 0, secondClosed = 0;
    first.attach();
    second.attach();
    first.bindBeforeClose([&] {
        ++firstClosed;
        first.detach();
    });
    second.bindBeforeClose([&] {
        ++secondClosed;
        second.detach();
    });
    first.closeWorkbook();
    const int status = host->wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    first.processEvents();
    second.processEvents();
    EXPECT_EQ(firstClosed, 1);
    EXPECT_EQ(secondClosed, 1);
    EXPECT_FALSE(first.attached());
    EXPECT_TRUE(SocketAutomation::runningHosts().empty());
}

TEST_F(Automation, AKilledHostCountsAsClosed) {
    SocketAutomation client(host->socketPath());
    client.attach();
    int closed = 0;
    client.bindBeforeClose([&] { ++closed; });
    host->signal(SIGKILL);
    host->wait();
    client.processEvents();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(client.attached());
    EXPECT_THROW(client.calculate(), EAutomationError);
}

TEST(HostCommandLine, EvalLoadsTheAddins) {
    quorix::testing::TempDir dir;
    std::ofstream(dir.file("book.csv")) << "2,\"=TaAdd(A1,3)\"\n";
    const std::string bin = quorix::testing::binaryDir();
    const std::string command = bin + "/quorix-host --no-default-addin --addin " + bin + "/quorix-testaddin.so eval " +
                                dir.file("book.csv") + " B1 2>&1";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buf[256];
    while (std::fgets(buf, sizeof buf, out)) text += buf;
    EXPECT_EQ(pclose(out), 0) << text;
    EXPECT_EQ(text, "book!B1\t5\n");
}

TEST_F(Automation, TerminationClosesTheWorkbookWithTheEvent) {
    SocketAutomation client(host->socketPath());
    client.attach();
    int closed = 0;
    client.bindBeforeClose([&] { ++closed; });
    host->signal(SIGTERM);
    const int status = host->wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    client.processEvents();
    EXPECT_EQ(closed, 1);
}

// A runtime folder so deep that the host's socket path is longer than a
// socket address holds: the host still serves there, a client still finds
// and reaches it, and the socket goes when the host ends.
TEST(AutomationSocket, ServesOnAPathLongerThanASocketAddressHolds) {
    alarm(60);  // a guard against a hang, not a measure
    const std::string base = pf::runtimeDir();
    std::string deep = base;
    while (deep.size() < 150) deep += "/deeper-folder";
    std::filesystem::create_directories(deep);
    std::filesystem::permissions(deep, std::filesystem::perms::owner_all);  // a runtime folder is private
    ::setenv("QUORIX_RUNTIME_DIR", deep.c_str(), 1);
    struct RestoreRuntimeDir {
        std::string base;
        ~RestoreRuntimeDir() { ::setenv("QUORIX_RUNTIME_DIR", base.c_str(), 1); }
    } restore {base};

    quorix::testing::TempDir dir;
    std::ofstream(dir.file("model.csv")) << "1,2,=A1+B1\n";
    quorix::testing::HostProcess host(dir.file("model.csv"), {});
    ASSERT_GT(host.socketPath().size(), sizeof(sockaddr_un::sun_path));
    EXPECT_EQ(host.socketPath().rfind(deep + "/host-", 0), 0u) << host.socketPath();
    EXPECT_EQ(SocketAutomation::runningHosts(), std::vector<std::string> {host.socketPath()});

    SocketAutomation found;
    found.attach();
    EXPECT_EQ(found.activeWorkbookName(), "model.csv");
    SocketAutomation named(host.socketPath());
    named.attach();
    const auto rows = named.read("C1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<double>(rows[0].at(0)), 3);
    named.closeWorkbook();
    const int status = host.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(std::filesystem::exists(host.socketPath()));
    alarm(0);
}

}  // namespace

namespace {

// Another program saves the workbook: the host reloads it when asked and by
// itself when the file changes; a file that no longer loads keeps the old
// workbook, and the asking client and every attached one hear why.
TEST_F(Automation, ReloadTakesTheSavedFileAndKeepsTheOldWorkbookWhenItBreaks) {
    SocketAutomation client(host->socketPath());
    client.attach();
    std::vector<std::pair<bool, std::string>> events;
    client.bindReloaded([&](bool ok, const std::string&, const std::string& message) { events.emplace_back(ok, message); });
    const auto waitForEvent = [&](std::size_t count) {
        // An event may already have come with an answer: handled before waiting.
        for (client.processEvents(); events.size() < count; client.processEvents()) {
            pollfd p {client.fd(), POLLIN, 0};
            ASSERT_GT(poll(&p, 1, 20000), 0) << "no reload event";
        }
    };

    // In place, as a program that rewrites the file does; then asked.
    std::ofstream(dir.file("model.csv")) << "5,7,=A1*B1,=TaVolatile()\n\"=TaAdd(A1,B1)\"\n";
    waitForEvent(1);  // the watch saw the file written
    EXPECT_EQ(readRange(client, "A1:C2"), json::parse(R"([[5, 7, 35], [12, null, null]])"));
    EXPECT_TRUE(client.reloadWorkbook().empty());
    waitForEvent(2);
    EXPECT_TRUE(events[0].first && events[1].first);

    // Replaced by a rename, holding something that does not load.
    const std::string broken = dir.file("broken.tmp");
    std::ofstream(broken) << "1,\"unterminated\n";
    ASSERT_EQ(std::rename(broken.c_str(), dir.file("model.csv").c_str()), 0);
    waitForEvent(3);
    EXPECT_FALSE(events[2].first);
    EXPECT_NE(events[2].second.find("stays in use"), std::string::npos) << events[2].second;
    try {
        client.reloadWorkbook();
        ADD_FAILURE() << "a broken file reloaded";
    } catch (const EAutomationError& e) {
        EXPECT_NE(std::string(e.what()).find("model.csv"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("stays in use"), std::string::npos) << e.what();
    }
    EXPECT_EQ(readRange(client, "A1:C2"), json::parse(R"([[5, 7, 35], [12, null, null]])"));
    EXPECT_EQ(std::get<double>(client.run("TaAdd", std::vector<AutomationArg> {std::int32_t {1}, std::int32_t {1}})), 2);
}

// What a workbook view reads: the sheets with their used size, and a block
// of cells with values and formulas (an array formula in braces).
TEST_F(Automation, SheetsAndCellsGiveSizesValuesAndFormulas) {
    SocketAutomation client(host->socketPath());
    client.attach();
    const json sheets = json::parse(client.request(R"({"op":"sheets"})"));
    ASSERT_TRUE(sheets.value("ok", false)) << sheets.dump();
    EXPECT_EQ(sheets["result"], json::parse(R"([{"name": "model", "rows": 2, "cols": 4}])"));
    ASSERT_TRUE(json::parse(client.request(R"({"op":"set","cell":"B2","formula":"=A1*2"})")).value("ok", false));
    const json block = json::parse(client.request(R"({"op":"cells","range":"A1:C3"})"));
    ASSERT_TRUE(block.value("ok", false)) << block.dump();
    EXPECT_EQ(block["result"]["values"], json::parse(R"([[1, 2, 3], [3, 2, null], [null, null, null]])"));
    EXPECT_EQ(block["result"]["formulas"], json::parse(R"j([[null, null, "=A1+B1"], ["=TaAdd(A1,B1)", "=A1*2", null], [null, null, null]])j"));
    EXPECT_EQ(json::parse(client.request(R"({"op":"cells","range":"Nowhere!A1"})")).value("error", ""), "invalid");
}

}  // namespace
