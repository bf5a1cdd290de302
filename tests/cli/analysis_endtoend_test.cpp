// Conditional firing and the univariate sensitivity as a user runs them:
// the real quorix-run starting the real host with the add-in.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "examples/generate/workbookspec.h"
#include "examples/generate/xlsxwriter.h"
#include "tests/controller/csv_reader.h"
#include "tests/support/captured_run.h"
#include "tests/support/temp_dirs.h"

using quorix::testing::binaryDir;
using quorix::testing::sourceDir;
using quorix::testing::TempDir;
using quorix::testing::slurp;
using quorix::testing::Ran;

namespace {

class AnalysisEndToEnd : public ::testing::Test {
protected:
    std::string workbook(const std::string& name, const std::string& cells) {
        const std::string path = dir.file(name + ".xlsx");
        quorix::examples::writeXlsx(quorix::examples::parseWorkbookSpec(cells, name), path);
        return path;
    }
    Ran run(const std::string& args) {
        const std::string out = dir.file("out.txt"), err = dir.file("err.txt");
        const std::string command = "'" + binaryDir() + "/quorix-run' " + args + " --data-dir '" + dir.path() +
                                    "' >'" + out + "' 2>'" + err + "'";
        const int status = std::system(command.c_str());
        return {quorix::testing::exitCodeOf(status), slurp(out), slurp(err)};
    }
    TempDir dir;
};

// y = 2·x1 + 3·x2, x1 ~ Normal(10, 2), x2 ~ Uniform(0, 6): every scenario is known.
constexpr const char* kLinear =
    "[Sheet1]\nA1 =QxSensInput(\"x1\",QxNormal(10,2))\nA2 =QxUniform(0,6)\nA3 =QxOutput(\"y\",2*A1+3*A2)\n";

TEST_F(AnalysisEndToEnd, UnivariateOfALinearModelIsExactForBothMethodsAndTheSensitivityInputs) {
    const auto model = workbook("linear", kLinear);
    const double r3 = std::sqrt(3.0);
    const struct {
        std::string args;
        std::vector<std::string> inputs;  // largest swing first
        std::vector<double> down, up;
    } cases[] = {
        {"--univariate sd", {"[linear.xlsx]Sheet1:A2, Uniform", "[linear.xlsx]Sheet1:A1, Normal"},
         {20 + 3 * (3 - r3), 25}, {20 + 3 * (3 + r3), 33}},
        {"--univariate 10pct", {"[linear.xlsx]Sheet1:A1, Normal", "[linear.xlsx]Sheet1:A2, Uniform"},
         {27, 20 + 3 * 2.7}, {31, 20 + 3 * 3.3}},
        {"--univariate sd --sens-inputs-only", {"[linear.xlsx]Sheet1:A1, Normal"}, {25}, {33}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Ran ran = run("'" + model + "' " + c.args + " -q --json -");
        ASSERT_EQ(ran.exitCode, 0) << ran.err;
        const auto json = nlohmann::json::parse(ran.out);
        const auto& out = json["univariate"]["outputs"][0];
        EXPECT_EQ(out["name"], "y");
        EXPECT_NEAR(out["central"].get<double>(), 29, 1e-12);
        ASSERT_EQ(out["inputs"].size(), c.inputs.size());
        for (std::size_t k = 0; k < c.inputs.size(); ++k) {
            const auto& row = out["inputs"][k];
            EXPECT_EQ(row["input"], c.inputs[k]);
            EXPECT_NEAR(row["down"].get<double>(), c.down[k], 1e-12);
            EXPECT_NEAR(row["up"].get<double>(), c.up[k], 1e-12);
            EXPECT_NEAR(row["changeUp"].get<double>(), (c.up[k] - 29) / 29, 1e-12);
        }
        EXPECT_EQ(json["resultState"], 1);
        EXPECT_EQ(json["iterations"], 2 * c.inputs.size() + 1);
    }
}

TEST_F(AnalysisEndToEnd, UnivariateOfTheHealthEconomicExampleInTornadoOrderAsTextCsvAndJson) {
    const std::string model = sourceDir() + "/examples/health-economic.xlsx";
    const Ran ran = run("'" + model + "' --univariate sd --csv '" + dir.file("csv") + "' --json '" +
                        dir.file("u.json") + "'");
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_NE(ran.out.find("Univariate sensitivity: Standard deviation, 7 inputs varied"), std::string::npos)
        << ran.out;
    EXPECT_NE(ran.out.find("Net monetary benefit (central value "), std::string::npos);
    EXPECT_NE(ran.out.find("Number of iterations: 15"), std::string::npos);

    const auto json = nlohmann::json::parse(slurp(dir.file("u.json")));
    const auto& outputs = json["univariate"]["outputs"];
    ASSERT_EQ(outputs.size(), 7u);
    ASSERT_EQ(json["univariate"]["inputs"].size(), 7u);
    const auto table = quorix::testing::readCsv(dir.file("csv/univariate.csv"));
    ASSERT_GE(table.size(), 1u + 7 * 7);
    EXPECT_EQ(table[0], (std::vector<std::string> {"Output", "Central", "Rank", "Input", "Down", "Up", "Change down",
                                                   "Change up"}));
    std::size_t row = 1;
    for (const auto& out : outputs) {
        ASSERT_EQ(out["inputs"].size(), 7u);
        double previous = INFINITY;
        for (std::size_t k = 0; k < 7; ++k, ++row) {
            const auto& in = out["inputs"][k];
            const double swing = std::fabs(in["changeDown"].get<double>()) + std::fabs(in["changeUp"].get<double>());
            EXPECT_LE(swing, previous) << out["name"] << " " << k;
            previous = swing;
            // The CSV holds the same rows in the same order, with full precision.
            EXPECT_EQ(table[row][0], out["name"].get<std::string>());
            EXPECT_EQ(table[row][2], std::to_string(k + 1));
            EXPECT_EQ(table[row][3], in["input"].get<std::string>());
            EXPECT_EQ(std::stod(table[row][4]), in["down"].get<double>());
            EXPECT_EQ(std::stod(table[row][7]), in["changeUp"].get<double>());
        }
    }
    // The example's inputs are positive and its outputs depend on them: no
    // output is flat in every input.
    for (const auto& out : outputs) EXPECT_GT(std::fabs(out["inputs"][0]["changeUp"].get<double>()), 1e-4);
}

TEST_F(AnalysisEndToEnd, ConditionsHoldThroughARunAndAStaleListIsRefused) {
    const auto model = workbook("cond", "[Sheet1]\nA1 =QxNormal(10,2)\nA2 =QxUniform(0,6)\nA3 =QxGamma(2,3)\n"
                                        "B1 =QxOutput(\"y\",A1+A2+A3)\n");
    const Ran listed = run("'" + model + "' --list-inputs --fire sheet1:a2=never --csv '" + dir.file("list") + "'");
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("[cond.xlsx]Sheet1:A2  Uniform       never"), std::string::npos) << listed.out;
    const auto conditions = quorix::testing::readCsv(dir.file("list/conditions.csv"));
    ASSERT_GE(conditions.size(), 4u);
    EXPECT_EQ(conditions[2], (std::vector<std::string> {"[cond.xlsx]Sheet1:A2", "Uniform", "never"}));

    // The saved list, with A1 drawn once per run, drives a run of 3 × 20 iterations.
    {
        std::ofstream edit(dir.file("list/conditions.csv"), std::ios::trunc);
        edit << "Site,Distribution,Condition\n[cond.xlsx]Sheet1:A1,Normal,first\n"
                "[cond.xlsx]Sheet1:A2,Uniform,never\n[cond.xlsx]Sheet1:A3,Gamma,always\n";
    }
    const Ran fired = run("'" + model + "' -n 20 -r 3 --seed 5 -q --conditions '" + dir.file("list/conditions.csv") +
                          "' --csv '" + dir.file("run") + "'");
    ASSERT_EQ(fired.exitCode, 0) << fired.err;
    const auto inputs = quorix::testing::readCsv(dir.file("run/inputs.csv"));
    ASSERT_EQ(inputs.size(), 1u + 60);
    ASSERT_EQ(inputs[0][2], "[cond.xlsx]Sheet1:A1, Normal");  // Run, Iteration, then the inputs
    for (std::size_t r = 1; r < inputs.size(); ++r) {
        const std::size_t first = 1 + (r - 1) / 20 * 20;
        EXPECT_EQ(inputs[r][2], inputs[first][2]) << r;  // the run's first draw, kept
        EXPECT_EQ(inputs[r][3], "3");                    // the mean, every iteration
    }
    EXPECT_NE(inputs[1][2], inputs[21][2]);  // each run draws anew
    EXPECT_NE(inputs[1][4], inputs[2][4]);   // A3 fires every iteration

    // A run without conditions fires every input again.
    const Ran plain = run("'" + model + "' -n 20 -q --seed 5 --overwrite --csv '" + dir.file("run") + "'");
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const auto again = quorix::testing::readCsv(dir.file("run/inputs.csv"));
    EXPECT_NE(again[1][1], again[2][1]);

    // The workbook gained an input in front: the list no longer fits, and
    // the run is refused before it starts, naming the first difference.
    const auto edited = workbook("cond", "[Sheet1]\nA1 =QxNormal(10,2)\nA2 =QxBeta(2,3)\nA3 =QxUniform(0,6)\n"
                                         "A4 =QxGamma(2,3)\nB1 =QxOutput(\"y\",A1+A2+A3+A4)\n");
    const Ran stale = run("'" + edited + "' -n 20 -q --conditions '" + dir.file("list/conditions.csv") + "'");
    EXPECT_EQ(stale.exitCode, 2);
    EXPECT_NE(stale.err.find("input 2 is '[cond.xlsx]Sheet1:A2, Uniform' but the workbook's input 2 is "
                             "'[cond.xlsx]Sheet1:A2, Beta'"),
              std::string::npos)
        << stale.err;
    EXPECT_EQ(stale.out, "");

    const Ran unknown = run("'" + edited + "' -n 20 -q --fire Sheet1:C9=never");
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("No input function in cell 'Sheet1:C9'"), std::string::npos) << unknown.err;
}

