/*
 * Translates a formula's general instructions into the numeric form in one forward pass. The pass
 * tracks the kind of each stack slot: number, boolean, constant or reference. It fuses a cell or
 * number load with a following arithmetic or comparison step, and a comparison with a following
 * IfFalse. It turns calls to a few builtins into in-place folds and emits HandOver where operand
 * kinds are not known to be numeric, which ends the live path until a jump target is reached.
 * Jumps record the kinds expected at their targets and are patched from general pcs to numeric
 * indices at the end. Any disagreement, or a target with no numeric instruction, makes compile
 * return an empty FastCode.
 */
#include "sheethost/calc/fastcode.h"

#include <algorithm>
#include <map>

#include "sheethost/functions/registry.h"

namespace quorix::sheet {

namespace {

// Op's Add..Pow run in this order, as arithOp's table index shows.
bool isArith(Op op) { return op == Op::Add || op == Op::Sub || op == Op::Mul || op == Op::Div || op == Op::Pow; }
// Kinds the fast path treats as truth values: a number or boolean.
bool isTruth(SlotKind k) { return k == SlotKind::Num || k == SlotKind::Bool; }
// Operations that take their operands as values: a reference is its cell's value to them.
bool takesValues(Op op) { return op >= Op::Neg && op <= Op::Ge && op != Op::Plus; }

// The table index is the distance from Op::Add, so each row must follow Op's order Add, Sub, Mul,
// Div, Pow.
FOp arithOp(Op op, int form) {  // form 0: two slots, 1: cell, 2: number
    static constexpr FOp table[3][5] = {
        {FOp::Add, FOp::Sub, FOp::Mul, FOp::Div, FOp::Pow},
        {FOp::AddCell, FOp::SubCell, FOp::MulCell, FOp::DivCell, FOp::PowCell},
        {FOp::AddNum, FOp::SubNum, FOp::MulNum, FOp::DivNum, FOp::PowNum},
    };
    return table[form][int(op) - int(Op::Add)];
}

// Both Op's Eq..Ge and the FOp blocks from Eq and from JumpIfNotEq must keep the same order.
FOp compareOp(Op op, bool jump) {
    int k = int(op) - int(Op::Eq);
    return FOp(int(jump ? FOp::JumpIfNotEq : FOp::Eq) + k);
}

class FastCompiler {
public:
    FastCompiler(const Code& code, const FastBuiltins& builtins) : code_(code), builtins_(builtins) {}

