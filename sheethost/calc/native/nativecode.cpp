#include "sheethost/calc/native/nativecode.h"

#include <sys/mman.h>

#include <bit>
#include <cstring>
#include <limits>
#include <map>
#include <string>

#include "sheethost/model/value.h"

namespace quorix::sheet::native {

#if defined(__x86_64__)
bool available() { return true; }
#else
bool available() { return false; }
#endif

namespace {

// Slots 0 to 8 live in xmm0 to xmm8; four scratch registers; three
// constants kept in registers across the function (reloaded after calls).
constexpr int kSlots = 9;
constexpr Xmm kA = 9, kB = 10, kC = 11, kD = 12;
constexpr Xmm kZero = 13, kAbsMask = 14, kTolerance = 15;
constexpr Xmm slot(int k) { return Xmm(k); }

// Registers kept across the function: the stack, the cells, the memos, the
// formula's cell operands.
constexpr Gpr kStack = Gpr::rbx, kCells = Gpr::r12, kMemos = Gpr::r13, kOperands = Gpr::r14;

constexpr uint64_t kAbsBits = 0x7FFF'FFFF'FFFF'FFFFull;
constexpr uint64_t kSignBits = 0x8000'0000'0000'0000ull;

extern "C" double quorixNativePow(PowMemo* memo, double x, double y) { return powThroughMemo(*memo, x, y); }

class FunctionWriter {
public:
    FunctionWriter(X64Emitter& em, const FastCode& fast, const Value::Layout& layout)
        : em_(em), fast_(fast), layout_(layout) {}

    bool write() {
        if (fast_.maxStack > kSlots) return false;
        const size_t n = fast_.instrs.size();
        labels_.resize(n);
        for (auto& l : labels_) l = em_.newLabel();
        epilogue_ = em_.newLabel();
        // Five pushes keep calls 16-byte aligned.
        em_.push(Gpr::rbx);
        em_.push(Gpr::rbp);
        em_.push(Gpr::r12);
        em_.push(Gpr::r13);
        em_.push(Gpr::r14);
        em_.movGpr(kStack, Gpr::rdi);
        em_.movGpr(kCells, Gpr::rsi);
        em_.movGpr(kMemos, Gpr::rdx);
        em_.movGpr(kOperands, Gpr::rcx);
        loadConstantRegisters();
        int operand = 0;  // the first cell operand of each instruction
        for (size_t i = 0; i < n; ++i) {
            em_.place(labels_[i]);
            if (!instruction(int32_t(i), operand)) return false;
            operand += cellOperandCount(fast_.instrs[i].op);
        }
        for (const auto& [i, label] : spillExits_) {
            em_.place(label);
            const int depth = fast_.depthAt(size_t(i));
            for (int k = 0; k < depth; ++k) em_.storeSd(at(kStack, 8 * k), slot(k));
            em_.movImm32(Gpr::rax, uint32_t(i));
            em_.jump(epilogue_);
        }
        for (const auto& [i, label] : plainExits_) {
            em_.place(label);
            em_.movImm32(Gpr::rax, uint32_t(i));
            em_.jump(epilogue_);
        }
        em_.place(epilogue_);
        em_.pop(Gpr::r14);
        em_.pop(Gpr::r13);
        em_.pop(Gpr::r12);
        em_.pop(Gpr::rbp);
        em_.pop(Gpr::rbx);
        em_.ret();
        return em_.allPlaced();
    }

private:
    using Label = X64Emitter::Label;

    void constant(Xmm r, double value) {
        const uint64_t bits = std::bit_cast<uint64_t>(value);
        if (bits == 0) {
            em_.pd(PdOp::xorpd, r, r);
            return;
        }
        em_.movImm64(Gpr::rax, bits);
        em_.movqFromGpr(r, Gpr::rax);
    }
    void constantBits(Xmm r, uint64_t bits) { constant(r, std::bit_cast<double>(bits)); }
    void loadConstantRegisters() {
        em_.pd(PdOp::xorpd, kZero, kZero);
        constantBits(kAbsMask, kAbsBits);
        constant(kTolerance, 1e-15);
    }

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
        constant(dst, 1.0);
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