TEST_F(AnalysisEndToEnd, ListInputsAsJsonAndUnivariateStatuses) {
    const auto model = workbook("two", "[Sheet1]\nA1 =QxNormal(1,1)+QxPert(1,2,4)\nB1 =QxOutput(\"y\",A1)\n");
    const Ran listed = run("'" + model + "' --list-inputs --json -");
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const auto json = nlohmann::json::parse(listed.out);
    ASSERT_EQ(json["inputs"].size(), 2u);
    EXPECT_EQ(json["inputs"][1],
              (nlohmann::json {{"site", "[two.xlsx]Sheet1:A1"}, {"distribution", "Pert"}, {"condition", "always"}}));

    const auto noOutputs = workbook("noout", "[Sheet1]\nA1 =QxNormal(10,2)\n");
    const Ran none = run("'" + noOutputs + "' --univariate sd -q");
    EXPECT_EQ(none.exitCode, 10) << none.err;
    EXPECT_NE(none.err.find("There are no active or valid Qxoutput functions in the connected workbook."),
              std::string::npos)
        << none.err;

    const Ran unwrapped = run("'" + model + "' --univariate sd --sens-inputs-only -q");
    EXPECT_EQ(unwrapped.exitCode, 3) << unwrapped.err;
    EXPECT_NE(unwrapped.err.find("no random function shares its cell with a QxSensInput"), std::string::npos);
}

}  // namespace
