// The numeric form of a formula (calc/fastcode.h) on a stack of plain
// doubles. Each operation does exactly what the general evaluator does for
// numbers; anything else (a cell that is no number, an error result, an
// operation the numeric form lacks) goes to the general evaluator at the
// same instruction with the same stack.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "sheethost/calc/coerce.h"
#include "sheethost/calc/evaluator.h"
#include "sheethost/calc/operators.h"
#include "sheethost/functions/registry.h"

namespace quorix::sheet {

namespace {

// x + y and x - y as the general evaluator takes them for two numbers.
inline bool plainSum(double x, double r) { return !(r != 0 && std::fabs(r) < 1e-15 * std::fabs(x)); }

// One arithmetic operation on two numbers. False when the general rules
// give something else than r (an error, or a sum rounded to 0): `slow` then
// holds the result.
template <FOp Kind>
inline bool arith(double x, double y, double& r) {
    // The test r - r == 0 holds only for a finite r, since infinity or NaN minus itself is NaN.
    // plainSum rejects a nonzero sum far smaller than its first operand: 0.30000000000000004 - 0.3
    // gives about 5.55e-17, below 1e-15 * 0.3, so it takes the slow path.
    if constexpr (Kind == FOp::Add) {
        r = x + y;
        return plainSum(x, r) && r - r == 0;
    } else if constexpr (Kind == FOp::Sub) {
        r = x - y;
        return plainSum(x, r) && r - r == 0;
    } else if constexpr (Kind == FOp::Mul) {
        r = x * y;
        return r - r == 0;
    } else if constexpr (Kind == FOp::Div) {
        r = x / y;
        // A zero divisor, including -0.0, never stays on the fast path. A finite quotient of a
        // nonzero divisor does.
        return y != 0 && r - r == 0;
    } else {
        // As arithmetic(Op::Pow): 0^0 and 0^negative are errors, the result
        // goes through numberResult.
        if (x == 0 && y <= 0) return false;
        // Reached only when x is not zero or y is positive, so 0^0 and 0^-1 never get here.
        r = std::pow(x, y);
        // Overflow to infinity and NaN results, such as a negative base with a fractional
        // exponent, fail this test and go the general way.
        if (!(r - r == 0)) return false;
        // Turns -0.0 into +0.0. For example, (-1e-200)^3 underflows to -0.0 and is stored as 0.
        if (r == 0) r = 0.0;
        return true;
    }
}

// Indexed by a kind's distance from FOp::Add in QX_SLOW, so FOp's Add..Pow must keep the order of
// this table.
constexpr Op kOpOf[] = {Op::Add, Op::Sub, Op::Mul, Op::Div, Op::Pow};

// Compares bit patterns rather than values, so 0.0 and -0.0 get separate memo entries, and a NaN
// operand can match a stored NaN.
inline bool sameBits(double a, double b) {
    uint64_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// A power through the instruction's memo: the same operands, bit for bit,
// give the same result.
inline bool powMemo(PowMemo& m, double x, double y, double& r) {
    // A hit returns the stored result without calling pow again.
    if (sameBits(x, m.x) && sameBits(y, m.y)) {
        r = m.r;
        return true;
    }
    // A failing pair is never stored, so the memo keeps its last good entry and an erroring pair
    // is recomputed on each call.
    if (!arith<FOp::Pow>(x, y, r)) return false;
    m = {x, y, r};
    return true;
}

// SUM, MIN or MAX of the slots [from, to): false when a reference holds an
// error or the result is not finite.
bool fold(FOp op, const SlotKind* kinds, const double* s, int from, int to, const Code& code, const Workbook& wb,
          double& out) {
    // acc starts at 0, so MIN or MAX over arguments that give no number at all yields 0. Text and
    // other stored non-numbers are skipped.
    double acc = 0;
    bool any = false, plain = true;
    auto take = [&](double x) {
        if (op == FOp::Sum) acc += x;
        else if (!any || (op == FOp::Max ? x > acc : x < acc)) acc = x;
        any = true;
    };
    for (int k = from; k < to; ++k) {
        // A direct slot is a Num or Bool here, because the compiler picks these folds only without
        // Const slots. A boolean therefore counts as 0 or 1.
        if (kinds[k] != SlotKind::Ref) {
            take(s[k]);
            continue;
        }
        // A Ref slot holds the index of its range in code.refs.
        forEachStoredCell(wb, code.refs[size_t(s[k])], [&](const Value& v) {
            if (v.isNumber()) take(v.num());
            else if (v.isError()) plain = false;
        });
    }
    // An error anywhere, or an infinite or NaN total, sends the call to the builtin.
    if (!plain || !(acc - acc == 0)) return false;
    // Normalizes -0.0 to 0, for example MIN(-0.0).
    out = acc == 0 ? 0.0 : acc;
    return true;
}

// SUMPRODUCT of the references [from, to) as the builtin computes it, row
// by row and each product in argument order: false unless they have one
// shape and every cell holds a number, where the builtin decides.
bool sumOfProducts(const double* s, int from, int to, const Code& code, const Workbook& wb, double& out) {
    // Needs at least one argument. The compiler never picks SUMPRODUCT's fast form with no
    // arguments.
    const RangeRef& first = code.refs[size_t(s[from])];
    for (int k = from + 1; k < to; ++k) {
        const RangeRef& r = code.refs[size_t(s[k])];
        // A shape mismatch is left to the builtin, which decides the error.
        if (r.rows() != first.rows() || r.cols() != first.cols()) return false;
    }
    double total = 0;
    for (int32_t dr = 0; dr < first.rows(); ++dr)
        for (int32_t dc = 0; dc < first.cols(); ++dc) {
            double product = 1;
            for (int k = from; k < to; ++k) {
                const RangeRef& r = code.refs[size_t(s[k])];
                // A cell with no id, or a non-number below, also defers to the builtin.
                const int32_t id = wb.sheet(r.sheet).cellId(r.r1 + dr, r.c1 + dc);
                if (id < 0) return false;
                const Value& v = wb.valueById(id);
                if (!v.isNumber()) return false;
                // Multiplies in argument order, as the builtin does, so rounding is the same.
                product *= v.num();
            }
            total += product;
        }
    // Both checks are made once, after the whole sum.
    if (!(total - total == 0)) return false;
    out = total == 0 ? 0.0 : total;
    return true;
}

}  // namespace

// Gives NaN where powMemo fails, so a caller tells an error from a result by r != r.
double powThroughMemo(PowMemo& memo, double x, double y) {
    double r;
    return powMemo(memo, x, y, r) ? r : std::numeric_limits<double>::quiet_NaN();
}

// Turns numeric slots [from, to) into Values at the same indices of stack_. It reads them through
// the slot kinds recorded at `at`, which are the kinds before that instruction. Const and Ref
// slots hold indices into code.consts and code.refs.
void Evaluator::materialize(const FastCode& fast, const Code& code, const FastInstr& at, int from, int to) {
    const SlotKind* kinds = fast.kinds.data() + at.kinds;
    for (int k = from; k < to; ++k) {
        double d = numbers_[size_t(k)];
        Value& v = stack_[size_t(k)];
        switch (kinds[k]) {
        case SlotKind::Num: v.assignNumber(d); break;
        case SlotKind::Bool: v = Value::boolean(d != 0); break;
        case SlotKind::Const: v = code.consts[size_t(d)]; break;
        case SlotKind::Ref: v = Value::ref(code.refs[size_t(d)]); break;
        }
    }
}

// Grows but never shrinks. runFast indexes numbers_ through a raw pointer without bounds checks,
// so numbers_ must first hold the compiled maximum depth.
void Evaluator::reserve(int32_t stack, int32_t locals, int32_t numbers) {
    if (stack_.size() < size_t(stack)) stack_.resize(size_t(stack));
    if (locals_.size() < size_t(locals)) locals_.resize(size_t(locals));
    if (numbers_.size() < size_t(numbers)) numbers_.resize(size_t(numbers));
}

// The general evaluator takes over at `pc` with the first `sp` slots, and on
// top of them `top` when given.
bool Evaluator::handOver(const FastCode& fast, const Code& code, const FastInstr& at, int32_t pc, int sp, Value* top,
                         CallContext& ctx, const ExternalRegistry& externals, double& out, Value& other) {
    // Values come from the kinds at `at`, so the general evaluator sees the stack exactly as the
    // fast code had it before `pc`.
    materialize(fast, code, at, 0, sp);
    if (top) stack_[size_t(sp++)] = std::move(*top);
    // Runs the general code from pc to the end of the formula. A number result is returned through
    // out, anything else through other.
    Value r = exec(code, pc, int32_t(code.instrs.size()), 0, ctx, externals, sp);
    if (r.isNumber()) {
        out = r.num();
        return true;
    }
    other = std::move(r);
    return false;
}

bool Evaluator::runFast(const FastCode& fast, const Code& code, int32_t start, CallContext& ctx,
                        const ExternalRegistry& externals, double& out, Value& other) {
    // A cached pointer: it must be refreshed after anything that may re-enter the engine and
    // resize numbers_.
    double* s = numbers_.data();
    const FastInstr* const base = fast.instrs.data();
    const Workbook& wb = ctx.workbook;
    const FastInstr* p = base + start;
    // The stack depth the numeric code expects at `start`.
    int sp = fast.depthAt(size_t(start));

// Hands the instruction over unchanged, at its general pc and with the stack as it was, so the
// general evaluator redoes the whole step, fused or not.
#define QX_HAND_OVER_BEFORE() return handOver(fast, code, *p, p->pc, sp, nullptr, ctx, externals, out, other)
// Used when the fast result differs from the general one. A numeric general result, such as a sum
// rounded to 0, is used and the fast code continues. An error is placed on top of the BASE slots
// beneath the operands, and the general evaluator resumes at p->next, past all fused general
// instructions.
#define QX_SLOW(KIND, BASE)                                                                            \
    {                                                                                                  \
        Value v = arithmetic(kOpOf[int(FOp::KIND) - int(FOp::Add)], x, y);                              \
        if (!v.isNumber()) return handOver(fast, code, *p, p->next, BASE, &v, ctx, externals, out, other); \
        r = v.num();                                                                                   \
    }
// Plain arithmetic; a power goes through the memo given by the instruction's b.
#define QX_COMPUTE(KIND) arith<FOp::KIND>(x, y, r)
#define QX_COMPUTE_POW powMemo(fast.memos[size_t(p->b)], x, y, r)
// Pops two slots and pushes one: the left operand is at sp - 2.
#define QX_ARITH(KIND, COMPUTE)                                                                        \
    {                                                                                                  \
        double x = s[sp - 2], y = s[sp - 1], r;                                                        \
        if (!(COMPUTE)) QX_SLOW(KIND, sp - 2)                                                          \
        s[--sp - 1] = r;                                                                               \
        break;                                                                                         \
    }
// The top slot is the left operand and is replaced in place. CHECK may hand over before anything
// on the stack has changed.
#define QX_ARITH_WITH(KIND, OPERAND, CHECK, COMPUTE)                                                   \
    {                                                                                                  \
        CHECK;                                                                                         \
        double x = s[sp - 1], y = (OPERAND), r;                                                        \
        if (!(COMPUTE)) QX_SLOW(KIND, sp - 1)                                                          \
        s[sp - 1] = r;                                                                                 \
        break;                                                                                         \
    }
// Pushes LEFT op RIGHT, both read before anything changes.
#define QX_ARITH_PUSH(KIND, LEFT, RIGHT)                                                               \
    {                                                                                                  \
        double x = (LEFT), y = (RIGHT), r;                                                             \
        if (!arith<FOp::KIND>(x, y, r)) QX_SLOW(KIND, sp)                                              \
        s[sp++] = r;                                                                                   \
        break;                                                                                         \
    }
// Stores the comparison as 1 or 0 in place of the top slot.
#define QX_COMPARE_WITH(TEST, OPERAND, CHECK)                                                          \
    {                                                                                                  \
        CHECK;                                                                                         \
        s[sp - 1] = compareNumbers(s[sp - 1], (OPERAND)) TEST;                                         \
        break;                                                                                         \
    }
// Hands the instruction over when its cell holds no number, for example text or an error.
#define QX_CELL_CHECK                        \
    const Value& cell = wb.valueById(p->a); \
    if (!cell.isNumber()) QX_HAND_OVER_BEFORE()
// Either cell not holding a number hands over before anything is pushed.
#define QX_TWO_CELLS_CHECK                                                    \
    const Value& cell = wb.valueById(p->a);                                   \
    const Value& cell2 = wb.valueById(p->b);                                  \
    if (!cell.isNumber() || !cell2.isNumber()) QX_HAND_OVER_BEFORE()

    // A jump sets p to one before its target because the loop's ++p follows.
    for (;; ++p) {
        switch (p->op) {
        // A boolean constant is also pushed through PushNum, as 0 or 1.
        case FOp::PushNum: s[sp++] = p->num; break;
        case FOp::PushConst:
        // The slot holds an index; the recorded kind tells whether it names a constant or a
        // reference.
        case FOp::PushRef: s[sp++] = double(p->a); break;
        case FOp::Load: {
            const Value& v = wb.valueById(p->a);
            if (!v.isNumber()) QX_HAND_OVER_BEFORE();
            s[sp++] = v.num();
            break;
        }
        // Negating a finite number stays finite, so no check is needed.
        case FOp::Neg: s[sp - 1] = -s[sp - 1]; break;
        case FOp::Percent: {
            double r = s[sp - 1] / 100;
            if (!(r - r == 0)) QX_HAND_OVER_BEFORE();
            // Normalizes -0.0, for example for -1e-320 / 100, to 0.
            s[sp - 1] = r == 0 ? 0.0 : r;
            break;
        }
        // Operands come from the two top slots; the CELL forms take a cell as the right operand,
        // and the NUM forms a constant.
        case FOp::Add: QX_ARITH(Add, QX_COMPUTE(Add))
        case FOp::Sub: QX_ARITH(Sub, QX_COMPUTE(Sub))
        case FOp::Mul: QX_ARITH(Mul, QX_COMPUTE(Mul))
        case FOp::Div: QX_ARITH(Div, QX_COMPUTE(Div))
        case FOp::Pow: QX_ARITH(Pow, QX_COMPUTE_POW)
        case FOp::AddCell: QX_ARITH_WITH(Add, cell.num(), QX_CELL_CHECK, QX_COMPUTE(Add))
        case FOp::SubCell: QX_ARITH_WITH(Sub, cell.num(), QX_CELL_CHECK, QX_COMPUTE(Sub))
        case FOp::MulCell: QX_ARITH_WITH(Mul, cell.num(), QX_CELL_CHECK, QX_COMPUTE(Mul))
        case FOp::DivCell: QX_ARITH_WITH(Div, cell.num(), QX_CELL_CHECK, QX_COMPUTE(Div))
        case FOp::PowCell: QX_ARITH_WITH(Pow, cell.num(), QX_CELL_CHECK, QX_COMPUTE_POW)
        case FOp::AddNum: QX_ARITH_WITH(Add, p->num, (void)0, QX_COMPUTE(Add))
        case FOp::SubNum: QX_ARITH_WITH(Sub, p->num, (void)0, QX_COMPUTE(Sub))
        case FOp::MulNum: QX_ARITH_WITH(Mul, p->num, (void)0, QX_COMPUTE(Mul))
        case FOp::DivNum: QX_ARITH_WITH(Div, p->num, (void)0, QX_COMPUTE(Div))
        case FOp::PowNum: QX_ARITH_WITH(Pow, p->num, (void)0, QX_COMPUTE_POW)
        case FOp::AddCC: { QX_TWO_CELLS_CHECK; QX_ARITH_PUSH(Add, cell.num(), cell2.num()) }
        // These push a result from two cells without reading the stack: a = left cell, b = right
        // cell.
        case FOp::SubCC: { QX_TWO_CELLS_CHECK; QX_ARITH_PUSH(Sub, cell.num(), cell2.num()) }
        case FOp::MulCC: { QX_TWO_CELLS_CHECK; QX_ARITH_PUSH(Mul, cell.num(), cell2.num()) }
        case FOp::DivCC: { QX_TWO_CELLS_CHECK; QX_ARITH_PUSH(Div, cell.num(), cell2.num()) }
        // The CN forms have the cell on the left, as in A1-2. The NC forms below have the number
        // on the left, as in 10-A1.
        case FOp::AddCN: { QX_CELL_CHECK; QX_ARITH_PUSH(Add, cell.num(), p->num) }
        case FOp::SubCN: { QX_CELL_CHECK; QX_ARITH_PUSH(Sub, cell.num(), p->num) }
        case FOp::MulCN: { QX_CELL_CHECK; QX_ARITH_PUSH(Mul, cell.num(), p->num) }
        case FOp::DivCN: { QX_CELL_CHECK; QX_ARITH_PUSH(Div, cell.num(), p->num) }
        case FOp::AddNC: { QX_CELL_CHECK; QX_ARITH_PUSH(Add, p->num, cell.num()) }
        case FOp::SubNC: { QX_CELL_CHECK; QX_ARITH_PUSH(Sub, p->num, cell.num()) }
        case FOp::MulNC: { QX_CELL_CHECK; QX_ARITH_PUSH(Mul, p->num, cell.num()) }
        case FOp::DivNC: { QX_CELL_CHECK; QX_ARITH_PUSH(Div, p->num, cell.num()) }
        // Compares the top slot with a cell or a number and leaves 1 or 0 in its place.
        case FOp::EqCell: QX_COMPARE_WITH(== 0, cell.num(), QX_CELL_CHECK)
        case FOp::NeCell: QX_COMPARE_WITH(!= 0, cell.num(), QX_CELL_CHECK)
        case FOp::LtCell: QX_COMPARE_WITH(< 0, cell.num(), QX_CELL_CHECK)
        case FOp::LeCell: QX_COMPARE_WITH(<= 0, cell.num(), QX_CELL_CHECK)
        case FOp::GtCell: QX_COMPARE_WITH(> 0, cell.num(), QX_CELL_CHECK)
        case FOp::GeCell: QX_COMPARE_WITH(>= 0, cell.num(), QX_CELL_CHECK)
        case FOp::EqNum: QX_COMPARE_WITH(== 0, p->num, (void)0)
        case FOp::NeNum: QX_COMPARE_WITH(!= 0, p->num, (void)0)
        case FOp::LtNum: QX_COMPARE_WITH(< 0, p->num, (void)0)
        case FOp::LeNum: QX_COMPARE_WITH(<= 0, p->num, (void)0)
        case FOp::GtNum: QX_COMPARE_WITH(> 0, p->num, (void)0)
        case FOp::GeNum: QX_COMPARE_WITH(>= 0, p->num, (void)0)
        case FOp::Eq: --sp; s[sp - 1] = compareNumbers(s[sp - 1], s[sp]) == 0; break;
        // Pops the right operand, then overwrites the left with the result.
        case FOp::Ne: --sp; s[sp - 1] = compareNumbers(s[sp - 1], s[sp]) != 0; break;
        case FOp::Lt: --sp; s[sp - 1] = compareNumbers(s[sp - 1], s[sp]) < 0; break;
        case FOp::Le: --sp; s[sp - 1] = compareNumbers(s[sp - 1], s[sp]) <= 0; break;
        case FOp::Gt: --sp; s[sp - 1] = compareNumbers(s[sp - 1], s[sp]) > 0; break;
        case FOp::Ge: --sp; s[sp - 1] = compareNumbers(s[sp - 1], s[sp]) >= 0; break;
        // A comparison fused with IF's test pops both operands and jumps when the comparison
        // fails. For example, with 3 and 5, JumpIfNotLt falls through and JumpIfNotGt jumps.
        case FOp::JumpIfNotEq: sp -= 2; if (!(compareNumbers(s[sp], s[sp + 1]) == 0)) p = base + p->a - 1; break;
        case FOp::JumpIfNotNe: sp -= 2; if (!(compareNumbers(s[sp], s[sp + 1]) != 0)) p = base + p->a - 1; break;
        case FOp::JumpIfNotLt: sp -= 2; if (!(compareNumbers(s[sp], s[sp + 1]) < 0)) p = base + p->a - 1; break;
        case FOp::JumpIfNotLe: sp -= 2; if (!(compareNumbers(s[sp], s[sp + 1]) <= 0)) p = base + p->a - 1; break;
        case FOp::JumpIfNotGt: sp -= 2; if (!(compareNumbers(s[sp], s[sp + 1]) > 0)) p = base + p->a - 1; break;
        case FOp::JumpIfNotGe: sp -= 2; if (!(compareNumbers(s[sp], s[sp + 1]) >= 0)) p = base + p->a - 1; break;
        // a is already a numeric instruction index, patched by the compiler.
        case FOp::Jump: p = base + p->a - 1; break;
        case FOp::IfFalse:
            // toBool of a number or boolean: false when zero.
            if (s[--sp] == 0) p = base + p->a - 1;
            // Only Num or Bool slots reach here, by the compiler's check.
            break;
        // The index is truncated, so 2.9 picks the second choice.
        case FOp::Choose: {
            double k = std::trunc(s[sp - 1]);
            // An index below 1 or above the choice count, or NaN, is left to the general evaluator
            // to give the error.
            if (!(k >= 1 && k <= p->argc)) QX_HAND_OVER_BEFORE();
            --sp;
            // The targets for this instruction start at fast.targets[a], one per choice.
            p = base + fast.targets[size_t(p->a) + size_t(k) - 1] - 1;
            break;
        }
        // The arguments are the argc top slots.
        case FOp::Sum:
        case FOp::Min:
        case FOp::Max: {
            // As the builtins take their numbers (forEachNumber): arguments in
            // order, each reference's stored numbers row by row. An error met
            // or a result that is not finite goes the general way: these
            // builtins have no side effects, so they may be called afresh.
            double r;
            // The instruction's kinds tell which slots are references to walk.
            if (fold(p->op, fast.kinds.data() + p->kinds, s, sp - p->argc, sp, code, wb, r)) {
                sp -= p->argc;
                s[sp++] = r;
                break;
            }
            // Gives the call to the builtin, with the arguments materialized.
            goto call;
        }
        // Chosen only when every argument is Num or Bool, so no reference or text needs reading.
        case FOp::And:
        case FOp::Or: {
            // Direct numbers and booleans: each counts, true when not zero.
            int trues = 0;
            // With no arguments, AND is true and OR false.
            for (int k = sp - p->argc; k < sp; ++k) trues += s[k] != 0;
            bool r = p->op == FOp::And ? trues == p->argc : trues > 0;
            sp -= p->argc;
            s[sp++] = r ? 1 : 0;
            break;
        }
        // Falls back to the builtin for any shape mismatch or non-number cell.
        case FOp::SumProduct: {
            double r;
            if (!sumOfProducts(s, sp - p->argc, sp, code, wb, r)) goto call;
            sp -= p->argc;
            s[sp++] = r;
            break;
        }
        // The slots alternate condition and value. For IFS(0,5,1,7): k=0 is zero, k=2 holds, so
        // the result is s[3] = 7.
        case FOp::Ifs: {
            const int from = sp - p->argc;
            int k = from;
            while (k < sp && s[k] == 0) k += 2;
            if (k == sp) goto call;  // no condition holds: #N/A, as the builtin says
            s[from] = s[k + 1];
            sp = from + 1;
            break;
        }
        // Passes the first and last argument. With one argument, both are the same slot. The
        // compiler picks this only when the argument count equals the function's maximum.
        case FOp::Numeric: {
            const double r = builtin(p->a).numeric(s[sp - p->argc], s[sp - 1]);
            if (r != r) goto call;  // an error or a result out of range: the builtin says which
            sp -= p->argc;
            s[sp++] = r;
            break;
        }
        // Argument slots are materialized at their own indices, so args in stack_ line up with the
        // numeric stack.
        case FOp::Call:
        case FOp::CallExt:
        call: {
            int argBase = sp - p->argc;
            materialize(fast, code, *p, argBase, sp);
            Value* args = stack_.data() + argBase;
            Value r;
            if (p->op == FOp::CallExt) {
                const auto& slot = externals.slot(p->a);
                r = slot.bound ? callExternal(slot, args, p->argc, ctx) : Value::error(ErrorCode::Name);
            } else {
                r = callBuiltin(p->a, args, p->argc, ctx);
            }
            // A hook may have re-entered the engine.
            s = numbers_.data();
            // b is 1 when the next general operation takes values. A one-cell reference result
            // then becomes its cell's number, as that operation would read it.
            if (p->b == 1 && r.isRef() && r.ref().single()) {
                const Value& v = wb.value({r.ref().sheet, r.ref().r1, r.ref().c1});
                if (v.isNumber()) r = v;
            }
            // A non-number result goes on top of the slots beneath the arguments, and the general
            // evaluator resumes after the call.
            if (!r.isNumber()) return handOver(fast, code, *p, p->next, argBase, &r, ctx, externals, out, other);
            // Arguments are replaced by the one result.
            sp = argBase;
            s[sp++] = r.num();
            break;
        }
        // An empty stack at the end gives #VALUE!.
        case FOp::End: {
            if (sp == 0) {
                other = Value::error(ErrorCode::Value);
                return false;
            }
            double d = s[sp - 1];
            // The kind of the last slot decides the return: only a Num goes through out.
            switch (fast.kinds[size_t(p->kinds) + size_t(sp) - 1]) {
            case SlotKind::Num: out = d; return true;
            case SlotKind::Bool: other = Value::boolean(d != 0); return false;
            case SlotKind::Const: other = code.consts[size_t(d)]; return false;
            case SlotKind::Ref: other = Value::ref(code.refs[size_t(d)]); return false;
            }
            // Not reached for the four kinds above.
            return false;
        }
        // The compiler emits this where the numeric form cannot go on.
        case FOp::HandOver: QX_HAND_OVER_BEFORE();
        }
    }
#undef QX_TWO_CELLS_CHECK
#undef QX_CELL_CHECK
#undef QX_COMPARE_WITH
#undef QX_ARITH_PUSH
#undef QX_ARITH_WITH
#undef QX_ARITH
#undef QX_COMPUTE_POW
#undef QX_COMPUTE
#undef QX_SLOW
#undef QX_HAND_OVER_BEFORE
}

}  // namespace quorix::sheet
