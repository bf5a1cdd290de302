#include "sheethost/calc/native/nativecode.h"

#include <sys/mman.h>

#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string_view>

#include "sheethost/functions/registry.h"
#include "sheethost/model/value.h"

namespace quorix::sheet::native {

#if defined(__x86_64__)
bool available() { return true; }
#else
bool available() { return false; }
#endif

bool wantedByEnvironment() {
    const char* value = std::getenv("QUORIX_NATIVE_CODE");
    return value == nullptr || std::string_view(value) != "0";
}

namespace {

// The convention between a run and its shape functions:
// - rdi: the numeric stack (slots are stored there on leaving for the
//   interpreter), rsi: the first cell; both kept by the shape functions.
// - rdx: the formula's power memos, rcx: its cell operands' offsets.
// - xmm13, xmm14, xmm15 hold 0, the mask of a double's magnitude and 1e-15,
//   set at the run's entry; a shape function that calls out sets them again.
// - A shape function returns -1 in eax with its number in xmm0, or the
//   instruction to go on with in eax.
// Slots 0 to 8 live in xmm0 to xmm8; xmm9 to xmm12 are scratch.
constexpr int kSlots = 9;
constexpr Xmm kA = 9, kB = 10, kC = 11, kD = 12;
constexpr Xmm kZero = 13, kAbsMask = 14, kTolerance = 15;
constexpr Xmm slot(int k) { return Xmm(k); }
constexpr Gpr kStack = Gpr::rdi, kCells = Gpr::rsi, kMemos = Gpr::rdx, kOperands = Gpr::rcx;

constexpr uint64_t kAbsBits = 0x7FFF'FFFF'FFFF'FFFFull;
constexpr uint64_t kSignBits = 0x8000'0000'0000'0000ull;

// No exception may leave it: machine code has no unwinding tables.
double nativePow(PowMemo* memo, double x, double y) noexcept {
    return powThroughMemo(*memo, x, y);
}

// Past this much code (a workbook of very many different formulas, or of
// millions of them) the rest stay interpreted rather than multiply the
// workbook's memory: shape functions up to the first, runs up to the second.
constexpr size_t kMaxShapeBytes = size_t(64) << 20;
constexpr size_t kMaxCodeBytes = size_t(256) << 20;

void constant(X64Emitter& em, Xmm r, double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    if (bits == 0) {
        em.pd(PdOp::xorpd, r, r);
        return;
    }
    em.movImm64(Gpr::rax, bits);
    em.movqFromGpr(r, Gpr::rax);
}

void loadConstantRegisters(X64Emitter& em) {
    em.pd(PdOp::xorpd, kZero, kZero);
    constant(em, kAbsMask, std::bit_cast<double>(kAbsBits));
    constant(em, kTolerance, 1e-15);
}

bool usesMemos(const FastCode& fast) {
    for (const FastInstr& p : fast.instrs)
        if (p.op == FOp::Pow || p.op == FOp::PowCell || p.op == FOp::PowNum) return true;
    return false;
}

class ShapeWriter {
public:
    ShapeWriter(X64Emitter& em, const FastCode& fast, const Value::Layout& layout)
        : em_(em), fast_(fast), layout_(layout) {}

    bool write() {
        if (fast_.maxStack > kSlots) return false;
        const size_t n = fast_.instrs.size();
        labels_.resize(n);
        for (auto& l : labels_) l = em_.newLabel();
        int operand = 0;  // the first cell operand of each instruction
        for (size_t i = 0; i < n; ++i) {
            em_.place(labels_[i]);
            if (!instruction(int32_t(i), operand)) return false;
            operand += cellOperandCount(fast_.instrs[i]);
        }
        for (auto& emitOutOfLine : outOfLine_) emitOutOfLine();
        for (const auto& [i, label] : spillExits_) {
            em_.place(label);
            const int depth = fast_.depthAt(size_t(i));
            for (int k = 0; k < depth; ++k) em_.storeSd(at(kStack, 8 * k), slot(k));
            em_.movImm32(Gpr::rax, uint32_t(i));
            em_.ret();
        }
        for (const auto& [i, label] : plainExits_) {
            em_.place(label);
            em_.movImm32(Gpr::rax, uint32_t(i));
            em_.ret();
        }
        return true;
    }

private:
    using Label = X64Emitter::Label;

