#include "sheethost/xll/fficaller.h"

#include <ffi.h>

#include <stdexcept>
#include <vector>

#include "sheethost/xll/directcall.h"

namespace quorix::sheethost::xll {

namespace {

// An "O" argument is three pointers, every other argument one value.
constexpr std::size_t maxFfiArguments = 3 * maxArguments;

ffi_type* ffiTypeOf(ResultKind kind) {
    switch (kind) {
    case ResultKind::Number: return &ffi_type_double;
    case ResultKind::Integer: return &ffi_type_sint32;
    case ResultKind::Boolean: return &ffi_type_sint16;
    case ResultKind::Value:
    case ResultKind::NumberArray: return &ffi_type_pointer;
    }
    return &ffi_type_void;
}

}  // namespace

struct FfiCaller::Cif {
    ffi_cif cif {};
    std::vector<ffi_type*> types;
};

FfiCaller::FfiCaller(const TypeText& type, void* function)
    : type_(type), function_(function), cif_(std::make_unique<Cif>()) {
    if (!function_) throw std::runtime_error("no function to call");
    for (ArgKind kind : type_.args) {
        switch (kind) {
        case ArgKind::Number: cif_->types.push_back(&ffi_type_double); break;
        case ArgKind::Integer: cif_->types.push_back(&ffi_type_sint32); break;
        case ArgKind::Boolean: cif_->types.push_back(&ffi_type_sint16); break;
        case ArgKind::ByteText:
        case ArgKind::Value:
        case ArgKind::NumberArray: cif_->types.push_back(&ffi_type_pointer); break;
        case ArgKind::ThreeArray:
            cif_->types.insert(cif_->types.end(), 3, &ffi_type_pointer);
            break;
        }
    }
    if (cif_->types.size() > maxFfiArguments) throw std::runtime_error("too many arguments for one call");
    const ffi_status status = ffi_prep_cif(&cif_->cif, FFI_DEFAULT_ABI, static_cast<unsigned>(cif_->types.size()),
                                           ffiTypeOf(type_.result), cif_->types.data());
    if (status != FFI_OK) {
        throw std::runtime_error("libffi cannot prepare a call of type " + std::to_string(static_cast<int>(status)));
    }
    direct_ = directCallFor(type_);
}

FfiCaller::~FfiCaller() = default;

CallResult FfiCaller::call(ArgSlot* slots) const {
    if (direct_) return direct_(function_, slots);
    void* values[maxFfiArguments];
    std::size_t n = 0;
    for (std::size_t i = 0; i < type_.args.size(); ++i) {
        ArgSlot& s = slots[i];
        switch (type_.args[i]) {
        case ArgKind::Number: values[n++] = &s.number; break;
        case ArgKind::Integer: values[n++] = &s.integer; break;
        case ArgKind::Boolean: values[n++] = &s.boolean; break;
        case ArgKind::ByteText: values[n++] = &s.byteText; break;
        case ArgKind::Value: values[n++] = &s.value; break;
        case ArgKind::NumberArray: values[n++] = &s.array; break;
        case ArgKind::ThreeArray:
            values[n++] = &s.three.rows;
            values[n++] = &s.three.columns;
            values[n++] = &s.three.values;
            break;
        }
    }

    // Integral results narrower than a register come back widened to ffi_arg.
    union {
        ffi_arg word;
        double number;
        void* pointer;
    } raw {};
    ffi_call(&cif_->cif, FFI_FN(function_), &raw, values);

    CallResult result;
    result.kind = type_.result;
    switch (type_.result) {
    case ResultKind::Number: result.number = raw.number; break;
    case ResultKind::Integer: result.integer = static_cast<std::int32_t>(static_cast<ffi_sarg>(raw.word)); break;
    case ResultKind::Boolean: result.boolean = static_cast<std::int16_t>(static_cast<ffi_sarg>(raw.word)); break;
    case ResultKind::Value: result.value = static_cast<platform::xl::Txloper*>(raw.pointer); break;
    case ResultKind::NumberArray: result.array = static_cast<platform::xl::Txlarray*>(raw.pointer); break;
    }
    return result;
}

}  // namespace quorix::sheethost::xll
