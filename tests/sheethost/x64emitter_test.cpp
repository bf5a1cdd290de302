// The machine-code writer's encodings against the GNU assembler's for the
// same instructions: extended registers (REX bits), r12 and r13 as bases,
// an index, short and long displacements, and jumps to labels placed before
// and after them.
#include <gtest/gtest.h>

#include <vector>

#include "sheethost/calc/native/x64emitter.h"

namespace quorix::sheet::native {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(X64Emitter, EncodesAsTheAssemblerDoes) {
    struct Case {
        const char* text;
        void (*emit)(X64Emitter&);
        Bytes bytes;
    };
    const Case cases[] = {
        {"addsd xmm9, xmm2", [](X64Emitter& e) { e.sse(SseOp::add, 9, 2); }, {0xF2, 0x44, 0x0F, 0x58, 0xCA}},
        {"subsd xmm1, xmm12", [](X64Emitter& e) { e.sse(SseOp::sub, 1, 12); }, {0xF2, 0x41, 0x0F, 0x5C, 0xCC}},
        {"maxsd xmm12, xmm10", [](X64Emitter& e) { e.sse(SseOp::max, 12, 10); }, {0xF2, 0x45, 0x0F, 0x5F, 0xE2}},
        {"movsd xmm3, [rbx+16]", [](X64Emitter& e) { e.sse(SseOp::movsdLoad, 3, at(Gpr::rbx, 16)); },
         {0xF2, 0x0F, 0x10, 0x5B, 0x10}},
        {"movsd xmm10, [r12+rax+8]", [](X64Emitter& e) { e.sse(SseOp::movsdLoad, 10, at(Gpr::r12, Gpr::rax, 8)); },
         {0xF2, 0x45, 0x0F, 0x10, 0x54, 0x04, 0x08}},
        {"movsd [rbx+1024], xmm8", [](X64Emitter& e) { e.storeSd(at(Gpr::rbx, 1024), 8); },
         {0xF2, 0x44, 0x0F, 0x11, 0x83, 0x00, 0x04, 0x00, 0x00}},
        {"ucomisd xmm13, xmm0", [](X64Emitter& e) { e.pd(PdOp::ucomisd, 13, 0); }, {0x66, 0x44, 0x0F, 0x2E, 0xE8}},
        {"andpd xmm14, xmm15", [](X64Emitter& e) { e.pd(PdOp::andpd, 14, 15); }, {0x66, 0x45, 0x0F, 0x54, 0xF7}},
        {"movq xmm11, rax", [](X64Emitter& e) { e.movqFromGpr(11, Gpr::rax); }, {0x66, 0x4C, 0x0F, 0x6E, 0xD8}},
        {"cmp byte [r12+rax+0], 1", [](X64Emitter& e) { e.cmpByte(at(Gpr::r12, Gpr::rax, 0), 1); },
         {0x41, 0x80, 0x7C, 0x04, 0x00, 0x01}},
        {"mov rax, [r14+8]", [](X64Emitter& e) { e.load64(Gpr::rax, at(Gpr::r14, 8)); }, {0x49, 0x8B, 0x46, 0x08}},
        {"lea rdi, [r13+48]", [](X64Emitter& e) { e.leaGpr(Gpr::rdi, at(Gpr::r13, 48)); }, {0x49, 0x8D, 0x7D, 0x30}},
        {"mov rax, 0x3ff0000000000000", [](X64Emitter& e) { e.movImm64(Gpr::rax, 0x3FF0000000000000ull); },
         {0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"mov eax, 7", [](X64Emitter& e) { e.movImm32(Gpr::rax, 7); }, {0xB8, 0x07, 0x00, 0x00, 0x00}},
        {"mov r14, rcx", [](X64Emitter& e) { e.movGpr(Gpr::r14, Gpr::rcx); }, {0x49, 0x89, 0xCE}},
        {"push r13; pop rbx", [](X64Emitter& e) { e.push(Gpr::r13); e.pop(Gpr::rbx); }, {0x41, 0x55, 0x5B}},
        {"call rax", [](X64Emitter& e) { e.callGpr(Gpr::rax); }, {0xFF, 0xD0}},
        {"movq rax, xmm11", [](X64Emitter& e) { e.movqToGpr(Gpr::rax, 11); }, {0x66, 0x4C, 0x0F, 0x7E, 0xD8}},
        {"cmp rax, [rdx+16]", [](X64Emitter& e) { e.cmp64(Gpr::rax, at(Gpr::rdx, 16)); }, {0x48, 0x3B, 0x42, 0x10}},
        {"cmp qword [rsi+0x1000], 0", [](X64Emitter& e) { e.cmpQwordZero(at(Gpr::rsi, 0x1000)); },
         {0x48, 0x83, 0xBE, 0x00, 0x10, 0x00, 0x00, 0x00}},
        {"mov byte [rsi+0x30], 1", [](X64Emitter& e) { e.movByte(at(Gpr::rsi, 0x30), 1); }, {0xC6, 0x46, 0x30, 0x01}},
        {"shl rdx, 32", [](X64Emitter& e) { e.shlImm(Gpr::rdx, 32); }, {0x48, 0xC1, 0xE2, 0x20}},
        {"or rax, rdx", [](X64Emitter& e) { e.orGpr(Gpr::rax, Gpr::rdx); }, {0x48, 0x09, 0xD0}},
        {"test eax, eax", [](X64Emitter& e) { e.testEax(); }, {0x85, 0xC0}},
        {"cmp rax, 3", [](X64Emitter& e) { e.cmpImm8(Gpr::rax, 3); }, {0x48, 0x83, 0xF8, 0x03}},
        {"cmp r9, -1", [](X64Emitter& e) { e.cmpImm8(Gpr::r9, -1); }, {0x49, 0x83, 0xF9, 0xFF}},
        {"cvttsd2si rax, xmm1", [](X64Emitter& e) { e.cvttsd2si(Gpr::rax, 1); }, {0xF2, 0x48, 0x0F, 0x2C, 0xC1}},
        {"cvttsd2si r10, xmm12", [](X64Emitter& e) { e.cvttsd2si(Gpr::r10, 12); }, {0xF2, 0x4D, 0x0F, 0x2C, 0xD4}},
    };
    for (const Case& c : cases) {
        X64Emitter e;
        c.emit(e);
        EXPECT_EQ(e.bytes(), c.bytes) << c.text;
    }
}

TEST(X64Emitter, JumpsReachLabelsPlacedBeforeAndAfter) {
    X64Emitter e;
    auto back = e.newLabel(), ahead = e.newLabel();
    e.place(back);
    e.ret();                          // 0: C3
    e.jumpIf(Cond::ne, ahead);        // 1: 0F 85 rel32 -> 12
    e.jump(back);                     // 7: E9 rel32 -> 0
    e.place(ahead);                   // 12
    EXPECT_TRUE(e.allPlaced());
    const Bytes expected = {0xC3, 0x0F, 0x85, 0x05, 0x00, 0x00, 0x00, 0xE9, 0xF4, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(e.bytes(), expected);

    X64Emitter calls;  // a call to code already written, as a run calls its shapes
    calls.ret();
    calls.call(calls.labelAt(0));  // 1: E8 rel32 -> 0
    EXPECT_EQ(calls.bytes(), (Bytes {0xC3, 0xE8, 0xFA, 0xFF, 0xFF, 0xFF}));

    X64Emitter open;
    open.jump(open.newLabel());
    EXPECT_FALSE(open.allPlaced());
}

// A function given up on is cut away with its labels and its waiting jumps;
// the jumps written before it still reach their label. (A function jumps
// to its own labels only.)
TEST(X64Emitter, TruncateDropsOnlyWhatCameAfterTheMark) {
    X64Emitter e;
    auto ahead = e.newLabel();
    e.jump(ahead);  // 0: E9 rel32 -> 10
    e.jump(ahead);  // 5: E9 rel32 -> 10
    const X64Emitter::Mark mark = e.mark();
    auto abandoned = e.newLabel();
    e.jump(abandoned);
    e.jump(abandoned);
    e.truncate(mark);
    EXPECT_FALSE(e.allPlaced());
    e.place(ahead);
    EXPECT_TRUE(e.allPlaced());
    EXPECT_EQ(e.bytes(), (Bytes {0xE9, 0x05, 0x00, 0x00, 0x00, 0xE9, 0x00, 0x00, 0x00, 0x00}));
}

}  // namespace
}  // namespace quorix::sheet::native
