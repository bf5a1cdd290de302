#include "bench/realistic/realisticworkbook.h"

#include <charconv>
#include <sstream>
#include <stdexcept>

#include "bench/support/modelfile.h"
#include "examples/generate/workbookspec.h"
#include "examples/generate/xlsxwriter.h"

namespace quorix::bench::realistic {

namespace {

constexpr int kFirstInputRow = 4;
constexpr int kFirstAgeRow = 5;  // age 0 of the life table
constexpr int kTraceRow = 8;     // cycle 0 of a strategy's trace

const char* formCaption(Form f) {
    switch (f) {
        case Form::beta: return "Beta(alpha1, alpha2)";
        case Form::gamma: return "Gamma(shape, scale)";
        case Form::lognormal: return "Lognormal(mean, stdev)";
        case Form::normal: return "Normal(mean, stdev)";
        case Form::normalFloor0: return "Normal(mean, stdev), at least 0";
        case Form::hazardRatio: return "Lognormal(HR, SE of log HR)";
    }
    return "";
}

std::string drawFormula(Form f, int row) {
    const std::string p1 = "D" + std::to_string(row), p2 = "E" + std::to_string(row);
    switch (f) {
        case Form::beta: return "QxBeta(" + p1 + "," + p2 + ")";
        case Form::gamma: return "QxGamma(" + p1 + "," + p2 + ")";
        case Form::lognormal: return "QxLognormal(" + p1 + "," + p2 + ")";
        case Form::normal: return "QxNormal(" + p1 + "," + p2 + ")";
        case Form::normalFloor0: return "MAX(0,QxNormal(" + p1 + "," + p2 + "))";
        case Form::hazardRatio: return "EXP(QxNormal(LN(" + p1 + ")," + p2 + "))";
    }
    return "";
}

// The shortest text that reads back as the same number, as a person would
// type it (0.55, not 0.55000000000000004).
std::string num(double x) {
    char text[32];
    return {text, std::to_chars(text, text + sizeof text, x).ptr};
}

std::string sheetRef(const std::string& sheet) { return "'" + sheet + "'!"; }

// Where things are on the Inputs sheet.
struct InputsLayout {
    int derived;   // the first derived or fixed number, after the inputs
    int strategy;  // the strategy table's row of standard care
    explicit InputsLayout(int inputs) : derived(kFirstInputRow + inputs + 1), strategy(derived + 9) {}
    static int input(int i) { return kFirstInputRow + i; }
    static std::string at(int row) { return "Inputs!$C$" + std::to_string(row); }
    static std::string inputRef(int i) { return at(input(i)); }
    std::string rateWs() const { return at(derived); }
    std::string rateSv() const { return at(derived + 1); }
    std::string startAge() const { return at(derived + 2); }
    std::string shareMale() const { return at(derived + 3); }
};

void writeInputs(std::ostringstream& s, const Shape& shape, const std::vector<Input>& inputs, const InputsLayout& at) {
    s << "[Inputs]\nwidth A 48\nwidth B 30\n"
         "A1  Inputs (the random ones drawn once per iteration)\n"
         "A3  Parameter\nB3  Distribution\nC3  Value\nD3  Parameter 1\nE3  Parameter 2\n";
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const int row = InputsLayout::input(static_cast<int>(i));
        s << "A" << row << "  " << inputs[i].label << "\nB" << row << "  " << formCaption(inputs[i].form) << "\nC" << row
          << "  =" << drawFormula(inputs[i].form, row) << "\nD" << row << "  " << num(inputs[i].p1) << "\nE" << row << "  "
          << num(inputs[i].p2) << "\n";
    }
    const int d = at.derived;
    s << "A" << d << "  Annual rate Well -> Sick at age 60\nC" << d << "  =-LN(1-C" << InputsLayout::input(p_ws) << ")\n"
      << "A" << d + 1 << "  Annual rate Sick -> Severe at age 60\nC" << d + 1 << "  =-LN(1-C"
      << InputsLayout::input(p_sv) << ")\n"
      << "A" << d + 2 << "  Age at start\nC" << d + 2 << "  " << num(kStartAge) << "\n"
      << "A" << d + 3 << "  Share of men\nC" << d + 3 << "  " << num(kShareMale) << "\n"
      << "A" << d + 4 << "  Cycles (years)\nC" << d + 4 << "  " << shape.cycles << "\n"
      << "A" << d + 5 << "  Discount rate of costs\nC" << d + 5 << "  " << num(kDiscountCosts) << "\n"
      << "A" << d + 6 << "  Discount rate of QALYs\nC" << d + 6 << "  " << num(kDiscountQalys) << "\n"
      << "A" << d + 7 << "  Willingness to pay per QALY\nC" << d + 7 << "  " << num(kWillingnessToPay) << "\n";
    const int t = at.strategy;
    s << "A" << t - 1 << "  Strategy\nB" << t - 1 << "  Hazard ratio of progression\nC" << t - 1
      << "  Annual drug cost\nD" << t - 1 << "  Years on treatment\nE" << t - 1 << "  Adverse event cost\nF" << t - 1
      << "  Adverse event QALYs lost\n"
      << "A" << t << "  " << strategyName(0) << "\nB" << t << "  1\nC" << t << "  0\nD" << t << "  0\nE" << t
      << "  0\nF" << t << "  0\n";
    for (int k = 1; k < shape.strategies; ++k) {
        const int row = t + k;
        const int first = kCommonInputs + (k - 1) * kInputsPerTreatment;
        const Treatment tr = treatment(k);
        s << "A" << row << "  " << strategyName(k) << "\nB" << row << "  =C" << InputsLayout::input(first) << "\nC"
          << row << "  " << num(tr.drugCost) << "\nD" << row << "  " << tr.years << "\nE" << row << "  =C"
          << InputsLayout::input(first + 1) << "*C" << InputsLayout::input(first + 2) << "\nF" << row << "  =C"
          << InputsLayout::input(first + 1) << "*C" << InputsLayout::input(u_ae) << "\n";
    }
    s << "\nname cycles = Inputs!$C$" << d + 4 << "\nname disc_c = Inputs!$C$" << d + 5
      << "\nname disc_q = Inputs!$C$" << d + 6 << "\nname wtp = Inputs!$C$" << d + 7 << "\n\n";
}

void writeLifeTable(std::ostringstream& s) {
    s << "[Life table]\n"
         "A1  Annual mortality rate by age (ages above the last row take its rates)\n"
         "A4  Age\nB4  Men\nC4  Women\n";
    for (int age = 0; age < kLifeTableRows; ++age) {
        const int row = kFirstAgeRow + age;
        s << "A" << row << "  " << age << "\nB" << row << "  " << num(maleMortality(age)) << "\nC" << row << "  "
          << num(femaleMortality(age)) << "\n";
    }
    s << "\n";
}

void writeTrace(std::ostringstream& s, const Shape& shape, int k, const InputsLayout& at) {
    const int t0 = kTraceRow, last = kTraceRow + shape.cycles;
    const std::string r0 = std::to_string(t0);
    const int tableRow = at.strategy + k;
    auto table = [&](char column) { return std::string("Inputs!$") + column + "$" + std::to_string(tableRow); };
    auto fill = [&](char column, int from, const std::string& formula) {
        s << column << from << ":" << column << last << "  =" << formula << "\n";
    };
    const std::string lifeAges = "'Life table'!$A$" + std::to_string(kFirstAgeRow) + ":$A$" +
                                 std::to_string(kFirstAgeRow + kLifeTableRows - 1);
    const std::string lifeTable = "'Life table'!$A$" + std::to_string(kFirstAgeRow) + ":$C$" +
                                  std::to_string(kFirstAgeRow + kLifeTableRows - 1);
    const std::string women = "'Life table'!$C$" + std::to_string(kFirstAgeRow) + ":$C$" +
                              std::to_string(kFirstAgeRow + kLifeTableRows - 1);
    const std::string pSw = InputsLayout::inputRef(p_sw);

    s << "[" << strategyName(k) << "]\nwidth A 30\n"
      << "A1  Markov trace, " << strategyName(k) << ": state membership at the start of each cycle\n"
      << "A2  Hazard ratio of progression on treatment\nB2  =" << table('B') << "\nD2  Annual drug cost\nE2  ="
      << table('C') << "\nG2  Years on treatment\nH2  =" << table('D') << "\n"
      << "J3  Annual cost by state\nK3  =" << InputsLayout::inputRef(c_well) << "\nL3  =" << InputsLayout::inputRef(c_sick)
      << "\nM3  =" << InputsLayout::inputRef(c_severe) << "\nN3  0\n"
      << "J4  Utility by state\nK4  =" << InputsLayout::inputRef(u_well) << "\nL4  =" << InputsLayout::inputRef(u_sick)
      << "\nM4  =" << InputsLayout::inputRef(u_severe) << "\nN4  0\n"
      << "A5  Total discounted cost\nB5  =SUM(U" << t0 << ":U" << last << ")+" << table('E') << "\n"
      << "A6  Total discounted QALYs\nB6  =SUM(V" << t0 << ":V" << last << ")-" << table('F') << "\n"
      << "A7  Cycle\nB7  Age\nC7  Background mortality rate\nD7  On treatment\nE7  Progression rate factor\n"
         "F7  P(Well -> Sick)\nG7  P(Sick -> Severe)\nH7  P(death | Well)\nI7  P(death | Sick)\nJ7  P(death | Severe)\n"
         "K7  Well\nL7  Sick\nM7  Severe\nN7  Dead\nO7  Severe events\nP7  Half-cycle weight\n"
         "Q7  Discount factor, costs\nR7  Discount factor, QALYs\nS7  Cost\nT7  QALYs\nU7  Discounted cost\n"
         "V7  Discounted QALYs\n";
    s << "A" << r0 << "  0\nK" << r0 << "  1\nL" << r0 << "  0\nM" << r0 << "  0\nN" << r0 << "  0\nO" << r0 << "  0\n";
    fill('A', t0 + 1, "A" + r0 + "+1");
    fill('B', t0, at.startAge() + "+A" + r0);
    fill('C', t0, at.shareMale() + "*VLOOKUP(B" + r0 + "," + lifeTable + ",2,TRUE)+(1-" + at.shareMale() +
                      ")*INDEX(" + women + ",MATCH(B" + r0 + "," + lifeAges + ",1))");
    fill('D', t0, "IF(AND($H$2>0,A" + r0 + "<$H$2),1,0)");
    fill('E', t0, "EXP(" + InputsLayout::inputRef(age_coef) + "*(B" + r0 + "-" + at.startAge() + "))*IF(D" + r0 +
                      "=1,$B$2,1)");
    fill('F', t0, "1-EXP(-" + at.rateWs() + "*E" + r0 + ")");
    fill('G', t0, "MIN(1-" + pSw + ",1-EXP(-" + at.rateSv() + "*E" + r0 + "))");
    fill('H', t0, "1-EXP(-C" + r0 + ")");
    fill('I', t0, "1-EXP(-C" + r0 + "*" + InputsLayout::inputRef(hr_death_sick) + ")");
    fill('J', t0, "1-EXP(-C" + r0 + "*" + InputsLayout::inputRef(hr_death_severe) + ")");
    // Each cycle's trace from the one before: death first, then moves among the living.
    auto prev = [&](char column) { return std::string(1, column) + r0; };
    fill('K', t0 + 1, prev('K') + "*(1-" + prev('H') + ")*(1-" + prev('F') + ")+" + prev('L') + "*(1-" + prev('I') +
                          ")*" + pSw);
    fill('L', t0 + 1, prev('K') + "*(1-" + prev('H') + ")*" + prev('F') + "+" + prev('L') + "*(1-" + prev('I') +
                          ")*(1-" + pSw + "-" + prev('G') + ")");
    fill('M', t0 + 1, prev('L') + "*(1-" + prev('I') + ")*" + prev('G') + "+" + prev('M') + "*(1-" + prev('J') + ")");
    fill('N', t0 + 1, prev('N') + "+" + prev('K') + "*" + prev('H') + "+" + prev('L') + "*" + prev('I') + "+" +
                          prev('M') + "*" + prev('J'));
    fill('O', t0 + 1, prev('L') + "*(1-" + prev('I') + ")*" + prev('G'));
    fill('P', t0, "IF(OR(A" + r0 + "=0,A" + r0 + "=cycles),0.5,1)");
    fill('Q', t0, "1/(1+disc_c)^A" + r0);
    fill('R', t0, "1/(1+disc_q)^A" + r0);
    fill('S', t0, "SUMPRODUCT(K" + r0 + ":N" + r0 + ",$K$3:$N$3)+D" + r0 + "*$E$2*(K" + r0 + "+L" + r0 + ")+O" + r0 +
                      "*" + InputsLayout::inputRef(c_event));
    fill('T', t0, "SUMPRODUCT(K" + r0 + ":N" + r0 + ",$K$4:$N$4)-O" + r0 + "*" + InputsLayout::inputRef(u_event));
    fill('U', t0, "S" + r0 + "*P" + r0 + "*Q" + r0);
    fill('V', t0, "T" + r0 + "*P" + r0 + "*R" + r0);
    s << "\n";
}

void writeResults(std::ostringstream& s, const Shape& shape) {
    const std::vector<std::string> names = outputNames(shape.strategies);
    s << "[Results]\nwidth A 24\n"
         "A1  Discounted results per patient over " << shape.cycles << " years\n"
         "A3  Strategy\nB3  Cost\nC3  QALYs\nD3  Incremental cost\nE3  Incremental QALYs\n"
         "F3  Cost per QALY gained\nG3  Incremental net benefit\n";
    for (int k = 0; k < shape.strategies; ++k) {
        const int row = 4 + k;
        const std::string sheet = sheetRef(strategyName(k)), r = std::to_string(row);
        s << "A" << row << "  " << strategyName(k) << "\nB" << row << "  =QxOutput(\"" << names[2 * k] << "\"," << sheet
          << "$B$5)\nC" << row << "  =QxOutput(\"" << names[2 * k + 1] << "\"," << sheet << "$B$6)\n";
        if (k == 0) continue;
        s << "D" << row << "  =B" << r << "-$B$4\nE" << row << "  =C" << r << "-$C$4\n"
          << "F" << row << "  =IF(AND(D" << r << "<=0,E" << r << ">=0),\"dominant\",IF(AND(D" << r << ">=0,E" << r
          << "<=0),\"dominated\",D" << r << "/E" << r << "))\n"
          << "G" << row << "  =QxOutput(\"" << names[2 * shape.strategies + k - 1] << "\",E" << r << "*wtp-D" << r
          << ")\n";
    }
}

}  // namespace