    // Leaving for the interpreter at instruction i: with the registers'
    // slots stored first, or with the slots already in memory.
    Label exitAt(int32_t i) { return exitLabel(spillExits_, i); }
    Label plainExitAt(int32_t i) { return exitLabel(plainExits_, i); }
    Label exitLabel(std::map<int32_t, Label>& exits, int32_t i) {
        auto it = exits.find(i);
        if (it != exits.end()) return it->second;
        Label l = em_.newLabel();
        exits.emplace(i, l);
        return l;
    }

    // Operand k's cell: rax := its offset from the first cell.
    void operandOffset(int k) { em_.load64(Gpr::rax, at(kOperands, 8 * k)); }
    // Leaves at i unless operand k's cell holds a number; rax is its offset.
    void checkCell(int32_t i, int k) {
        operandOffset(k);
        em_.cmpByte(at(kCells, Gpr::rax, int32_t(layout_.typeOffset)), layout_.numberType);
        em_.jumpIf(Cond::ne, exitAt(i));
    }
    void loadCell(int32_t i, int k, Xmm r) {
        checkCell(i, k);
        em_.sse(SseOp::movsdLoad, r, at(kCells, Gpr::rax, int32_t(layout_.numberOffset)));
    }

    // Leaves at i unless r is finite (r - r == 0). Uses temp.
    void requireFinite(int32_t i, Xmm r, Xmm temp) {
        em_.pd(PdOp::movapd, temp, r);
        em_.sse(SseOp::sub, temp, r);
        em_.pd(PdOp::ucomisd, temp, kZero);
        em_.jumpIf(Cond::p, exitAt(i));
        em_.jumpIf(Cond::ne, exitAt(i));
    }

    // A := x op y for Add, Sub, Mul, Div, leaving at i where the general
    // rules give an error or round a sum to 0. x and y stay as they are;
    // kC and kD may be used once the operation is done (y may be kC).
    void arithmetic(int32_t i, FOp kind, Xmm x, Xmm y) {
        if (kind == FOp::Div) {
            em_.pd(PdOp::ucomisd, y, kZero);  // a zero divisor (or NaN)
            em_.jumpIf(Cond::e, exitAt(i));
        }
        em_.pd(PdOp::movapd, kA, x);
        static constexpr SseOp ops[] = {SseOp::add, SseOp::sub, SseOp::mul, SseOp::div};
        em_.sse(ops[int(kind) - int(FOp::Add)], kA, y);
        requireFinite(i, kA, kD);
        if (kind != FOp::Add && kind != FOp::Sub) return;
        // A sum within 1e-15 of x's size is rounded to 0 by the general rules.
        Label plain = em_.newLabel();
        em_.pd(PdOp::ucomisd, kA, kZero);
        em_.jumpIf(Cond::e, plain);
        em_.pd(PdOp::movapd, kD, x);
        em_.pd(PdOp::andpd, kD, kAbsMask);
        em_.sse(SseOp::mul, kD, kTolerance);
        em_.pd(PdOp::movapd, kC, kA);
        em_.pd(PdOp::andpd, kC, kAbsMask);
        em_.pd(PdOp::ucomisd, kC, kD);
        em_.jumpIf(Cond::b, exitAt(i));
        em_.place(plain);
    }

