#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sheethost/calc/external.h"
#include "sheethost/calc/fastcode.h"
#include "sheethost/calc/native/nativecode.h"
#include "sheethost/calc/order.h"
#include "sheethost/formula/bytecode.h"
#include "sheethost/model/workbook.h"

namespace quorix::sheet {

class Evaluator;

// Compiles a workbook's formulas once per structural change and recalculates
// them: calculateFull() evaluates every formula exactly once in the fixed
// order of evaluationOrder().
class Engine {
public:
    explicit Engine(Workbook& wb);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Workbook& workbook() { return wb_; }
    const Workbook& workbook() const { return wb_; }

    // Compiles and orders the formulas if the workbook's structure changed.
    void prepare();
    // The workbook was replaced as a whole (reloaded from its file): compile it afresh.
    void workbookReplaced() { preparedVersion_ = 0; }
    // One full recalculation. Returns false, doing nothing, when asked while a
    // recalculation is already running (from inside a function it called).
    bool calculateFull();
    bool calculating() const { return calculating_; }

    // Formulas run in their numeric form where they can (calc/fastcode.h);
    // off, every formula runs on the general evaluator. The results are the
    // same either way; the switch is there to show it.
    void setFastPath(bool on) { fastPath_ = on; }
    bool fastPath() const { return fastPath_; }
    // The numeric form runs as machine code where the processor allows
    // (calc/native/); off, it is interpreted. The results are the same.
    void setNativeCode(bool on) {
        nativeCode_ = on;
        preparedVersion_ = 0;
    }
    bool nativeCode() const { return nativeCode_; }
    // How many formulas of the last preparation run as machine code.
    size_t nativeFormulas() const { return nativeFormulas_; }

    // Formula indices (Workbook::formulas()) in evaluation order.
    const std::vector<int32_t>& evaluationOrder();
    // Parse failures, unknown functions and names, cycles: each listed once.
    const std::vector<std::string>& problems();

    // External functions (see calc/external.h).
    int32_t registerFunction(ExternalFunction f);
    bool unregisterFunction(std::string_view name);
    const ExternalRegistry& externals() const { return externals_; }

    // The cell whose formula is being evaluated; none outside a recalculation
    // and during calls made by name.
    std::optional<CellAddress> caller() const { return caller_; }

    // Calls a built-in or registered function by name, outside any cell
    // (macros, automation). Arguments pass as given. #NAME? when unknown.
    Value callFunction(std::string_view name, std::span<const Value> args);

    // Evaluates a formula text as if it stood in `at`, without storing it.
    // Throws FormulaSyntaxError when the text does not parse.
    Value evaluate(std::string_view formula, const CellAddress& at = {});

    double random();  // uniform in [0, 1)
    void seedRandom(uint64_t seed) { rng_.seed(seed); }

    // Reading and writing by address text: "Sheet1!B3", or "B3" on the first sheet.
    std::optional<CellAddress> resolveAddress(std::string_view text) const;

    // Set by the engine while a formula is evaluated; used by functions.
    void setCaller(std::optional<CellAddress> c) { caller_ = c; }

private:
    void evaluateFormula(int32_t f, Evaluator& ev, const std::optional<Value>& fixed = std::nullopt);
    // One step of the recalculation: a formula, in evaluation order.
    struct Step {
        int32_t formula = 0;
        int32_t cell = 0;  // the anchor's cell id
        CellAddress anchor;
        const FastCode* fast = nullptr;  // null: the general evaluator (array formulas, cycles)
        // Machine code of the run of steps this one belongs to, entered here,
        // and the step after the run's last.
        native::RunEntry native = nullptr;
        int32_t runEnd = 0;
    };
    void buildSteps();
    void buildNativeRuns();
    void evaluateFast(const Step& step, Evaluator& ev, int32_t start = 0);
    // Runs the machine code from step i; returns the last step it covered.
    size_t runNative(size_t i, Evaluator& ev);
    void evaluateCycle(const std::vector<int32_t>& cycle, Evaluator& ev);
    [[gnu::noinline]] void reportCutArray(int32_t f, const Matrix& result);
    Evaluator& evaluatorForDepth();

    Workbook& wb_;
    ExternalRegistry externals_;
    std::vector<Code> codes_;
    std::vector<FastCode> fastCodes_;
    native::NativeArena nativeArena_;  // the machine code of fastCodes_
    std::vector<Step> steps_;
    bool fastPath_ = true;
    bool nativeCode_ = true;
    size_t nativeFormulas_ = 0;
    int32_t fastStack_ = 0, fastLocals_ = 0, fastNumbers_ = 0;  // the largest of the fast steps
    std::vector<int32_t> anchorIds_;  // cell id of each formula's anchor
    std::vector<uint8_t> cutWarned_;  // array formulas whose larger result was reported as cut
    EvaluationOrder order_;
    std::vector<std::string> problems_;
    uint64_t preparedVersion_ = 0;
    bool calculating_ = false;
    int depth_ = 0;
    std::vector<std::unique_ptr<Evaluator>> evaluators_;
    std::optional<CellAddress> caller_;
    std::mt19937_64 rng_{0x5eed};
};

}  // namespace quorix::sheet
