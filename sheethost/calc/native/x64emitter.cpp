#include "sheethost/calc/native/x64emitter.h"

#include <cstring>

namespace quorix::sheet::native {

namespace {
uint8_t low(uint8_t r) { return r & 7; }
uint8_t high(uint8_t r) { return (r >> 3) & 1; }
uint8_t num(Gpr r) { return uint8_t(r); }
}  // namespace

void X64Emitter::truncate(Mark mark) {
    code_.resize(mark.size);
    // A function's jumps go to its own labels only.
    for (size_t l = mark.labels; l < labels_.size(); ++l)
        for (int32_t k = labels_[l].lastFixup; k >= 0; k = fixups_[size_t(k)].previous) --unresolved_;
    labels_.resize(mark.labels);
    while (!fixups_.empty() && fixups_.back().at >= mark.size) fixups_.pop_back();
}

X64Emitter::Label X64Emitter::newLabel() {
    labels_.push_back({});
    return Label(labels_.size() - 1);
}

X64Emitter::Label X64Emitter::labelAt(size_t position) {
    labels_.push_back({int64_t(position), -1});
    return Label(labels_.size() - 1);
}

void X64Emitter::place(Label label) {
    LabelSlot& slot = labels_[size_t(label)];
    slot.position = int64_t(code_.size());
    for (int32_t k = slot.lastFixup; k >= 0; k = fixups_[size_t(k)].previous) {
        const uint32_t at = fixups_[size_t(k)].at;
        const int32_t rel = int32_t(int64_t(code_.size()) - int64_t(at + 4));
        std::memcpy(code_.data() + at, &rel, 4);
        --unresolved_;
    }
    slot.lastFixup = -1;
}

bool X64Emitter::allPlaced() const { return unresolved_ == 0; }

void X64Emitter::dword(uint32_t v) {
    for (int k = 0; k < 4; ++k) byte(uint8_t(v >> (8 * k)));
}

void X64Emitter::rex(bool w, uint8_t reg, uint8_t rm) {
    const uint8_t r = uint8_t(0x40 | (w ? 8 : 0) | (high(reg) << 2) | high(rm));
    if (r != 0x40) byte(r);
}

void X64Emitter::rex(bool w, uint8_t reg, Mem m) {
    const uint8_t x = m.index >= 0 ? high(uint8_t(m.index)) : 0;
    const uint8_t r = uint8_t(0x40 | (w ? 8 : 0) | (high(reg) << 2) | (x << 1) | high(num(m.base)));
    if (r != 0x40) byte(r);
}

void X64Emitter::modrmRegister(uint8_t reg, uint8_t rm) { byte(uint8_t(0xC0 | (low(reg) << 3) | low(rm))); }

void X64Emitter::modrmMemory(uint8_t reg, Mem m) {
    // Always a displacement (mod 01 or 10), so rbp and r13 need no special
    // case; rsp and r12 as base, and any index, need a SIB byte.
    const bool short8 = m.disp >= -128 && m.disp <= 127;
    const uint8_t mod = short8 ? 0x40 : 0x80;
    const bool sib = m.index >= 0 || low(num(m.base)) == 4;
    byte(uint8_t(mod | (low(reg) << 3) | (sib ? 4 : low(num(m.base)))));
    if (sib) byte(uint8_t(((m.index >= 0 ? low(uint8_t(m.index)) : 4) << 3) | low(num(m.base))));
    if (short8) byte(uint8_t(int8_t(m.disp)));
    else dword(uint32_t(m.disp));
}

void X64Emitter::twoByte(uint8_t prefix, bool w, uint8_t opcode, uint8_t reg, uint8_t rm) {
    byte(prefix);
    rex(w, reg, rm);
    byte(0x0F);
    byte(opcode);
    modrmRegister(reg, rm);
}

void X64Emitter::twoByte(uint8_t prefix, bool w, uint8_t opcode, uint8_t reg, Mem m) {
    byte(prefix);
    rex(w, reg, m);
    byte(0x0F);
    byte(opcode);
    modrmMemory(reg, m);
}

void X64Emitter::sse(SseOp op, Xmm dst, Xmm src) { twoByte(0xF2, false, uint8_t(op), dst, src); }
void X64Emitter::sse(SseOp op, Xmm dst, Mem m) { twoByte(0xF2, false, uint8_t(op), dst, m); }
void X64Emitter::pd(PdOp op, Xmm dst, Xmm src) { twoByte(0x66, false, uint8_t(op), dst, src); }
void X64Emitter::storeSd(Mem m, Xmm src) { twoByte(0xF2, false, 0x11, src, m); }
void X64Emitter::movqFromGpr(Xmm dst, Gpr src) { twoByte(0x66, true, 0x6E, dst, num(src)); }
void X64Emitter::movqToGpr(Gpr dst, Xmm src) { twoByte(0x66, true, 0x7E, src, num(dst)); }

void X64Emitter::movImm64(Gpr dst, uint64_t value) {
    rex(true, 0, num(dst));
    byte(uint8_t(0xB8 + low(num(dst))));
    for (int k = 0; k < 8; ++k) byte(uint8_t(value >> (8 * k)));
}

void X64Emitter::movImm32(Gpr dst, uint32_t value) {
    rex(false, 0, num(dst));
    byte(uint8_t(0xB8 + low(num(dst))));
    dword(value);
}

void X64Emitter::oneByte(bool w, uint8_t opcode, uint8_t reg, uint8_t rm) {
    rex(w, reg, rm);
    byte(opcode);
    modrmRegister(reg, rm);
}

void X64Emitter::oneByte(bool w, uint8_t opcode, uint8_t reg, Mem m) {
    rex(w, reg, m);
    byte(opcode);
    modrmMemory(reg, m);
}

// The reg field of some instructions is an opcode extension (/7 and so on).
void X64Emitter::movGpr(Gpr dst, Gpr src) { oneByte(true, 0x89, num(src), num(dst)); }
void X64Emitter::load64(Gpr dst, Mem m) { oneByte(true, 0x8B, num(dst), m); }
void X64Emitter::leaGpr(Gpr dst, Mem m) { oneByte(true, 0x8D, num(dst), m); }
void X64Emitter::cmp64(Gpr a, Mem m) { oneByte(true, 0x3B, num(a), m); }

void X64Emitter::cmpImm8(Gpr a, int8_t value) {
    oneByte(true, 0x83, 7, num(a));
    byte(uint8_t(value));
}

void X64Emitter::cvttsd2si(Gpr dst, Xmm src) { twoByte(0xF2, true, 0x2C, num(dst), src); }

void X64Emitter::cmpByte(Mem m, uint8_t value) {
    oneByte(false, 0x80, 7, m);
    byte(value);
}

void X64Emitter::cmpQwordZero(Mem m) {
    oneByte(true, 0x83, 7, m);
    byte(0);
}

void X64Emitter::movByte(Mem m, uint8_t value) {
    oneByte(false, 0xC6, 0, m);
    byte(value);
}

void X64Emitter::testEax() {
    byte(0x85);
    byte(0xC0);
}

void X64Emitter::shlImm(Gpr r, uint8_t count) {
    oneByte(true, 0xC1, 4, num(r));
    byte(count);
}

void X64Emitter::orGpr(Gpr dst, Gpr src) { oneByte(true, 0x09, num(src), num(dst)); }

void X64Emitter::push(Gpr r) {
    rex(false, 0, num(r));
    byte(uint8_t(0x50 + low(num(r))));
}

void X64Emitter::pop(Gpr r) {
    rex(false, 0, num(r));
    byte(uint8_t(0x58 + low(num(r))));
}

void X64Emitter::callGpr(Gpr r) { oneByte(false, 0xFF, 2, num(r)); }

void X64Emitter::call(Label target) {
    byte(0xE8);
    rel32To(target);
}

void X64Emitter::ret() { byte(0xC3); }

void X64Emitter::rel32To(Label target) {
    LabelSlot& slot = labels_[size_t(target)];
    if (slot.position >= 0) {
        dword(uint32_t(int32_t(slot.position - int64_t(code_.size() + 4))));
        return;
    }
    fixups_.push_back({uint32_t(code_.size()), slot.lastFixup});
    slot.lastFixup = int32_t(fixups_.size() - 1);
    ++unresolved_;
    dword(0);
}

void X64Emitter::jump(Label target) {
    byte(0xE9);
    rel32To(target);
}

void X64Emitter::jumpIf(Cond cond, Label target) {
    byte(0x0F);
    byte(uint8_t(0x80 | uint8_t(cond)));
    rel32To(target);
}

}  // namespace quorix::sheet::native
