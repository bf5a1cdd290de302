// Lookups into a table whose constants the automation changes: a "set" of
// one of its cells, or a "reload" of the whole workbook from its file. The
// lookups keep an index of the table; the answers after the change are
// those of the new values.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "sheethost/addins/enginehost.h"
#include "sheethost/automation/reload.h"
#include "sheethost/automation/requests.h"
#include "sheethost/io/load.h"
#include "tests/support/temp_dirs.h"

namespace quorix::sheethost::automation {
namespace {

using nlohmann::json;

// A1:A30 ages 0, 10, ... 290; B1:B30 the names n0 ... n29; the lookups in D1:H1.
std::string table(int step, const std::string& prefix) {
    std::string csv;
    for (int i = 0; i < 30; ++i) {
        csv += std::to_string(i * step) + "," + prefix + std::to_string(i);
        if (i == 0)
            csv += ",,\"=VLOOKUP(75,A1:B30,2)\",\"=MATCH(\"\"x\"\",B1:B30,0)\",\"=INDEX(B1:B30,MATCH(120,A1:A30,0))\","
                   "\"=XLOOKUP(75,A1:A30,B1:B30,\"\"none\"\",1)\",\"=XMATCH(\"\"N3\"\",B1:B30)\"";
        csv += "\n";
    }
    return csv;
}

class LookupEdits : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(file) << table(10, "n");
        wb = sheet::loadWorkbook(file);
        engine = std::make_unique<sheet::Engine>(wb);
        host = std::make_unique<addins::EngineHost>(*engine);
        reloader = std::make_unique<WorkbookReloader>(file, *engine, *host);
        requests = std::make_unique<RequestHandler>(*engine, *host);
        requests->setReloader(reloader.get());
        ask(R"({"op":"calculate"})");
    }

    json ask(const std::string& request) {
        const Outcome out = requests->handle(json::parse(request));
        EXPECT_TRUE(out.answer.value("ok", false)) << request << ": " << out.answer.dump();
        return out.answer["result"];
    }
    json lookups() { return ask(R"({"op":"read","range":"D1:H1"})")[0]; }

    testing::TempDir dir;
    std::string file = dir.file("life.csv");
    sheet::Workbook wb;
    std::unique_ptr<sheet::Engine> engine;
    std::unique_ptr<addins::EngineHost> host;
    std::unique_ptr<WorkbookReloader> reloader;
    std::unique_ptr<RequestHandler> requests;
};

TEST_F(LookupEdits, SettingACellOfTheTableChangesTheAnswers) {
    EXPECT_EQ(lookups(), json::parse(R"(["n7", {"error":"#N/A"}, "n12", "n8", 4])"));
    ask(R"({"op":"set","cell":"A9","value":74})");  // 0 ... 70, 74, 90: still sorted
    ask(R"({"op":"set","cell":"B20","value":"x"})");
    ask(R"({"op":"set","cell":"A13","value":"twelve"})");
    EXPECT_EQ(lookups(), json::parse(R"(["n8", 20, {"error":"#N/A"}, "n9", 4])"));
    ask(R"({"op":"set","cell":"A5","value":200})");  // no longer sorted: VLOOKUP's walk stops at A5
    ask(R"({"op":"set","cell":"B4","value":"y"})");
    EXPECT_EQ(lookups(), json::parse(R"(["y", 20, {"error":"#N/A"}, "n9", {"error":"#N/A"}])"));
    ask(R"({"op":"set","cell":"A25","value":120})");
    EXPECT_EQ(lookups(), json::parse(R"(["y", 20, "n24", "n9", {"error":"#N/A"}])"));
}

TEST_F(LookupEdits, AReloadedWorkbookIsLookedUpAfresh) {
    EXPECT_EQ(lookups(), json::parse(R"(["n7", {"error":"#N/A"}, "n12", "n8", 4])"));
    std::ofstream(file) << table(5, "m");
    ask(R"({"op":"reload"})");
    EXPECT_EQ(lookups(), json::parse(R"(["m15", {"error":"#N/A"}, "m24", "m15", {"error":"#N/A"}])"));
}

}  // namespace
}  // namespace quorix::sheethost::automation