    // Branches on compareNumbers(x, y): equal within 1e-15 of the larger
    // size, else less or greater. Uses kA, kB, kD; y may be kC.
    void compare(Xmm x, Xmm y, Label less, Label equal, Label greater) {
        Label notExact = em_.newLabel(), notEqual = em_.newLabel();
        em_.pd(PdOp::ucomisd, x, y);
        em_.jumpIf(Cond::p, notExact);
        em_.jumpIf(Cond::e, equal);
        em_.place(notExact);
        em_.pd(PdOp::movapd, kA, x);
        em_.sse(SseOp::sub, kA, y);
        em_.pd(PdOp::andpd, kA, kAbsMask);  // |x - y|
        em_.pd(PdOp::movapd, kD, x);
        em_.pd(PdOp::andpd, kD, kAbsMask);
        em_.pd(PdOp::movapd, kB, y);
        em_.pd(PdOp::andpd, kB, kAbsMask);
        em_.sse(SseOp::max, kD, kB);  // the larger size
        em_.sse(SseOp::mul, kD, kTolerance);
        em_.pd(PdOp::ucomisd, kD, kA);
        em_.jumpIf(Cond::p, notEqual);
        em_.jumpIf(Cond::ae, equal);
        em_.place(notEqual);
        em_.pd(PdOp::ucomisd, x, y);
        em_.jumpIf(Cond::p, greater);
        em_.jumpIf(Cond::b, less);
        em_.jump(greater);
    }
    // Which outcomes of compare make comparison `k` (0 = Eq ... 5 = Ge) true.
    struct Outcomes {
        bool less, equal, greater;
    };
    static Outcomes outcomesOf(int k) {
        static constexpr Outcomes table[] = {
            {false, true, false}, {true, false, true}, {true, false, false},
            {true, true, false},  {false, false, true}, {false, true, true},
        };
        return table[k];
    }
    // dst := 1 or 0 as comparison k of x and y holds.
    void compareInto(Xmm dst, int k, Xmm x, Xmm y) {
        Label yes = em_.newLabel(), no = em_.newLabel(), done = em_.newLabel();
        const Outcomes o = outcomesOf(k);
        compare(x, y, o.less ? yes : no, o.equal ? yes : no, o.greater ? yes : no);
        em_.place(yes);
        constant(em_, dst, 1.0);
        em_.jump(done);
        em_.place(no);
        em_.pd(PdOp::xorpd, dst, dst);
        em_.place(done);
    }

    // Truth of a Num or Bool slot: not zero (NaN counts as true).
    void branchIfZero(Xmm r, Label target) {
        Label nonzero = em_.newLabel();
        em_.pd(PdOp::ucomisd, r, kZero);
        em_.jumpIf(Cond::p, nonzero);
        em_.jumpIf(Cond::e, target);
        em_.place(nonzero);
    }

    // A power: the memo's result when x and y are its operands bit for bit
    // (a discount factor's cycle seldom changes), else, out of line, the
    // interpreter's own memo and pow.
    void power(int32_t i, const FastInstr& p, int depth, int operand) {
        const int xSlot = p.op == FOp::Pow ? depth - 2 : depth - 1;
        const Xmm x = slot(xSlot);
        Xmm y = kC;
        if (p.op == FOp::Pow) y = slot(depth - 1);
        else if (p.op == FOp::PowCell) loadCell(i, operand, kC);
        else constant(em_, kC, p.num);
        const int32_t memo = int32_t(size_t(p.b) * sizeof(PowMemo));
        Label miss = em_.newLabel(), done = em_.newLabel();
        em_.movqToGpr(Gpr::rax, x);
        em_.cmp64(Gpr::rax, at(kMemos, memo + int32_t(offsetof(PowMemo, x))));
        em_.jumpIf(Cond::ne, miss);
        em_.movqToGpr(Gpr::rax, y);
        em_.cmp64(Gpr::rax, at(kMemos, memo + int32_t(offsetof(PowMemo, y))));
        em_.jumpIf(Cond::ne, miss);
        em_.sse(SseOp::movsdLoad, kA, at(kMemos, memo + int32_t(offsetof(PowMemo, r))));
        em_.place(done);
        em_.pd(PdOp::movapd, x, kA);
        outOfLine_.push_back([this, i, depth, x, y, memo, miss, done] {
            em_.place(miss);
            for (int k = 0; k < depth; ++k) em_.storeSd(at(kStack, 8 * k), slot(k));
            em_.pd(PdOp::movapd, kA, x);
            em_.pd(PdOp::movapd, kB, y);
            em_.pd(PdOp::movapd, 0, kA);
            em_.pd(PdOp::movapd, 1, kB);
            callReturningNumber(i, reinterpret_cast<uint64_t>(&nativePow), memo);
            for (int k = 0; k < depth; ++k) em_.sse(SseOp::movsdLoad, slot(k), at(kStack, 8 * k));
            loadConstantRegisters(em_);
            em_.jump(done);
        });
    }

