#pragma once
// The numeric form of formulas (calc/fastcode.h) as x86-64 machine code.
//
// Each FastCode shape (formulas filled down or across share one) becomes a
// function over the same stack slots, kept in SSE registers, doing for
// numbers exactly what the interpreter does (Evaluator::runFast): the same
// operations in the same order, so the same bits. Whatever it does not do
// itself (calls, sums over references, CHOOSE, a cell that is no number, an
// operation whose result the general rules turn into an error or round) it
// leaves to the interpreter at that very instruction, which runs it again
// from the same stack: nothing it skips has a side effect.
//
// Consecutive steps of the recalculation order whose formulas all have
// machine code form a run: one more function calls their shapes in turn,
// each with its own cells, and stores each result in its cell. A run can be
// entered at any of its steps.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "sheethost/calc/fastcode.h"
#include "sheethost/calc/native/x64emitter.h"
#include "sheethost/formula/bytecode.h"
#include "sheethost/model/workbook.h"

namespace quorix::sheet {
class Value;
}

namespace quorix::sheet::native {

// False where there is no native form (another processor than x86-64).
bool available();
// False when QUORIX_NATIVE_CODE is 0: every formula is then interpreted,
// with the same results (to rule the machine code out when in doubt).
bool wantedByEnvironment();

// Runs the steps of a run from the one it was entered at. Returns -1 when
// the run's last step is done; else, for the step that needs the
// interpreter, its index in the recalculation's steps times 2^32 plus the
// instruction to go on with (its stack's slots in `stack`), or plus
// kStoreResult when only the storing is left (the number in stack[0]: the
// cell held something that needs releasing).
using RunEntry = int64_t (*)(double* stack, const Value* cells);
constexpr uint32_t kStoreResult = 0xFFFF'FFFFu;

struct RunStep {
    const FastCode* fast;
    int32_t cell;        // the formula's cell id
    int32_t stepIndex;   // in the recalculation's steps
    RunEntry* entry;     // set by finish()
};

class NativeArena {
public:
    NativeArena() = default;
    ~NativeArena();
    NativeArena(NativeArena&& other) noexcept;
    NativeArena& operator=(NativeArena&& other) noexcept;
    NativeArena(const NativeArena&) = delete;
    NativeArena& operator=(const NativeArena&) = delete;

    // Writes fast's shape function, or finds one of the same shape, and
    // fills fast.cellOffsets (code and wb give the cells of its ranges); false (fast left to the interpreter) when it
    // needs more slots than there are registers.
    bool add(FastCode& fast, const Code& code, const Workbook& wb);
    // One run over steps whose FastCodes were added; false when a cell lies
    // beyond the reach of a displacement (the steps stay interpreted).
    bool addRun(const std::vector<RunStep>& steps);
    // Maps the code and sets the runs' entries. When the system refuses
    // executable memory they stay null and the steps interpreted.
    void finish();

private:
    static constexpr size_t kNoFunction = size_t(-1);
    X64Emitter emitter_;
    std::unordered_map<std::string, size_t> shapes_;      // a function's offset by its shape, or kNoFunction
    std::unordered_map<const FastCode*, size_t> shapeOf_;  // each added FastCode's function
    std::vector<std::pair<RunEntry*, size_t>> entries_;
    void* memory_ = nullptr;
    size_t size_ = 0;
};

}  // namespace quorix::sheet::native