    // The returned FastCode is marked usable only on full success.
    FastCode compile() {
        const auto& in = code_.instrs;
        const int32_t n = int32_t(in.size());
        // Marks every general pc some jump can land on. A fused step never swallows a target,
        // since arriving there mid-step would skip work.
        std::vector<uint8_t> isTarget(size_t(n) + 1, 0);
        for (const Instr& i : in) {
            if (i.op == Op::Jump || i.op == Op::IfFalse || i.op == Op::IfNotError || i.op == Op::IfNotNA) isTarget[size_t(i.a)] = 1;
            if (i.op == Op::IfFalse || i.op == Op::Choose) isTarget[size_t(i.b)] = 1;
        }
        // -1 means no numeric instruction starts at that pc, because it was dead or fused into an
        // earlier one.
        fastIndex_.assign(size_t(n) + 1, -1);
        for (int32_t pc = 0; pc < n; ++pc) {
            // Joins the stacks of jumps landing here; a mismatch gives up on the whole formula.
            if (!arrive(pc)) return {};
            // Code after an unconditional jump or a handover is skipped until a jump target
            // revives it.
            if (!live_) continue;
            const Instr& i = in[size_t(pc)];
            bool fusable = pc + 1 < n && !isTarget[size_t(pc) + 1];
            const Instr* nx = fusable ? &in[size_t(pc) + 1] : nullptr;
            switch (i.op) {
            case Op::Num:
            case Op::Load: {
                // The third instruction of a possible three-way fusion, which may also not be a
                // target.
                const Instr* third = nx && pc + 2 < n && !isTarget[size_t(pc) + 2] ? &in[size_t(pc) + 2] : nullptr;
                // Two plain pushes with at least one Load; two numbers alone are never fused this
                // way.
                bool pushes = nx && (nx->op == Op::Load || nx->op == Op::Num) && (i.op == Op::Load || nx->op == Op::Load);
                // The top slot is the left operand, as in X + A1, so it must be a number.
                if (nx && isArith(nx->op) && top() == SlotKind::Num) {
                    // Form 1 takes a cell and form 2 a number. next is pc + 2, past the
                    // arithmetic.
                    FastInstr f = make(arithOp(nx->op, i.op == Op::Load ? 1 : 2), pc, pc + 2);
                    f.a = i.a;
                    f.num = i.num;
                    // Each power instruction gets its own memo.
                    if (nx->op == Op::Pow) f.b = newMemo();
                    emit(f);
                    // Skips the fused arithmetic; the top slot stays a Num.
                    ++pc;
                } else if (pushes && third && isArith(third->op) && third->op != Op::Pow) {
                    // Two operands and their operation in one step.
                    int form = i.op == Op::Num ? 2 : (nx->op == Op::Num ? 1 : 0);
                    // Opcodes come in blocks of four (Add..Div) for CC, CN and NC. Num 10, Load
                    // A1, Sub gives form 2, that is AddCC + 8 + 1 = SubNC.
                    FastInstr f = make(FOp(int(FOp::AddCC) + 4 * form + int(third->op) - int(Op::Add)), pc, pc + 3);
                    f.a = i.op == Op::Load ? i.a : nx->a;
                    // b names the second cell only in the two-cell form.
                    f.b = i.op == Op::Load && nx->op == Op::Load ? nx->a : 0;
                    f.num = i.op == Op::Num ? i.num : nx->num;
                    emit(f);
                    kinds_.push_back(SlotKind::Num);
                    pc += 2;
                } else if (nx && nx->op >= Op::Eq && nx->op <= Op::Ge && top() == SlotKind::Num) {
                    FastInstr f = make(FOp(int(i.op == Op::Load ? FOp::EqCell : FOp::EqNum) + int(nx->op) - int(Op::Eq)),
                                       pc, pc + 2);
                    f.a = i.a;
                    f.num = i.num;
                    emit(f);
                    kinds_.back() = SlotKind::Bool;
                    ++pc;
                } else {
                    // A lone push with no fusion.
                    FastInstr f = make(i.op == Op::Load ? FOp::Load : FOp::PushNum, pc, pc + 1);
                    f.a = i.a;
                    f.num = i.num;
                    emit(f);
                    kinds_.push_back(SlotKind::Num);
                }
                break;
            }
            case Op::Const: {
                const Value& v = code_.consts[size_t(i.a)];
                // A boolean constant is pushed as its number with kind Bool. Other constants are
                // pushed as their index.
                FastInstr f = make(v.isBool() ? FOp::PushNum : FOp::PushConst, pc, pc + 1);
                f.a = i.a;
                f.num = v.isBool() ? v.num() : 0;
                emit(f);
                kinds_.push_back(v.isBool() ? SlotKind::Bool : SlotKind::Const);
                break;
            }
            case Op::Ref: {
                FastInstr f = make(FOp::PushRef, pc, pc + 1);
                f.a = i.a;
                emit(f);
                kinds_.push_back(SlotKind::Ref);
                break;
            }
            case Op::Neg:
            case Op::Percent:
                // A boolean is not accepted here, only a number.
                if (top() != SlotKind::Num) { handOver(pc); break; }
                emit(make(i.op == Op::Neg ? FOp::Neg : FOp::Percent, pc, pc + 1));
                break;
            case Op::Plus:
                // A number or a boolean stays as it is.
                if (!isTruth(top())) { handOver(pc); break; }
                break;
            case Op::Add: case Op::Sub: case Op::Mul: case Op::Div: case Op::Pow:
                // Both operands must be numbers; otherwise the general evaluator does the
                // operation.
                if (top() != SlotKind::Num || below() != SlotKind::Num) { handOver(pc); break; }
                {
                    FastInstr f = make(arithOp(i.op, 0), pc, pc + 1);
                    if (i.op == Op::Pow) f.b = newMemo();
                    emit(f);
                }
                kinds_.pop_back();
                break;
            case Op::Eq: case Op::Ne: case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge:
                if (top() != SlotKind::Num || below() != SlotKind::Num) { handOver(pc); break; }
                // A comparison followed by IfFalse becomes one conditional jump to IfFalse's
                // target, popping both operands.
                if (nx && nx->op == Op::IfFalse) {
                    FastInstr f = jumpInstr(compareOp(i.op, true), pc, nx->a);
                    // A handover at this jump resumes past the IfFalse.
                    f.next = pc + 2;
                    emit(f);
                    kinds_.resize(kinds_.size() - 2);
                    jumpTo(nx->a);
                    ++pc;
                } else {
                    emit(make(compareOp(i.op, false), pc, pc + 1));
                    kinds_.pop_back();
                    kinds_.back() = SlotKind::Bool;
                }
                break;
            case Op::Call:
            case Op::CallNoAreas:
            case Op::CallExt: {
                // Picks an in-place form when the argument kinds allow it.
                FOp op = i.op == Op::CallExt ? FOp::CallExt : builtinOp(i);
                FastInstr f = make(op, pc, pc + 1);
                f.a = i.a;
                f.argc = i.argc;
                // Matches the evaluator, which then reads a single-cell reference result as its
                // cell's value.
                if (op == FOp::Call && pc + 1 < n && takesValues(in[size_t(pc) + 1].op)) f.b = 1;
                // Records the cell count when the references have one shape and are few, otherwise
                // 0.
                if (op == FOp::SumProduct) f.num = sumProductCells(i.argc);
                emit(f);
                kinds_.resize(kinds_.size() - i.argc);
                // A builtin's result is recorded as a Num, because at run time any non-number
                // result hands over. AND, OR and NOT give Bool.
                kinds_.push_back(op == FOp::And || op == FOp::Or || op == FOp::EqNum ? SlotKind::Bool : SlotKind::Num);
                break;
            }
            case Op::Jump:
                // Nothing after an unconditional jump runs in sequence.
                emit(jumpInstr(FOp::Jump, pc, i.a));
                jumpTo(i.a);
                live_ = false;
                break;
            case Op::IfFalse:
                // Pops the condition and records the stack at the else branch.
                if (!isTruth(top())) { handOver(pc); break; }
                emit(jumpInstr(FOp::IfFalse, pc, i.a));
                kinds_.pop_back();
                jumpTo(i.a);
                break;
            case Op::IfNotError:
            case Op::IfNotNA:
                // A number or boolean is no error: it stays and the fallback is skipped.
                if (!isTruth(top())) { handOver(pc); break; }
                emit(jumpInstr(FOp::Jump, pc, i.a));
                jumpTo(i.a);
                live_ = false;
                break;
            // The argc instructions after Choose carry the choice targets in their a. They are
            // skipped here and patched into fc_.targets, marked by a negative index.
            case Op::Choose: {
                if (!isTruth(top())) { handOver(pc); break; }
                FastInstr f = make(FOp::Choose, pc, pc + 1);
                f.argc = i.argc;
                // b is the general pc recorded by the general instruction; it is also marked as a
                // target above.
                f.b = i.b;
                f.a = int32_t(fc_.targets.size());
                emit(f);
                kinds_.pop_back();
                for (int32_t k = 0; k < i.argc; ++k) {
                    int32_t target = in[size_t(pc + 1 + k)].a;
                    patches_.push_back({-1 - int32_t(fc_.targets.size()), target});
                    fc_.targets.push_back(-1);
                    jumpTo(target);
                }
                pc += i.argc;
                live_ = false;
                break;
            }
            case Op::ArrayMode:
                // References, cells and constants push the same in array
                // mode: the arguments of SUMPRODUCT(A1:A4,B1:B4) or
                // VLOOKUP(B8,T,2,TRUE) need no array evaluation. (The
                // formula's own mode is off: array formulas are not compiled.)
                if (i.a != 0 && !onlyPushesUntilModeEnds(pc, isTarget)) handOver(pc);
                // With array mode off, or only plain pushes until it turns off, nothing is
                // emitted.
                break;
            default:  // references built by operators, LET, lambdas, array mode, &
                // Anything else is done by the general evaluator from here.
                handOver(pc);
                break;
            }
        }
        // Jumps to the end join here too.
        if (!arrive(n)) return {};
        if (conflict_) return {};
        // A path that reaches the end alive gets an End; dead ends already returned through a jump
        // or handover.
        if (live_) emit(make(FOp::End, n, n));
        for (const auto& [where, target] : patches_) {
            int32_t index = fastIndex_[size_t(target)];
            // A target that starts no numeric instruction cannot be jumped to.
            if (index < 0) return {};
            if (where >= 0) fc_.instrs[size_t(where)].a = index;
            else fc_.targets[size_t(-1 - where)] = index;
        }
        fc_.usable = true;
        return std::move(fc_);
    }

private:
    // The folds run in place when every argument is of a kind they take
    // directly; other calls go through the builtin.
    FOp builtinOp(const Instr& i) const {
        // A call without arguments always goes through the builtin.
        if (i.argc == 0) return FOp::Call;
        bool numbers = true, truths = true;
        // Folds take numbers, booleans and references but no constants such as text.
        for (size_t k = kinds_.size() - i.argc; k < kinds_.size(); ++k) {
            numbers = numbers && kinds_[k] != SlotKind::Const;
            truths = truths && isTruth(kinds_[k]);
        }
        if (numbers && i.a == builtins_.sum) return FOp::Sum;
        if (numbers && i.a == builtins_.min) return FOp::Min;
        if (numbers && i.a == builtins_.max) return FOp::Max;
        if (truths && i.a == builtins_.andId) return FOp::And;
        if (truths && i.a == builtins_.orId) return FOp::Or;
        if (truths && i.a == builtins_.notId) return FOp::EqNum;  // NOT(x) is x = 0 (num stays 0)
        if (i.a == builtins_.sumProduct) {
            bool refs = true;
            // SUMPRODUCT runs in place only when every argument is a reference.
            for (size_t k = kinds_.size() - i.argc; refs && k < kinds_.size(); ++k) refs = kinds_[k] == SlotKind::Ref;
            if (refs) return FOp::SumProduct;
        }
        // IFS needs cond/value pairs: a truth condition and a numeric value each.
        if (i.a == builtins_.ifs && i.argc % 2 == 0) {
            bool pairs = true;
            for (size_t k = kinds_.size() - i.argc; pairs && k < kinds_.size(); k += 2)
                pairs = isTruth(kinds_[k]) && kinds_[k + 1] == SlotKind::Num;
            if (pairs) return FOp::Ifs;
        }
        const FunctionInfo& f = builtin(i.a);
        // Also requires every argument to be a plain number.
        bool plain = f.numeric && i.argc == f.maxArgs;
        for (size_t k = kinds_.size() - i.argc; plain && k < kinds_.size(); ++k) plain = kinds_[k] == SlotKind::Num;
        if (plain) return FOp::Numeric;
        return FOp::Call;
    }

