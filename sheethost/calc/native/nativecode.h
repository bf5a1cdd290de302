#pragma once
// The numeric form of formulas (calc/fastcode.h) as x86-64 machine code.
// Each FastCode becomes one function over the same stack slots, kept in
// SSE registers, doing for numbers exactly what the interpreter does
// (Evaluator::runFast): the same operations in the same order, so the same
// bits. Whatever it does not do itself (calls, sums over references, CHOOSE,
// a cell that is no number, an operation whose result the general rules
// turn into an error or round) it leaves to the interpreter at that very
// instruction, which runs it again from the same stack: nothing it skips has
// a side effect.
//
// The functions of one recalculation order live in one arena, mapped
// executable once they are all written.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "sheethost/calc/fastcode.h"
#include "sheethost/calc/native/x64emitter.h"

namespace quorix::sheet::native {

// False where there is no native form (another processor than x86-64).
bool available();

class NativeArena {
public:
    NativeArena() = default;
    ~NativeArena();
    NativeArena(NativeArena&& other) noexcept;
    NativeArena& operator=(NativeArena&& other) noexcept;
    NativeArena(const NativeArena&) = delete;
    NativeArena& operator=(const NativeArena&) = delete;

    // Writes fast's function, or finds one of the same shape; false (fast
    // left to the interpreter) when it needs more slots than registers.
    bool add(FastCode& fast);
    // Maps the code and sets every added FastCode's `native`. When the
    // system refuses executable memory they stay with the interpreter.
    void finish();
    size_t codeBytes() const { return size_; }

private:
    static constexpr size_t kNoFunction = size_t(-1);
    X64Emitter emitter_;
    std::vector<std::pair<FastCode*, size_t>> pending_;
    std::unordered_map<std::string, size_t> shapes_;  // a function's offset by its shape, or kNoFunction
    void* memory_ = nullptr;
    size_t size_ = 0;
};

}  // namespace quorix::sheet::native
