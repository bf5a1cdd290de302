#pragma once
// The numeric form of a compiled formula: the same program as its Code, with
// every stack slot's kind fixed at compile time (a number, a boolean, a
// constant of the code or a reference of the code), so that numbers run as
// plain doubles without tags, and the common shapes fused (a cell or a
// constant as the right operand, a comparison feeding IF, SUM over
// references). Whatever it cannot run on doubles it hands to the general
// evaluator at the very instruction where the general evaluator would be,
// with the same stack (see Evaluator::runFast), so the results are those of
// the general path bit for bit.
#include <cstdint>
#include <vector>

#include "sheethost/formula/bytecode.h"

namespace quorix::sheet {

// What a slot of the numeric stack holds: its double is the number (Num),
// 0 or 1 (Bool), an index into Code::consts (Const) or into Code::refs (Ref).
enum class SlotKind : uint8_t { Num, Bool, Const, Ref };

enum class FOp : uint8_t {
    PushNum,     // push num (Num)
    PushConst,   // push consts[a] (Const)
    PushRef,     // push refs[a] (Ref)
    Load,        // push cell a; not a number: hand over
    Neg, Percent,
    Add, Sub, Mul, Div, Pow,                      // top two Nums
    AddCell, SubCell, MulCell, DivCell, PowCell,  // top Num with cell a on the right
    AddNum, SubNum, MulNum, DivNum, PowNum,       // top Num with num on the right
    AddCC, SubCC, MulCC, DivCC,                   // push cell a op cell b
    AddCN, SubCN, MulCN, DivCN,                   // push cell a op num
    AddNC, SubNC, MulNC, DivNC,                   // push num op cell a
    Eq, Ne, Lt, Le, Gt, Ge,                       // top two Nums -> Bool
    EqCell, NeCell, LtCell, LeCell, GtCell, GeCell,  // top Num against cell a -> Bool
    EqNum, NeNum, LtNum, LeNum, GtNum, GeNum,        // top Num against num -> Bool
    JumpIfNotEq, JumpIfNotNe, JumpIfNotLt, JumpIfNotLe, JumpIfNotGt, JumpIfNotGe,  // pop two Nums; false -> a
    Jump,        // to a
    IfFalse,     // pop a Num or Bool; zero -> a
    Choose,      // pop a Num or Bool index; jump through targets[a + k - 1] (argc entries)
    Sum, Min, Max,  // builtin a over argc Num, Bool or Ref slots, as it adds and compares
    And, Or,        // builtin a over argc Num or Bool slots -> Bool
    Numeric,     // builtin a's numeric kernel over its argc Num slots; NaN: the general call
    Ifs,         // IFS over argc slots: (Num or Bool condition, Num value) pairs; none true: the general call
    SumProduct,  // SUMPRODUCT of argc Ref slots holding numbers only; anything else: the general call.
                 // num: the cells of each reference when they are of one shape and few, else 0
    Call,        // builtin a of argc slots; a result that is no number is handed over, except that
                 // with b = 1 (the next operation takes the result as a value, as INDEX's often is) a
                 // reference to one cell holding a number stands for that number
    CallExt,     // external slot a of argc slots; likewise
    End,         // the code's end: the top slot is the result
    HandOver,    // what the numeric form does not run: the general evaluator goes on here
};

struct FastInstr {
    FOp op = FOp::HandOver;
    uint16_t argc = 0;
    int32_t a = 0;
    int32_t b = 0;
    int32_t pc = 0;     // the first instruction of the Code this one stands for
    int32_t next = 0;   // the instruction of the Code after those it stands for
    int32_t kinds = 0;  // offset in FastCode::kinds of the stack's kinds before it
    double num = 0;
};

// The last power an instruction computed: the exponents of a model (a
// discount factor's cycle) seldom change between recalculations. Starts
// with 1^1 = 1, which is exact.
struct PowMemo {
    double x = 1, y = 1, r = 1;
};

struct FastCode {
    bool usable = false;  // false: run the general evaluator from the start
    // Its machine code's operands (calc/native/): the byte offsets from the
    // first cell of the cells it reads, in the order of its instructions.
    std::vector<int64_t> cellOffsets;
    mutable std::vector<PowMemo> memos;  // one per power instruction (its b)
    std::vector<FastInstr> instrs;
    std::vector<int32_t> targets;  // Choose's jump tables, as indices into instrs
    std::vector<SlotKind> kinds;   // the stack's kinds before each instruction, one run per instruction
    int32_t maxStack = 0;

    // The number of stack slots before instruction i.
    int32_t depthAt(size_t i) const {
        const size_t end = i + 1 < instrs.size() ? size_t(instrs[i + 1].kinds) : kinds.size();
        return int32_t(end - size_t(instrs[i].kinds));
    }
};

// How many cells an instruction reads: the cell a (and b for the CC forms),
// or for SUMPRODUCT every cell of its references, position by position.
constexpr int cellOperandCount(const FastInstr& p) {
    const FOp op = p.op;
    if (op == FOp::Load || (op >= FOp::AddCell && op <= FOp::PowCell) || (op >= FOp::AddCN && op <= FOp::DivNC) ||
        (op >= FOp::EqCell && op <= FOp::GeCell))
        return 1;
    if (op == FOp::SumProduct) return p.argc * int(p.num);
    return op >= FOp::AddCC && op <= FOp::DivCC ? 2 : 0;
}

// SUMPRODUCT's references at most this many cells each run as machine code
// with every cell an operand.
constexpr int kMostSumProductCells = 64;

// x^y as the numeric form takes it, through the instruction's memo; NaN
// when the general rules give something else than a number.
double powThroughMemo(PowMemo& memo, double x, double y);

// The builtins the numeric form runs itself, by id.
struct FastBuiltins {
    int32_t sum = -1, min = -1, max = -1, andId = -1, orId = -1, notId = -1, ifs = -1, sumProduct = -1;
    static FastBuiltins lookUp();
};

// The numeric form of a formula's code. Array formulas (evaluated
// element-wise from the start) are not to be compiled.
FastCode compileFast(const Code& code, const FastBuiltins& builtins);

}  // namespace quorix::sheet