    // Calls the C function at `function` with its doubles in xmm0 and xmm1
    // (and, given a memo's offset, the memo's address as its first pointer);
    // its result goes to kA, and a NaN leaves at i with the slots already in
    // memory. The registers the machine code keeps are saved around it.
    void callReturningNumber(int32_t i, uint64_t function, int32_t memo = -1) {
        // Four pushes keep the call 16-byte aligned: the run's call put
        // the stack at a multiple of 16.
        for (Gpr r : {kStack, kCells, kMemos, kOperands}) em_.push(r);
        if (memo >= 0) em_.leaGpr(Gpr::rdi, at(kMemos, memo));
        em_.movImm64(Gpr::rax, function);
        em_.callGpr(Gpr::rax);
        for (Gpr r : {kOperands, kMemos, kCells, kStack}) em_.pop(r);
        em_.pd(PdOp::ucomisd, 0, 0);
        em_.jumpIf(Cond::p, plainExitAt(i));
        em_.pd(PdOp::movapd, kA, 0);
    }

    // A builtin's numeric kernel, called as a C function: every slot goes to
    // memory first (the call may use any SSE register), so that a NaN, the
    // builtin's sign that it gives no number, leaves with them in place.
    void numeric(int32_t i, const FastInstr& p, int depth) {
        const int from = depth - p.argc;
        for (int k = 0; k < depth; ++k) em_.storeSd(at(kStack, 8 * k), slot(k));
        em_.sse(SseOp::movsdLoad, 0, at(kStack, 8 * from));
        em_.sse(SseOp::movsdLoad, 1, at(kStack, 8 * (depth - 1)));
        callReturningNumber(i, reinterpret_cast<uint64_t>(builtin(p.a).numeric));
        for (int k = 0; k < from; ++k) em_.sse(SseOp::movsdLoad, slot(k), at(kStack, 8 * k));
        em_.pd(PdOp::movapd, slot(from), kA);
        loadConstantRegisters(em_);
    }