    // Returns the new memo's index for the instruction's b.
    int32_t newMemo() {
        fc_.memos.emplace_back();
        return int32_t(fc_.memos.size() - 1);
    }

    // At pc: join the stacks of the jumps to it. False when they disagree.
    bool arrive(int32_t pc) {
        // When the path is dead, the pending stack of a jump revives it here.
        auto it = pending_.find(pc);
        if (it != pending_.end()) {
            if (live_ && it->second != kinds_) return false;
            kinds_ = it->second;
            live_ = true;
            pending_.erase(it);
        }
        // Only live pcs get an index; dead or fused pcs keep -1.
        if (live_) fastIndex_[size_t(pc)] = int32_t(fc_.instrs.size());
        return true;
    }
    void jumpTo(int32_t target) {
        // The first jump to a target fixes its expected stack; a later differing one makes compile
        // fail.
        auto [it, fresh] = pending_.emplace(target, kinds_);
        if (!fresh && it->second != kinds_) conflict_ = true;
    }
    // An empty stack reads as Const, which fails every numeric check and forces a handover.
    SlotKind top() const { return kinds_.empty() ? SlotKind::Const : kinds_.back(); }
    SlotKind below() const { return kinds_.size() < 2 ? SlotKind::Const : kinds_[kinds_.size() - 2]; }

