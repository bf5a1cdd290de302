#include "bench/cohort/cohortworkbook.h"

#include <sstream>
#include <stdexcept>
#include <string>

#include "bench/cohort/cohortparams.h"
#include "bench/support/modelfile.h"
#include "examples/generate/workbookspec.h"
#include "examples/generate/xlsxwriter.h"

namespace quorix::bench::cohort {

namespace {

constexpr int kFirstInputRow = 4;
constexpr int kTraceRow = 5;  // cycle 0 of the trace on the Cohort sheet

const char* familyFunction(Family f) {
    switch (f) {
        case Family::beta: return "QxBeta";
        case Family::lognormal: return "QxLognormal";
        case Family::gamma: return "QxGamma";
    }
    return "";
}

const char* familyCaption(Family f) {
    switch (f) {
        case Family::beta: return "Beta(alpha1, alpha2)";
        case Family::lognormal: return "Lognormal(mean, stdev)";
        case Family::gamma: return "Gamma(shape, scale)";
    }
    return "";
}

}  // namespace

std::string cohortCells(const CohortShape& shape) {
    const int cycles = shape.cycles, outputs = shape.outputs;
    if (cycles < 1 || cycles > kMaxCycles)
        throw std::invalid_argument("the cohort model has 1 to " + std::to_string(kMaxCycles) + " cycles");
    if (outputs < 6 || outputs > maxOutputs(cycles))
        throw std::invalid_argument("the cohort model of " + std::to_string(cycles) + " cycles has 6 to " +
                                    std::to_string(maxOutputs(cycles)) + " outputs");
    std::ostringstream s;
    s.precision(17);
    s << "# Benchmark cohort model: two strategies, states Well, Sick, Severe, Dead,\n"
         "# " << cycles << " yearly cycles, discounted costs and QALYs with the half-cycle correction.\n"
         "# Written by quorix-bench-cohort; see bench/cohort/cohortparams.h.\n\n";

    s << "[Parameters]\nwidth A 48\nwidth B 24\n"
         "A1  Parameters (one draw per iteration)\n"
         "A3  Parameter\nB3  Distribution\nC3  Value\nD3  Parameter 1\nE3  Parameter 2\n";
    int row = kFirstInputRow;
    for (const Input& in : kInputs) {
        s << "A" << row << "  " << in.label << "\n"
          << "B" << row << "  " << familyCaption(in.family) << "\n"
          << "C" << row << "  =" << familyFunction(in.family) << "(D" << row << ",E" << row << ")\n"
          << "D" << row << "  " << in.p1 << "\n"
          << "E" << row << "  " << in.p2 << "\n";
        ++row;
    }
    ++row;
    const int derived = row;
    s << "A" << derived << "  Annual probability Well -> Sick, new treatment\n"
      << "C" << derived << "  =MIN(p_ws*rr,1-p_wd)\n"
      << "A" << derived + 1 << "  Annual probability Sick -> Severe, new treatment\n"
      << "C" << derived + 1 << "  =MIN(p_sv*rr,1-p_sw-p_sd)\n"
      << "A" << derived + 2 << "  Discount rate of costs\nC" << derived + 2 << "  " << kDiscountCosts << "\n"
      << "A" << derived + 3 << "  Discount rate of QALYs\nC" << derived + 3 << "  " << kDiscountQalys << "\n"
      << "A" << derived + 4 << "  Cycles\nC" << derived + 4 << "  " << cycles << "\n\n";
    row = kFirstInputRow;
    for (const Input& in : kInputs) s << "name " << in.name << " = Parameters!$C$" << row++ << "\n";
    s << "name p_ws_new = Parameters!$C$" << derived << "\n"
      << "name p_sv_new = Parameters!$C$" << derived + 1 << "\n"
      << "name disc_c = Parameters!$C$" << derived + 2 << "\n"
      << "name disc_q = Parameters!$C$" << derived + 3 << "\n"
      << "name cycles = Parameters!$C$" << derived + 4 << "\n\n";

    const int t0 = kTraceRow, t1 = kTraceRow + 1, last = kTraceRow + cycles;
    auto fill = [&](const char* column, int from, const std::string& formula) {
        s << column << from << ":" << column << last << "  =" << formula << "\n";
    };
    const std::string r0 = std::to_string(t0);
    const std::string half = "IF(OR($A" + r0 + "=0,$A" + r0 + "=cycles),0.5,1)";
    auto at = [&](const char* column) { return std::string(column) + r0; };
    s << "[Cohort]\nwidth A 8\n"
         "A1  Markov trace at the start of each cycle; discounted costs and QALYs per cycle\n"
         "B3  Standard care\nF3  New treatment\nJ3  Discounted cost\nL3  Discounted QALYs\n"
         "A4  Cycle\nB4  Well\nC4  Sick\nD4  Severe\nE4  Dead\nF4  Well\nG4  Sick\nH4  Severe\nI4  Dead\n"
         "J4  Standard\nK4  New\nL4  Standard\nM4  New\n";
    s << "A" << t0 << "  0\nB" << t0 << "  1\nC" << t0 << "  0\nD" << t0 << "  0\nE" << t0 << "  0\n"
      << "F" << t0 << "  1\nG" << t0 << "  0\nH" << t0 << "  0\nI" << t0 << "  0\n";
    fill("A", t1, at("A") + "+1");
    fill("B", t1, at("B") + "*(1-p_ws-p_wd)+" + at("C") + "*p_sw");
    fill("C", t1, at("B") + "*p_ws+" + at("C") + "*(1-p_sw-p_sv-p_sd)+" + at("D") + "*p_vs");
    fill("D", t1, at("C") + "*p_sv+" + at("D") + "*(1-p_vs-p_vd)");
    fill("E", t1, at("E") + "+" + at("B") + "*p_wd+" + at("C") + "*p_sd+" + at("D") + "*p_vd");
    fill("F", t1, at("F") + "*(1-p_ws_new-p_wd)+" + at("G") + "*p_sw");
    fill("G", t1, at("F") + "*p_ws_new+" + at("G") + "*(1-p_sw-p_sv_new-p_sd)+" + at("H") + "*p_vs");
    fill("H", t1, at("G") + "*p_sv_new+" + at("H") + "*(1-p_vs-p_vd)");
    fill("I", t1, at("I") + "+" + at("F") + "*p_wd+" + at("G") + "*p_sd+" + at("H") + "*p_vd");
    const std::string power = "^$A" + r0;
    fill("J", t0, half + "*(" + at("B") + "*c_well+" + at("C") + "*c_sick+" + at("D") + "*c_severe)/(1+disc_c)" + power);
    fill("K", t0, half + "*(" + at("F") + "*c_well+" + at("G") + "*c_sick+" + at("H") + "*c_severe+(" + at("F") + "+" +
                      at("G") + ")*c_treat)/(1+disc_c)" + power);
    fill("L", t0, half + "*(" + at("B") + "*u_well+" + at("C") + "*u_sick+" + at("D") + "*u_severe)/(1+disc_q)" + power);
    fill("M", t0, half + "*(" + at("F") + "*(u_well-u_dec)+" + at("G") + "*(u_sick-u_dec)+" + at("H") +
                      "*u_severe)/(1+disc_q)" + power);

    auto total = [&](const char* column) {
        return std::string("SUM(Cohort!") + column + std::to_string(t0) + ":" + column + std::to_string(last) + ")";
    };
    s << "\n[Results]\nwidth A 36\nwidth B 14\n"
         "A1  Discounted results per patient over " << cycles << " years\n"
      << "A3  Cost, standard care\nB3  =QxOutput(\"" << kOutputs[0] << "\"," << total("J") << ")\n"
      << "A4  Cost, new treatment\nB4  =QxOutput(\"" << kOutputs[1] << "\"," << total("K") << ")\n"
      << "A5  QALYs, standard care\nB5  =QxOutput(\"" << kOutputs[2] << "\"," << total("L") << ")\n"
      << "A6  QALYs, new treatment\nB6  =QxOutput(\"" << kOutputs[3] << "\"," << total("M") << ")\n"
      << "A7  Incremental cost\nB7  =QxOutput(\"" << kOutputs[4] << "\",B4-B3)\n"
      << "A8  Incremental QALYs\nB8  =QxOutput(\"" << kOutputs[5] << "\",B6-B5)\n"
      << "A9  Cost per QALY gained\nB9  =IF(B8>0,B7/B8,\"n/a\")\n";
    // Per-cycle outputs, column by column of the Cohort sheet, in column D.
    const char* perCycle[4][2] = {{"J", "Cost standard care"}, {"K", "Cost new treatment"},
                                  {"L", "QALYs standard care"}, {"M", "QALYs new treatment"}};
    for (int k = 0; k < outputs - 6; ++k) {
        const int column = k / (cycles + 1), cycle = k % (cycles + 1);
        s << "D" << 3 + k << "  =QxOutput(\"" << perCycle[column][1] << " cycle " << cycle << "\",Cohort!"
          << perCycle[column][0] << t0 + cycle << ")\n";
    }
    return s.str();
}

void writeCohortWorkbook(const std::string& path, const CohortShape& shape) {
    examples::writeXlsx(examples::parseWorkbookSpec(cohortCells(shape), "cohort.cells"), path);
}

int cohortFormulaCells(const CohortShape& shape) {
    return formulaCells(examples::parseWorkbookSpec(cohortCells(shape), "cohort.cells"));
}

}  // namespace quorix::bench::cohort
