// Lookups into a 120-row life table read by age, as health-economic models
// do once per cohort cycle: full recalculations of n lookup formulas,
// reported as nanoseconds per formula (counter ns_per_lookup). The baseline
// case is the same number of formulas doing one multiplication, the cost of
// a formula without its lookup.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "sheethost/calc/engine.h"

namespace quorix::sheet {
namespace {

constexpr int kTableRows = 120;

// Sheet T: ages 0..119 in A, mortality rates in B, a band name in C.
// Sheet S: one age per row in A (some between whole years), the formula in B.
void lifeTable(Workbook& wb, int n, const std::string& pattern) {
    for (int r = 0; r < kTableRows; ++r) {
        wb.setValue({1, r, 0}, Value::number(r));
        wb.setValue({1, r, 1}, Value::number(0.0005 * (1.0 + r * r / 400.0)));
        wb.setValue({1, r, 2}, Value::text("band " + std::to_string(r / 10)));
    }
    for (int r = 0; r < n; ++r) {
        wb.setValue({0, r, 0}, Value::number((r * 37) % kTableRows + (r % 3) * 0.25));
        std::string f = pattern;
        for (size_t p; (p = f.find("{r}")) != std::string::npos;) f.replace(p, 3, std::to_string(r + 1));
        wb.setFormula({0, r, 1}, f);
    }
}

void runLookups(benchmark::State& state, const char* pattern) {
    const int n = int(state.range(0));
    Workbook wb;
    wb.addSheet("S");
    wb.addSheet("T");
    lifeTable(wb, n, pattern);
    Engine engine(wb);
    engine.calculateFull();  // compiles, orders and builds what lookups keep
    int64_t lookups = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        engine.calculateFull();
        lookups += n;
    }
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    state.counters["ns_per_lookup"] = ns / double(lookups);
    state.SetItemsProcessed(lookups);
}

void BM_LookupBaselineArithmetic(benchmark::State& s) { runLookups(s, "A{r}*2"); }
void BM_LookupVlookupApproximate(benchmark::State& s) { runLookups(s, "VLOOKUP(A{r},T!$A$1:$B$120,2,TRUE)"); }
void BM_LookupIndexMatchApproximate(benchmark::State& s) {
    runLookups(s, "INDEX(T!$B$1:$B$120,MATCH(A{r},T!$A$1:$A$120,1))");
}
void BM_LookupIndexMatchExact(benchmark::State& s) {
    runLookups(s, "INDEX(T!$B$1:$B$120,MATCH(INT(A{r}),T!$A$1:$A$120,0))");
}
void BM_LookupXlookupExactText(benchmark::State& s) {
    runLookups(s, "XLOOKUP(\"band \"&INT(A{r}/10),T!$C$1:$C$120,T!$B$1:$B$120)");
}

BENCHMARK(BM_LookupBaselineArithmetic)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupVlookupApproximate)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupIndexMatchApproximate)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupIndexMatchExact)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupXlookupExactText)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorix::sheet