    // The power instructions call the interpreter's own memo and pow.
    bool power(int32_t i, const FastInstr& p, int depth, int operand) {
        const int xSlot = p.op == FOp::Pow ? depth - 2 : depth - 1;
        if (p.op == FOp::PowCell) checkCell(i, operand);
        for (int k = 0; k < depth; ++k) em_.storeSd(at(kStack, 8 * k), slot(k));
        em_.sse(SseOp::movsdLoad, 0, at(kStack, 8 * xSlot));
        if (p.op == FOp::Pow) {
            em_.sse(SseOp::movsdLoad, 1, at(kStack, 8 * (depth - 1)));
        } else if (p.op == FOp::PowCell) {
            operandOffset(operand);
            em_.sse(SseOp::movsdLoad, 1, at(kCells, Gpr::rax, int32_t(layout_.numberOffset)));
        } else {
            constant(1, p.num);
        }
        const size_t memo = size_t(p.b) * sizeof(PowMemo);
        if (memo > size_t(std::numeric_limits<int32_t>::max())) return false;
        em_.leaGpr(Gpr::rdi, at(kMemos, int32_t(memo)));
        em_.movImm64(Gpr::rax, reinterpret_cast<uint64_t>(&quorixNativePow));
        em_.callGpr(Gpr::rax);
        em_.pd(PdOp::ucomisd, 0, 0);
        em_.jumpIf(Cond::p, plainExitAt(i));
        em_.pd(PdOp::movapd, kA, 0);
        for (int k = 0; k < xSlot; ++k) em_.sse(SseOp::movsdLoad, slot(k), at(kStack, 8 * k));
        em_.pd(PdOp::movapd, slot(xSlot), kA);
        loadConstantRegisters();
        return true;
    }