    FastInstr make(FOp op, int32_t pc, int32_t next) {
        FastInstr f;
        f.op = op;
        f.pc = pc;
        f.next = next;
        return f;
    }
    // The patch records the index this instruction gets, so it must be the next one emitted.
    FastInstr jumpInstr(FOp op, int32_t pc, int32_t target) {
        FastInstr f = make(op, pc, pc + 1);
        patches_.push_back({int32_t(fc_.instrs.size()), target});
        return f;
    }
    // Records the stack's kinds before the instruction.
    void emit(FastInstr f) {
        // Stores an offset into fc_.kinds, where a copy of the current stack kinds is appended.
        f.kinds = int32_t(fc_.kinds.size());
        fc_.kinds.insert(fc_.kinds.end(), kinds_.begin(), kinds_.end());
        // One more than the depth, room for a push or a handed-over value on top.
        fc_.maxStack = std::max(fc_.maxStack, int32_t(kinds_.size()) + 1);
        fc_.instrs.push_back(f);
    }
    // The cells of each of SUMPRODUCT's references, pushed by the argc
    // instructions just before it, when they have one shape and are few.
    double sumProductCells(int argc) const {
        // Looks at the argc instructions emitted just before the call.
        const auto& out = fc_.instrs;
        // 0 means no count is recorded.
        if (out.size() < size_t(argc)) return 0;
        const RangeRef* first = nullptr;
        for (size_t k = out.size() - size_t(argc); k < out.size(); ++k) {
            // Any argument not pushed directly by a PushRef gives 0.
            if (out[k].op != FOp::PushRef) return 0;
            const RangeRef& r = code_.refs[size_t(out[k].a)];
            if (first && (r.rows() != first->rows() || r.cols() != first->cols())) return 0;
            first = &r;
        }
        // first is set, since this is called only with at least one argument.
        const int64_t cells = int64_t(first->rows()) * first->cols();
        return cells <= kMostSumProductCells ? double(cells) : 0;
    }

