#pragma once
// A small x86-64 machine-code writer: what the native form of formulas needs
// (scalar double arithmetic in SSE2 registers, loads and stores at a base
// register plus a displacement, compares, jumps to labels, calls through a
// register). Instructions are appended to a byte buffer; jumps to labels are
// patched when the labels are placed.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorix::sheet::native {

enum class Gpr : uint8_t { rax = 0, rcx = 1, rdx = 2, rbx = 3, rsp = 4, rbp = 5, rsi = 6, rdi = 7,
                           r8 = 8, r9 = 9, r10 = 10, r11 = 11, r12 = 12, r13 = 13, r14 = 14, r15 = 15 };
using Xmm = uint8_t;  // xmm0 to xmm15

// A memory operand: [base + index + disp] (no index: [base + disp]).
struct Mem {
    Gpr base;
    int32_t disp = 0;
    int8_t index = -1;  // a Gpr's number, or -1
};
inline Mem at(Gpr base, int32_t disp = 0) { return {base, disp, -1}; }
inline Mem at(Gpr base, Gpr index, int32_t disp) { return {base, disp, int8_t(index)}; }

// Condition codes, as the low nibble of Jcc and SETcc.
enum class Cond : uint8_t { b = 0x2, ae = 0x3, e = 0x4, ne = 0x5, be = 0x6, a = 0x7, s = 0x8, ns = 0x9, p = 0xA, np = 0xB };

// Scalar double operations F2 0F xx and packed 66 0F xx, by their opcode byte.
enum class SseOp : uint8_t { movsdLoad = 0x10, add = 0x58, mul = 0x59, sub = 0x5C, min = 0x5D, div = 0x5E, max = 0x5F };
enum class PdOp : uint8_t { movapd = 0x28, ucomisd = 0x2E, andpd = 0x54, xorpd = 0x57 };

class X64Emitter {
public:
    using Label = int32_t;

    const std::vector<uint8_t>& bytes() const { return code_; }
    size_t size() const { return code_.size(); }
    // What was written so far, to go back to when a function cannot be
    // finished: its code and the labels made since are dropped.
    struct Mark {
        size_t size, labels;
    };
    Mark mark() const { return {code_.size(), labels_.size()}; }
    void truncate(Mark mark);

    Label newLabel();
    void place(Label label);
    Label labelAt(size_t position);  // a label at code already written
    bool allPlaced() const;

    // dst op= src, scalar double.
    void sse(SseOp op, Xmm dst, Xmm src);
    // dst op= [m], scalar double.
    void sse(SseOp op, Xmm dst, Mem m);
    void pd(PdOp op, Xmm dst, Xmm src);
    void storeSd(Mem m, Xmm src);  // movsd [m], src
    void movqFromGpr(Xmm dst, Gpr src);               // movq dst, src
    void movqToGpr(Gpr dst, Xmm src);                 // movq dst, src

    void movImm64(Gpr dst, uint64_t value);
    void movImm32(Gpr dst, uint32_t value);  // zero-extends into the 64-bit register
    void movGpr(Gpr dst, Gpr src);           // 64-bit
    void load64(Gpr dst, Mem m);  // mov dst, qword [m]
    void leaGpr(Gpr dst, Mem m);
    void cmpByte(Mem m, uint8_t value);  // cmp byte [m], value
    void cmp64(Gpr a, Mem m);            // cmp a, qword [m]
    void cmpImm8(Gpr a, int8_t value);   // cmp a, value (64-bit, sign-extended)
    void cvttsd2si(Gpr dst, Xmm src);    // dst := src truncated (64-bit; out of range: INT64_MIN)
    void cmpQwordZero(Mem m);            // cmp qword [m], 0
    void movByte(Mem m, uint8_t value);  // mov byte [m], value
    void testEax();                      // test eax, eax
    void shlImm(Gpr r, uint8_t count);   // shl r, count (64-bit)
    void orGpr(Gpr dst, Gpr src);        // or dst, src (64-bit)
    void push(Gpr r);
    void pop(Gpr r);
    void callGpr(Gpr r);
    void call(Label target);
    void ret();

    void jump(Label target);
    void jumpIf(Cond cond, Label target);

private:
    void byte(uint8_t b) { code_.push_back(b); }
    void dword(uint32_t v);
    void rex(bool w, uint8_t reg, uint8_t rm);
    void rex(bool w, uint8_t reg, Mem m);
    // [REX] opcode with a register or a memory operand.
    void oneByte(bool w, uint8_t opcode, uint8_t reg, uint8_t rm);
    void oneByte(bool w, uint8_t opcode, uint8_t reg, Mem m);
    // prefix [REX] 0F opcode with a register or a memory operand.
    void twoByte(uint8_t prefix, bool w, uint8_t opcode, uint8_t reg, uint8_t rm);
    void twoByte(uint8_t prefix, bool w, uint8_t opcode, uint8_t reg, Mem m);
    void modrmRegister(uint8_t reg, uint8_t rm);
    void modrmMemory(uint8_t reg, Mem m);
    void rel32To(Label target);

    std::vector<uint8_t> code_;
    // A label's position (-1 while unplaced) and the last of the rel32s
    // waiting for it: a list threaded through fixups_, as a model has a
    // few labels per formula and a vector for each would cost more than
    // its code.
    struct LabelSlot {
        int64_t position = -1;
        int32_t lastFixup = -1;
    };
    struct Fixup {
        uint32_t at;           // the rel32's offset in code_
        int32_t previous;      // the label's fixup before this one, or -1
    };
    std::vector<LabelSlot> labels_;
    std::vector<Fixup> fixups_;
    size_t unresolved_ = 0;
};

}  // namespace quorix::sheet::native