    bool instruction(int32_t i, int operand) {
        const FastInstr& p = fast_.instrs[size_t(i)];
        const int d = fast_.depthAt(size_t(i));
        const SlotKind* kinds = fast_.kinds.data() + p.kinds;
        const FOp op = p.op;
        switch (op) {
        case FOp::PushNum: constant(slot(d), p.num); return true;
        case FOp::PushConst:
        case FOp::PushRef: constant(slot(d), double(p.a)); return true;
        case FOp::Load: loadCell(i, operand, slot(d)); return true;
        case FOp::Neg:
            constantBits(kD, kSignBits);
            em_.pd(PdOp::xorpd, slot(d - 1), kD);
            return true;
        case FOp::Percent:
            em_.pd(PdOp::movapd, kA, slot(d - 1));
            constant(kD, 100);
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
            constant(kC, p.num);
            arithmetic(i, FOp(int(FOp::Add) + int(op) - int(FOp::AddNum)), slot(d - 1), kC);
            em_.pd(PdOp::movapd, slot(d - 1), kA);
            return true;
        case FOp::AddCC: case FOp::SubCC: case FOp::MulCC: case FOp::DivCC:
            loadCell(i, operand, kB);
            loadCell(i, operand + 1, kC);
            arithmetic(i, FOp(int(FOp::Add) + int(op) - int(FOp::AddCC)), kB, kC);
            em_.pd(PdOp::movapd, slot(d), kA);
            return true;
        case FOp::AddCN: case FOp::SubCN: case FOp::MulCN: case FOp::DivCN:
            loadCell(i, operand, kB);
            constant(kC, p.num);
            arithmetic(i, FOp(int(FOp::Add) + int(op) - int(FOp::AddCN)), kB, kC);
            em_.pd(PdOp::movapd, slot(d), kA);
            return true;
        case FOp::AddNC: case FOp::SubNC: case FOp::MulNC: case FOp::DivNC:
            loadCell(i, operand, kC);
            constant(kB, p.num);
            arithmetic(i, FOp(int(FOp::Add) + int(op) - int(FOp::AddNC)), kB, kC);
            em_.pd(PdOp::movapd, slot(d), kA);
            return true;
        case FOp::Pow: case FOp::PowCell: case FOp::PowNum: return power(i, p, d, operand);
        case FOp::Eq: case FOp::Ne: case FOp::Lt: case FOp::Le: case FOp::Gt: case FOp::Ge:
            compareInto(slot(d - 2), int(op) - int(FOp::Eq), slot(d - 2), slot(d - 1));
            return true;
        case FOp::EqCell: case FOp::NeCell: case FOp::LtCell: case FOp::LeCell: case FOp::GtCell: case FOp::GeCell:
            loadCell(i, operand, kC);
            compareInto(slot(d - 1), int(op) - int(FOp::EqCell), slot(d - 1), kC);
            return true;
        case FOp::EqNum: case FOp::NeNum: case FOp::LtNum: case FOp::LeNum: case FOp::GtNum: case FOp::GeNum:
            constant(kC, p.num);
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
            constant(slot(from), isAnd ? 1.0 : 0.0);  // none decided it
            em_.jump(done);
            em_.place(decided);
            constant(slot(from), isAnd ? 0.0 : 1.0);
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
            em_.storeSd(at(kStack, 0), slot(d - 1));
            em_.movImm32(Gpr::rax, uint32_t(-1));
            em_.jump(epilogue_);
            return true;
        case FOp::Choose:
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
    Label epilogue_ = -1;
    std::map<int32_t, Label> spillExits_, plainExits_;
};

}  // namespace

NativeArena::~NativeArena() {
    if (memory_) ::munmap(memory_, size_);
}

NativeArena::NativeArena(NativeArena&& other) noexcept
    : emitter_(std::move(other.emitter_)), pending_(std::move(other.pending_)), shapes_(std::move(other.shapes_)),
      memory_(other.memory_),
      size_(other.size_) {
    other.memory_ = nullptr;
    other.size_ = 0;
}

NativeArena& NativeArena::operator=(NativeArena&& other) noexcept {
    if (this != &other) {
        if (memory_) ::munmap(memory_, size_);
        emitter_ = std::move(other.emitter_);
        pending_ = std::move(other.pending_);
        shapes_ = std::move(other.shapes_);
        memory_ = other.memory_;
        size_ = other.size_;
        other.memory_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

namespace {

// What the machine code of a FastCode depends on: everything but the cells
// it reads, so that formulas filled down share one function.
std::string shapeOf(const FastCode& fast) {
    std::string key;
    auto put = [&key](const auto& v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(fast.maxStack);
    for (const FastInstr& p : fast.instrs) {
        const int cells = cellOperandCount(p.op);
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

}  // namespace

bool NativeArena::add(FastCode& fast) {
    if (!available() || !fast.usable) return false;
    static const Value::Layout layout = Value::layout();
    std::vector<int64_t> offsets;
    for (const FastInstr& p : fast.instrs) {
        const int cells = cellOperandCount(p.op);
        if (cells >= 1) offsets.push_back(int64_t(p.a) * int64_t(layout.size));
        if (cells == 2) offsets.push_back(int64_t(p.b) * int64_t(layout.size));
    }
    auto [shape, fresh] = shapes_.try_emplace(shapeOf(fast), kNoFunction);
    if (fresh) {
        const size_t start = emitter_.size();
        FunctionWriter writer(emitter_, fast, layout);
        if (writer.write()) {
            shape->second = start;
        } else {
            emitter_.truncate(start);
        }
    }
    if (shape->second == kNoFunction) return false;
    fast.cellOffsets = std::move(offsets);
    pending_.emplace_back(&fast, shape->second);
    return true;
}

void NativeArena::finish() {
    const auto& bytes = emitter_.bytes();
    if (bytes.empty() || memory_) return;
    void* memory = ::mmap(nullptr, bytes.size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    std::memcpy(memory, bytes.data(), bytes.size());
    if (::mprotect(memory, bytes.size(), PROT_READ | PROT_EXEC) != 0) {
        ::munmap(memory, bytes.size());
        return;
    }
    memory_ = memory;
    size_ = bytes.size();
    for (auto& [fast, offset] : pending_)
        fast->native = reinterpret_cast<NativeEntry>(static_cast<char*>(memory) + offset);
    pending_.clear();
    shapes_.clear();
    emitter_ = X64Emitter();
}

}  // namespace quorix::sheet::native
