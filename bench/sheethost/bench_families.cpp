// Full recalculation of workbooks whose formulas use one function family
// each, reported as ns_per_cell (processor time per formula cell) and as
// vs_chains: that cost divided by the cost of arithmetic chains like those
// of bench_recalc.cpp, measured just before on the same inputs, so the
// figure holds across machines and under load.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

#include "sheethost/calc/engine.h"

namespace quorix::sheet {
namespace {

// Formulas of one family, given to the rows in turn. In a formula {r} is the
// row's number, {r4} and {r9} the rows 4 and 9 below. Each row has inputs:
// A whole numbers -6..6, B positive numbers, C a text "Item k", D a date;
// sheet T holds a 64-row table (A: 0..63, B: A*1.5). A new family joins
// with one entry here.
struct FamilyLoad {
    const char* name;
    std::vector<std::string> formulas;
};
const std::vector<FamilyLoad> kFamilies = {
    {"MathTrig", {"ROUND(B{r}*3.7,2)", "SQRT(B{r})+LN(B{r})", "MOD(A{r},5)+ABS(A{r})", "SIN(B{r})*COS(B{r})",
                  "SUMIF(A{r}:A{r9},\">0\",B{r}:B{r9})", "SUMPRODUCT(A{r}:A{r4},B{r}:B{r4})"}},
    {"Statistical", {"NORM.INV(0.3,B{r},1)", "AVERAGE(B{r}:B{r4})", "STDEV.S(B{r}:B{r9})", "GAMMA.DIST(B{r},2,1,TRUE)",
                     "COUNTIF(A{r}:A{r9},\">0\")", "PERCENTILE.INC(B{r}:B{r9},0.9)"}},
    {"Text", {"LEFT(C{r},4)&\"-\"&LEN(C{r})", "UPPER(C{r})", "SUBSTITUTE(C{r},\"Item\",\"No\")", "TEXT(B{r},\"0.00\")",
              "FIND(\"m\",C{r})", "TEXTJOIN(\",\",TRUE,C{r}:C{r4})"}},
    {"Logical", {"IF(A{r}>0,A{r}*2,-A{r})", "AND(A{r}>-3,A{r}<3)", "IFERROR(1/A{r},0)", "IFS(A{r}<0,-1,A{r}=0,0,TRUE,1)",
                 "SWITCH(MOD(A{r},3),0,\"a\",1,\"b\",\"c\")", "NOT(OR(A{r}=1,A{r}=2))"}},
    {"LookupReference", {"VLOOKUP(A{r}+6,T!$A$1:$B$64,2,FALSE)", "INDEX(T!$B$1:$B$64,A{r}+7)", "MATCH(A{r}+6,T!$A$1:$A$64,0)",
                         "XLOOKUP(A{r}+6,T!$A$1:$A$64,T!$B$1:$B$64)", "HLOOKUP(\"x\",{\"x\",\"y\";1,2},2,FALSE)+ROWS(A{r}:A{r9})"}},
    {"DateTime", {"YEAR(D{r})+MONTH(D{r})", "EDATE(D{r},3)", "EOMONTH(D{r},1)", "WEEKDAY(D{r})",
                  "DATE(2024,A{r}+7,15)", "YEARFRAC(D{r},D{r}+200)", "NETWORKDAYS(D{r},D{r}+30)"}},
    {"Financial", {"PMT(B{r}/100,36,10000)", "PV(0.05,10,-B{r})", "FV(0.04,B{r},-100)", "NPV(0.05,B{r}:B{r4})",
                   "IPMT(0.05/12,1,60,20000)", "RATE(36,-300,B{r}*1000)"}},
    {"Information", {"ISNUMBER(A{r})+ISTEXT(C{r})", "ISBLANK(E{r})", "N(B{r})", "ISERROR(1/A{r})", "TYPE(C{r})",
                     "ISEVEN(A{r})"}},
    // Each cell fits its own smoothing model to ten points.
    {"ForecastEts", {"FORECAST.ETS(12,B{r}:B{r9},SEQUENCE(10),0)", "FORECAST.ETS.CONFINT(11,B{r}:B{r9},SEQUENCE(10),0.9,2)",
                     "FORECAST.ETS.SEASONALITY(B{r}:B{r9},SEQUENCE(10))", "FORECAST.ETS.STAT(B{r}:B{r9},SEQUENCE(10),7,0)"}},
};

std::string expand(std::string f, int row) {
    const std::pair<const char*, int> marks[] = {{"{r9}", 9}, {"{r4}", 4}, {"{r}", 0}};
    for (const auto& [mark, offset] : marks)
        for (size_t p; (p = f.find(mark)) != std::string::npos;) f.replace(p, std::string_view(mark).size(), std::to_string(row + offset));
    return f;
}

void buildInputs(Workbook& wb, int n) {
    wb.addSheet("S");
    wb.addSheet("T");
    for (int r = 0; r < n + 10; ++r) {
        wb.setValue({0, r, 0}, Value::number(r % 13 - 6));
        wb.setValue({0, r, 1}, Value::number((r % 97 + 1) / 10.0));
        wb.setValue({0, r, 2}, Value::text("Item " + std::to_string(r % 50)));
        wb.setValue({0, r, 3}, Value::number(45000 + r % 400));
    }
    for (int r = 0; r < 64; ++r) {
        wb.setValue({1, r, 0}, Value::number(r));
        wb.setValue({1, r, 1}, Value::number(r * 1.5));
    }
}

void buildChains(Workbook& wb, int n) {
    buildInputs(wb, n);
    for (int r = 0; r < n; ++r) {
        std::string row = std::to_string(r + 1), above = std::to_string(r);
        wb.setFormula({0, r, 5}, r == 0 ? "A1*2" : "F" + above + "*0.5+A" + row + "*2-1");
    }
}

// Processor time of this thread in ns: other processes on the machine do not count.
double cpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

// ns per formula cell of full recalculations of the chains, timed over at least 0.2 s.
double chainsNsPerCell(int n) {
    Workbook wb;
    buildChains(wb, n);
    Engine engine(wb);
    engine.calculateFull();  // compiles and orders once
    int64_t rounds = 0;
    double start = cpuNs(), spent = 0;
    while (spent < 2e8) {
        engine.calculateFull();
        ++rounds;
        spent = cpuNs() - start;
    }
    return spent / double(rounds * n);
}

void recalcFamily(benchmark::State& state, const FamilyLoad& family) {
    int n = int(state.range(0));
    double baseline = chainsNsPerCell(n);
    Workbook wb;
    buildInputs(wb, n);
    for (int r = 0; r < n; ++r) wb.setFormula({0, r, 5}, expand(family.formulas[size_t(r) % family.formulas.size()], r + 1));
    Engine engine(wb);
    engine.calculateFull();
    // Every formula must work, or the figure would time error paths.
    for (int r = 0; r < n; ++r)
        if (const Value& v = wb.value({0, r, 5}); v.isError()) {
            std::string why = "S!F" + std::to_string(r + 1) + " is " + std::string(errorText(v.err()));
            state.SkipWithError(why.c_str());
            return;
        }
    int64_t cells = 0;
    double start = cpuNs();
    for (auto _ : state) {
        engine.calculateFull();
        cells += n;
    }
    double ns = (cpuNs() - start) / double(cells);
    state.counters["ns_per_cell"] = ns;
    state.counters["vs_chains"] = ns / baseline;
    state.SetItemsProcessed(cells);
}

const bool kRegistered = [] {
    for (const auto& family : kFamilies)
        benchmark::RegisterBenchmark(("BM_RecalcFamily/" + std::string(family.name)).c_str(), recalcFamily, family)
            ->Arg(10000)
            ->Arg(100000)
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
}  // namespace quorix::sheet
