#pragma once
#include <vector>

#include "sheethost/calc/context.h"
#include "sheethost/calc/external.h"
#include "sheethost/calc/fastcode.h"
#include "sheethost/formula/bytecode.h"

namespace quorix::sheet {

// Runs compiled formulas on a reusable value stack: once the stack has grown
// to the deepest formula, numeric formulas evaluate without allocating.
class Evaluator {
public:
    Value run(const Code& code, CallContext& ctx, const ExternalRegistry& externals);

    // Runs the numeric form of the same code (calc/fastcode.h): true with the
    // number in `out`, or false with any other result in `other`. Whatever
    // the numeric form cannot run, the general evaluator runs from there on.
    // It starts at instruction `start` with the numeric stack's slots below
    // it in numberStack() (where the machine code leaves them), or at 0.
    // The codes must fit what reserve() was last given: the numeric form
    // does not check the stacks' sizes itself.
    bool runFast(const FastCode& fast, const Code& code, int32_t start, CallContext& ctx,
                 const ExternalRegistry& externals, double& out, Value& other);
    void reserve(int32_t stack, int32_t locals, int32_t numbers);
    double* numberStack() { return numbers_.data(); }

private:
    friend class LambdaRun;
    Value exec(const Code& code, int32_t begin, int32_t end, int sp0, CallContext& ctx, const ExternalRegistry& externals,
               int spStart = -1);
    bool handOver(const FastCode& fast, const Code& code, const FastInstr& at, int32_t pc, int sp, Value* top,
                  CallContext& ctx, const ExternalRegistry& externals, double& out, Value& other);
    void materialize(const FastCode& fast, const Code& code, const FastInstr& at, int from, int to);
    Value invoke(const Code& code, int32_t lambda, const Value* args, int argc, int sp, CallContext& ctx,
                 const ExternalRegistry& externals);
    Value callBuiltin(int32_t id, Value* args, int argc, CallContext& ctx);
    Value callExternal(const ExternalRegistry::Slot& slot, Value* args, int argc, CallContext& ctx);
    std::vector<Value> stack_;
    std::vector<double> numbers_;  // the numeric form's stack
    std::vector<Value> locals_;
    std::vector<Value> savedLocals_;  // the slots of lambdas being run, while they call themselves
    int lambdaDepth_ = 0;
};

}  // namespace quorix::sheet