    bool instruction(int32_t i, int operand) {
        const FastInstr& p = fast_.instrs[size_t(i)];
        const int d = fast_.depthAt(size_t(i));
        const SlotKind* kinds = fast_.kinds.data() + p.kinds;
        const FOp op = p.op;
        switch (op) {
        case FOp::PushNum: constant(em_, slot(d), p.num); return true;
        case FOp::PushConst:
        case FOp::PushRef: constant(em_, slot(d), double(p.a)); return true;
        case FOp::Load: loadCell(i, operand, slot(d)); return true;
        case FOp::Neg:
            constant(em_, kD, std::bit_cast<double>(kSignBits));
            em_.pd(PdOp::xorpd, slot(d - 1), kD);
            return true;
        case FOp::Percent:
            em_.pd(PdOp::movapd, kA, slot(d - 1));
            constant(em_, kD, 100);
            em_.sse(SseOp::div, kA, kD);
            requireFinite(i, kA, kD);
            em_.sse(SseOp::add, kA, kZero);  // -0 becomes 0
            em_.pd(PdOp::movapd, slot(d - 1), kA);
            return true;
        case FOp::Add: case FOp::Sub: case FOp::Mul: case FOp::Div:
            arithmetic(i, op, slot(d - 2), slot(d - 1));
            em_.pd(PdOp::movapd, slot(d - 2), kA);
            return true;
        case FOp::AddCell: case FOp::SubCell: case FOp::MulCell: case FOp::DivCell:
            loadCell(i, operand, kC);
            arithmetic(i, FOp(int(FOp::Add) + int(op) - int(FOp::AddCell)), slot(d - 1), kC);
            em_.pd(PdOp::movapd, slot(d - 1), kA);
            return true;
        case FOp::AddNum: case FOp::SubNum: case FOp::MulNum: case FOp::DivNum:
            constant(em_, kC, p.num);
            arithmetic(i, FOp(int(FOp::Add) + int(op) - int(FOp::AddNum)), slot(d - 1), kC);
            em_.pd(PdOp::movapd, slot(d - 1), kA);
            return true;
        case FOp::AddCC: case FOp::SubCC: case FOp::MulCC: case FOp::DivCC:
        case FOp::AddCN: case FOp::SubCN: case FOp::MulCN: case FOp::DivCN:
        case FOp::AddNC: case FOp::SubNC: case FOp::MulNC: case FOp::DivNC: {
            // Two cells, a cell and a number, or a number and a cell, in
            // blocks of four operations.
            const int k = int(op) - int(FOp::AddCC);
            const int form = k / 4;
            if (form == 2) constant(em_, kB, p.num);
            else loadCell(i, operand, kB);
            if (form == 1) constant(em_, kC, p.num);
            else loadCell(i, form == 0 ? operand + 1 : operand, kC);
            arithmetic(i, FOp(int(FOp::Add) + k % 4), kB, kC);
            em_.pd(PdOp::movapd, slot(d), kA);
            return true;
        }
        case FOp::Pow: case FOp::PowCell: case FOp::PowNum:
            if (size_t(p.b) * sizeof(PowMemo) > size_t(std::numeric_limits<int32_t>::max() / 2)) return false;
            power(i, p, d, operand);
            return true;
        case FOp::Eq: case FOp::Ne: case FOp::Lt: case FOp::Le: case FOp::Gt: case FOp::Ge:
            compareInto(slot(d - 2), int(op) - int(FOp::Eq), slot(d - 2), slot(d - 1));
            return true;
        case FOp::EqCell: case FOp::NeCell: case FOp::LtCell: case FOp::LeCell: case FOp::GtCell: case FOp::GeCell:
            loadCell(i, operand, kC);
            compareInto(slot(d - 1), int(op) - int(FOp::EqCell), slot(d - 1), kC);
            return true;
        case FOp::EqNum: case FOp::NeNum: case FOp::LtNum: case FOp::LeNum: case FOp::GtNum: case FOp::GeNum:
            constant(em_, kC, p.num);
            compareInto(slot(d - 1), int(op) - int(FOp::EqNum), slot(d - 1), kC);
            return true;
        case FOp::JumpIfNotEq: case FOp::JumpIfNotNe: case FOp::JumpIfNotLt:
        case FOp::JumpIfNotLe: case FOp::JumpIfNotGt: case FOp::JumpIfNotGe: {
            Label go = em_.newLabel();
            const Label away = labels_[size_t(p.a)];
            const Outcomes o = outcomesOf(int(op) - int(FOp::JumpIfNotEq));
            compare(slot(d - 2), slot(d - 1), o.less ? go : away, o.equal ? go : away, o.greater ? go : away);
            em_.place(go);
            return true;
        }
        case FOp::Jump: em_.jump(labels_[size_t(p.a)]); return true;
        case FOp::IfFalse: branchIfZero(slot(d - 1), labels_[size_t(p.a)]); return true;
        case FOp::And:
        case FOp::Or: {
            const int from = d - p.argc;
            Label decided = em_.newLabel(), done = em_.newLabel();
            const bool isAnd = op == FOp::And;
            for (int k = from; k < d; ++k) {
                if (isAnd) {
                    branchIfZero(slot(k), decided);
                } else {
                    em_.pd(PdOp::ucomisd, slot(k), kZero);
                    em_.jumpIf(Cond::p, decided);
                    em_.jumpIf(Cond::ne, decided);
                }
            }
            constant(em_, slot(from), isAnd ? 1.0 : 0.0);  // none decided it
            em_.jump(done);
            em_.place(decided);
            constant(em_, slot(from), isAnd ? 0.0 : 1.0);
            em_.place(done);
            return true;
        }
        case FOp::Sum:
        case FOp::Min:
        case FOp::Max: {
            const int from = d - p.argc;
            for (int k = from; k < d; ++k)
                if (kinds[k] == SlotKind::Ref) {  // the interpreter walks references
                    em_.jump(exitAt(i));
                    return true;
                }
            if (op == FOp::Sum) {
                em_.pd(PdOp::xorpd, kA, kA);
                for (int k = from; k < d; ++k) em_.sse(SseOp::add, kA, slot(k));
            } else {
                // acc := x < acc ? x : acc, as MINSD x, acc gives (MAXSD alike).
                em_.pd(PdOp::movapd, kA, slot(from));
                for (int k = from + 1; k < d; ++k) {
                    em_.pd(PdOp::movapd, kD, slot(k));
                    em_.sse(op == FOp::Min ? SseOp::min : SseOp::max, kD, kA);
                    em_.pd(PdOp::movapd, kA, kD);
                }
            }
            requireFinite(i, kA, kD);
            em_.sse(SseOp::add, kA, kZero);  // -0 becomes 0
            em_.pd(PdOp::movapd, slot(from), kA);
            return true;
        }
        case FOp::End:
            if (d == 0 || kinds[d - 1] != SlotKind::Num) {
                em_.jump(exitAt(i));
                return true;
            }
            if (d > 1) em_.pd(PdOp::movapd, 0, slot(d - 1));
            em_.movImm32(Gpr::rax, uint32_t(-1));
            em_.ret();
            return true;
        case FOp::Numeric:
            numeric(i, p, d);
            return true;
        case FOp::Ifs: {
            const int from = d - p.argc;
            Label done = em_.newLabel();
            for (int k = from; k < d; k += 2) {
                Label next = em_.newLabel();
                branchIfZero(slot(k), next);
                em_.pd(PdOp::movapd, slot(from), slot(k + 1));
                em_.jump(done);
                em_.place(next);
            }
            em_.jump(exitAt(i));
            em_.place(done);
            return true;
        }
        case FOp::Choose: {
            // The index truncated; out of 1..argc (or too large to convert)
            // the interpreter decides.
            if (p.argc > std::numeric_limits<int8_t>::max()) {
                em_.jump(exitAt(i));
                return true;
            }
            em_.cvttsd2si(Gpr::rax, slot(d - 1));
            for (int k = 1; k <= p.argc; ++k) {
                em_.cmpImm8(Gpr::rax, int8_t(k));
                em_.jumpIf(Cond::e, labels_[size_t(fast_.targets[size_t(p.a) + size_t(k) - 1])]);
            }
            em_.jump(exitAt(i));
            return true;
        }
        case FOp::SumProduct: {
            if (p.num == 0) {  // references of several shapes or many cells: the interpreter walks them
                em_.jump(exitAt(i));
                return true;
            }
            // As the builtin: total := 0, then for each position the product
            // of the cells in argument order added; any cell not a number,
            // or a total not finite, and the interpreter decides.
            em_.pd(PdOp::xorpd, kB, kB);
            for (int pos = 0; pos < int(p.num); ++pos) {
                const int first = operand + pos * p.argc;
                loadCell(i, first, kA);
                for (int k = 1; k < p.argc; ++k) {
                    loadCell(i, first + k, kC);
                    em_.sse(SseOp::mul, kA, kC);
                }
                em_.sse(SseOp::add, kB, kA);
            }
            requireFinite(i, kB, kD);
            em_.sse(SseOp::add, kB, kZero);  // -0 becomes 0
            em_.pd(PdOp::movapd, slot(d - p.argc), kB);
            return true;
        }
        case FOp::Call:
        case FOp::CallExt:
        case FOp::HandOver:
            em_.jump(exitAt(i));
            return true;
        }
        return false;
    }