std::string realisticCells(const Shape& shape) {
    if (shape.strategies < 2 || shape.strategies > kMaxStrategies)
        throw std::invalid_argument("the realistic model has 2 to " + std::to_string(kMaxStrategies) + " strategies");
    if (shape.cycles < 1 || shape.cycles > kMaxCycles)
        throw std::invalid_argument("the realistic model has 1 to " + std::to_string(kMaxCycles) + " cycles");
    const std::vector<Input> inputs = modelInputs(shape.strategies);
    const InputsLayout at(static_cast<int>(inputs.size()));
    std::ostringstream s;
    s << "# Realistic benchmark model: " << shape.strategies << " strategies, states Well, Sick, Severe, Dead,\n"
         "# " << shape.cycles << " yearly cycles from age 60, a life table, discounted costs and QALYs with the\n"
         "# half-cycle correction. Written by quorix-bench-realistic; see bench/realistic/realisticparams.h.\n\n";
    writeInputs(s, shape, inputs, at);
    writeLifeTable(s);
    for (int k = 0; k < shape.strategies; ++k) writeTrace(s, shape, k, at);
    writeResults(s, shape);
    return s.str();
}

void writeRealisticWorkbook(const std::string& path, const Shape& shape) {
    examples::writeXlsx(examples::parseWorkbookSpec(realisticCells(shape), "realistic.cells"), path);
}

int realisticFormulaCells(const Shape& shape) {
    return formulaCells(examples::parseWorkbookSpec(realisticCells(shape), "realistic.cells"));
}

}  // namespace quorix::bench::realistic
