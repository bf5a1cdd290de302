#pragma once
// Calls an add-in function from its type text: the commonest shapes
// directly (directcall.h), the others through libffi. Either way the call is
// prepared once, when the function is registered; a call then allocates
// nothing.
#include <cstdint>
#include <memory>

#include "platform/xlabi.h"
#include "sheethost/xll/typetext.h"

namespace quorix::sheethost::xll {

// The three pointers of an "O" argument.
struct ThreeArray {
    std::uint16_t* rows;
    std::uint16_t* columns;
    double* values;  // rows × columns, row by row
};

// One argument, already converted by the caller to the kind its type text
// code asks for. Pointed-to memory must outlive the call.
union ArgSlot {
    double number;                 // B
    std::int32_t integer;          // J
    std::int16_t boolean;          // A
    unsigned char* byteText;       // D: 256 bytes, the function may rewrite them
    platform::xl::Txloper* value;  // Q
    platform::xl::Txlarray* array; // K%
    ThreeArray three;              // O
};

// What the function returned, by its result kind. `value` and `array` point
// into memory the add-in owns (or the host, for a value flagged xlbitXLFree).
struct CallResult {
    ResultKind kind = ResultKind::Number;
    union {
        double number;
        std::int32_t integer;
        std::int16_t boolean;
        platform::xl::Txloper* value;
        platform::xl::Txlarray* array;
    };
    CallResult() : number(0) {}
};

class FfiCaller {
public:
    // Throws std::runtime_error when libffi cannot prepare the interface.
    FfiCaller(const TypeText& type, void* function);
    ~FfiCaller();
    FfiCaller(const FfiCaller&) = delete;
    FfiCaller& operator=(const FfiCaller&) = delete;

    // `slots` holds one slot per type-text argument, in order.
    CallResult call(ArgSlot* slots) const;

    const TypeText& type() const { return type_; }
    void* function() const { return function_; }

private:
    struct Cif;
    TypeText type_;
    void* function_;
    std::unique_ptr<Cif> cif_;
    CallResult (*direct_)(void*, ArgSlot*) = nullptr;
};

}  // namespace quorix::sheethost::xll