    X64Emitter& em_;
    const FastCode& fast_;
    const Value::Layout& layout_;
    std::vector<Label> labels_;
    std::map<int32_t, Label> spillExits_, plainExits_;
    std::vector<std::function<void()>> outOfLine_;
};

// What the machine code of a FastCode depends on: everything but the cells
// it reads, so that formulas filled down share one function.
std::string shapeKey(const FastCode& fast) {
    std::string key;
    auto put = [&key](const auto& v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(fast.maxStack);
    for (const FastInstr& p : fast.instrs) {
        const int cells = p.op == FOp::SumProduct ? 0 : cellOperandCount(p);  // its cells are not in a or b
        put(p.op);
        put(p.argc);
        put(cells >= 1 ? 0 : p.a);
        put(cells == 2 ? 0 : p.b);
        put(p.kinds);
        put(std::bit_cast<uint64_t>(p.num));
    }
    for (int32_t t : fast.targets) put(t);
    for (SlotKind k : fast.kinds) put(k);
    return key;
}

const Value::Layout& valueLayout() {
    static const Value::Layout layout = Value::layout();
    return layout;
}

}  // namespace

NativeArena::~NativeArena() {
    if (memory_) ::munmap(memory_, size_);
}

NativeArena::NativeArena(NativeArena&& other) noexcept
    : emitter_(std::move(other.emitter_)), shapes_(std::move(other.shapes_)), shapeOf_(std::move(other.shapeOf_)),
      entries_(std::move(other.entries_)), memory_(other.memory_), size_(other.size_) {
    other.memory_ = nullptr;
    other.size_ = 0;
}

NativeArena& NativeArena::operator=(NativeArena&& other) noexcept {
    if (this != &other) {
        if (memory_) ::munmap(memory_, size_);
        emitter_ = std::move(other.emitter_);
        shapes_ = std::move(other.shapes_);
        shapeOf_ = std::move(other.shapeOf_);
        entries_ = std::move(other.entries_);
        memory_ = other.memory_;
        size_ = other.size_;
        other.memory_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

bool NativeArena::add(FastCode& fast, const Code& code, const Workbook& wb) {
    if (!available() || !fast.usable || emitter_.size() > kMaxShapeBytes) return false;
    const Value::Layout& layout = valueLayout();
    auto [shape, fresh] = shapes_.try_emplace(shapeKey(fast), kNoFunction);
    if (fresh) {
        const X64Emitter::Mark start = emitter_.mark();
        ShapeWriter writer(emitter_, fast, layout);
        if (writer.write() && emitter_.allPlaced()) shape->second = start.size;
        else emitter_.truncate(start);
    }
    if (shape->second == kNoFunction) return false;
    size_t operands = 0;
    for (const FastInstr& p : fast.instrs) operands += size_t(cellOperandCount(p));
    fast.cellOffsets.clear();
    fast.cellOffsets.reserve(operands);
    for (size_t j = 0; j < fast.instrs.size(); ++j) {
        const FastInstr& p = fast.instrs[j];
        const int cells = cellOperandCount(p);
        if (p.op == FOp::SumProduct) {
            // Position by position, each reference's cell in argument order;
            // the references were pushed by the instructions just before.
            for (int pos = 0; pos < int(p.num); ++pos)
                for (int k = 0; k < p.argc; ++k) {
                    const RangeRef& r = code.refs[size_t(fast.instrs[j - size_t(p.argc) + size_t(k)].a)];
                    const int32_t id = wb.sheet(r.sheet).cellId(r.r1 + pos / r.cols(), r.c1 + pos % r.cols());
                    if (id < 0) return false;  // an empty cell: the interpreter reads the range
                    fast.cellOffsets.push_back(int64_t(id) * int64_t(layout.size));
                }
            continue;
        }
        if (cells >= 1) fast.cellOffsets.push_back(int64_t(p.a) * int64_t(layout.size));
        if (cells == 2) fast.cellOffsets.push_back(int64_t(p.b) * int64_t(layout.size));
    }
    shapeOf_[&fast] = shape->second;
    return true;
}

bool NativeArena::addRun(const std::vector<RunStep>& steps) {
    constexpr size_t kMostBytesPerStep = 160;  // its entry, call, store and exits: about 126
    if (steps.empty() || emitter_.size() + steps.size() * kMostBytesPerStep > kMaxCodeBytes) return false;
    const Value::Layout& layout = valueLayout();
    for (const RunStep& s : steps) {
        const uint64_t end = uint64_t(s.cell) * layout.size + layout.size;
        if (s.cell < 0 || end > uint64_t(std::numeric_limits<int32_t>::max()) || !shapeOf_.contains(s.fast) ||
            !layout.payloadKnown)
            return false;
    }
    const X64Emitter::Mark start = emitter_.mark();
    X64Emitter& em = emitter_;
    // The entries: the constant registers, then the step's place in the run.
    std::vector<X64Emitter::Label> bodies(steps.size()), exits(steps.size()), stores(steps.size());
    for (size_t j = 0; j < steps.size(); ++j) {
        bodies[j] = em.newLabel();
        exits[j] = em.newLabel();
        stores[j] = em.newLabel();
    }
    std::vector<size_t> entryAt(steps.size());
    for (size_t j = 0; j < steps.size(); ++j) {
        entryAt[j] = em.size();
        loadConstantRegisters(em);
        em.jump(bodies[j]);
    }
    std::unordered_map<size_t, X64Emitter::Label> shapeLabels;
    for (size_t j = 0; j < steps.size(); ++j) {
        const RunStep& s = steps[j];
        em.place(bodies[j]);
        if (!s.fast->cellOffsets.empty())
            em.movImm64(kOperands, reinterpret_cast<uint64_t>(s.fast->cellOffsets.data()));
        if (usesMemos(*s.fast)) em.movImm64(kMemos, reinterpret_cast<uint64_t>(s.fast->memos.data()));
        // The shape functions lie before the run, at known places: label them.
        const size_t function = shapeOf_.at(s.fast);
        auto [label, fresh] = shapeLabels.try_emplace(function, 0);
        if (fresh) label->second = em.labelAt(function);
        em.call(label->second);
        em.testEax();
        em.jumpIf(Cond::ns, exits[j]);
        const int32_t cell = int32_t(int64_t(s.cell) * int64_t(layout.size));
        em.cmpQwordZero(at(kCells, cell + int32_t(layout.payloadOffset)));
        em.jumpIf(Cond::ne, stores[j]);
        em.movByte(at(kCells, cell + int32_t(layout.typeOffset)), layout.numberType);
        em.storeSd(at(kCells, cell + int32_t(layout.numberOffset)), 0);
    }
    em.movImm64(Gpr::rax, uint64_t(-1));
    em.ret();
    for (size_t j = 0; j < steps.size(); ++j) {
        // rax: the instruction (its upper half clear), or kStoreResult.
        em.place(stores[j]);
        em.storeSd(at(kStack, 0), 0);
        em.movImm32(Gpr::rax, kStoreResult);
        em.place(exits[j]);
        em.movImm32(Gpr::rdx, uint32_t(steps[j].stepIndex));
        em.shlImm(Gpr::rdx, 32);
        em.orGpr(Gpr::rax, Gpr::rdx);
        em.ret();
    }
    if (!em.allPlaced()) {
        em.truncate(start);
        return false;
    }
    for (size_t j = 0; j < steps.size(); ++j) entries_.emplace_back(steps[j].entry, entryAt[j]);
    return true;
}

void NativeArena::finish() {
    const auto& bytes = emitter_.bytes();
    if (entries_.empty() || memory_) return;
    void* memory = ::mmap(nullptr, bytes.size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    std::memcpy(memory, bytes.data(), bytes.size());
    if (::mprotect(memory, bytes.size(), PROT_READ | PROT_EXEC) != 0) {
        ::munmap(memory, bytes.size());
        return;
    }
    memory_ = memory;
    size_ = bytes.size();
    for (auto& [entry, offset] : entries_) *entry = reinterpret_cast<RunEntry>(static_cast<char*>(memory) + offset);
    entries_.clear();
    shapes_.clear();
    shapeOf_.clear();
    emitter_ = X64Emitter();
}

}  // namespace quorix::sheet::native