    // True only if, before any jump target, only plain pushes follow until array mode turns off.
    // Reaching the formula's end is false.
    bool onlyPushesUntilModeEnds(int32_t pc, const std::vector<uint8_t>& isTarget) const {
        const auto& in = code_.instrs;
        for (size_t k = size_t(pc) + 1; k < in.size(); ++k) {
            if (isTarget[k]) return false;
            if (in[k].op == Op::ArrayMode) return in[k].a == 0;
            if (in[k].op != Op::Ref && in[k].op != Op::Load && in[k].op != Op::Num && in[k].op != Op::Const) return false;
        }
        return false;
    }

    void handOver(int32_t pc) {
        // next equals pc: the general evaluator redoes this instruction.
        emit(make(FOp::HandOver, pc, pc));
        live_ = false;
    }

    const Code& code_;
    FastBuiltins builtins_;
    FastCode fc_;
    // Kinds of the stack slots before the current pc.
    std::vector<SlotKind> kinds_;
    // False after an unconditional jump or a handover, until a pending target is reached.
    bool live_ = true;
    // Set by jumpTo when two jumps expect different stacks at one target.
    bool conflict_ = false;
    // Target pc to the stack kinds expected on arrival there.
    std::map<int32_t, std::vector<SlotKind>> pending_;
    // Numeric instruction index for each general pc, one extra for the end.
    std::vector<int32_t> fastIndex_;
    std::vector<std::pair<int32_t, int32_t>> patches_;  // (instr index, or -1 - table index; target pc)
};

}  // namespace

// Resolves the builtins' ids by name once, for comparison against each call's a.
FastBuiltins FastBuiltins::lookUp() {
    FastBuiltins b;
    b.sum = findBuiltin("SUM");
    b.min = findBuiltin("MIN");
    b.max = findBuiltin("MAX");
    b.andId = findBuiltin("AND");
    b.orId = findBuiltin("OR");
    b.notId = findBuiltin("NOT");
    b.ifs = findBuiltin("IFS");
    b.sumProduct = findBuiltin("SUMPRODUCT");
    return b;
}

// Compiles, then shrinks the tables to their size, since compiled code is kept.
FastCode compileFast(const Code& code, const FastBuiltins& builtins) {
    FastCompiler c(code, builtins);
    FastCode fast = c.compile();
    fast.instrs.shrink_to_fit();
    fast.targets.shrink_to_fit();
    fast.kinds.shrink_to_fit();
    fast.memos.shrink_to_fit();
    return fast;
}

}  // namespace quorix::sheet
