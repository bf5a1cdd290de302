#pragma once
#include <cstdint>
#include <vector>

#include "sheethost/model/value.h"

namespace quorix::sheet {

enum class Op : uint8_t {
    Num,           // push num
    Const,         // push consts[a]
    Load,          // push the value of cell a
    Ref,           // push refs[a] as a reference
    Neg, Plus, Percent,
    Add, Sub, Mul, Div, Pow, Concat, Eq, Ne, Lt, Le, Gt, Ge,
    Range,         // two references -> their bounding area
    Union,         // two references -> one of all their areas
    Intersect,     // two references -> their common cells
    Call,          // built-in a with argc arguments
    CallNoAreas,   // as Call, for a built-in that takes no multi-area reference: such arguments become #VALUE!
    CallExt,       // external slot a with argc arguments
    Jump,          // to a
    IfFalse,       // pop; error -> push it, jump b; false -> jump a
    IfNotError,    // top is no error -> jump a; else pop
    IfNotNA,       // top is not #N/A -> jump a; else pop
    ArrayMode,     // evaluate what follows element-wise (a = 1) or as scalars (a = 0)
    Choose,        // pop index; jump to the index-th of the argc Jumps that follow; errors -> jump b
    StoreLocal,    // pop into local slot a (a LET name)
    LoadLocal,     // push local slot a
    Invoke,        // call lambda a with argc arguments
    LambdaHelper,  // MAP, REDUCE ... (kind b) of argc arguments and lambda a
};

// The functions that call a lambda for each element, row, column or cell,
// and GROUPBY, which calls one for each group.
enum class LambdaHelperKind : int32_t { Map, Reduce, Scan, ByRow, ByCol, MakeArray, GroupBy, PivotBy };

// A LAMBDA compiled into the formula's own code: its body is the
// instructions [begin, end), reading its parameters from local slots
// [firstSlot, firstSlot + params); the body's own LET names and inner
// lambdas use the slots up to slotEnd.
struct Lambda {
    int32_t begin = 0, end = 0;
    int32_t firstSlot = 0, params = 0, slotEnd = 0;
    int32_t maxStack = 0;
};

struct Instr {
    Op op = Op::Num;
    uint16_t argc = 0;
    int32_t a = 0;
    int32_t b = 0;
    double num = 0;
};

// A formula compiled for one cell: everything resolved to cell ids, built-in
// ids and external slots, so evaluation looks nothing up by name.
struct Code {
    std::vector<Instr> instrs;
    std::vector<Value> consts;
    std::vector<RangeRef> refs;
    std::vector<int32_t> precedentCells;
    std::vector<RangeRef> precedentRanges;
    bool isVolatile = false;
    bool dynamicRefs = false;
    int32_t maxStack = 0;
    int32_t locals = 0;  // LET names, each a slot evaluated once
    std::vector<Lambda> lambdas;
};

// A workbook holds a Code per formula, millions of them at the host's
// limits: each keeps no more room than it holds.
inline void shrinkToFit(Code& code) {
    code.instrs.shrink_to_fit();
    code.consts.shrink_to_fit();
    code.refs.shrink_to_fit();
    code.precedentCells.shrink_to_fit();
    code.precedentRanges.shrink_to_fit();
    code.lambdas.shrink_to_fit();
}

// What only the ordering of the formulas reads, let go once it is done.
inline void releasePrecedents(Code& code) {
    std::vector<int32_t>().swap(code.precedentCells);
    std::vector<RangeRef>().swap(code.precedentRanges);
}

}  // namespace quorix::sheet
