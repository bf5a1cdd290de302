#include "sheethost/addins/binding.h"

#include <exception>

#include "sheethost/calc/engine.h"

namespace quorix::sheethost::addins {

using sheet::Value;
using xll::ArgKind;

FunctionBinding::FunctionBinding(std::shared_ptr<const xll::XllFunction> fn) : fn_(std::move(fn)) {}

std::vector<sheet::ArgKind> FunctionBinding::argKinds() const {
    std::vector<sheet::ArgKind> kinds;
    for (ArgKind k : fn_->type().args) {
        const bool whole = k == ArgKind::Value || k == ArgKind::NumberArray || k == ArgKind::ThreeArray;
        // Ranges stay references, read cell by cell into the kept buffers.
        kinds.push_back(whole ? sheet::ArgKind::Reference : sheet::ArgKind::Value);
    }
    return kinds;
}

void FunctionBinding::prepare(Frame& frame, const sheet::ExternalCall& call) {
    const auto& kinds = fn_->type().args;
    frame.slots.resize(kinds.size());
    frame.args.resize(kinds.size());
    const sheet::Workbook& wb = call.engine.workbook();
    static const Value missing = Value::missing();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const Value& v = i < call.args.size() ? call.args[i] : missing;
        xll::ArgSlot& slot = frame.slots[i];
        if (v.isNumber() && kinds[i] == ArgKind::Number) {
            slot.number = v.num();
            continue;
        }
        ArgBuffers& buf = frame.args[i];
        // A reference that reaches a scalar parameter (calls by name pass
        // arguments as given) reads its top-left cell.
        const Value& scalar = v.isRef() ? wb.value({v.ref().sheet, v.ref().r1, v.ref().c1}) : v;
        switch (kinds[i]) {
        case ArgKind::Number: slot.number = numberArgument(scalar); break;
        case ArgKind::Integer: slot.integer = integerArgument(scalar); break;
        case ArgKind::Boolean: slot.boolean = booleanArgument(scalar); break;
        case ArgKind::ByteText:
            byteTextArgument(scalar, buf.bytes);
            slot.byteText = buf.bytes.data();
            break;
        case ArgKind::Value:
            buf.value.fill(v, wb);
            slot.value = buf.value.get();
            break;
        case ArgKind::NumberArray:
            numbersOf(v, wb, [&](std::int32_t rows, std::int32_t cols) {
                buf.numbers.reset(rows, cols);
                return buf.numbers.values();
            });
            slot.array = buf.numbers.array();
            break;
        case ArgKind::ThreeArray:
            numbersOf(v, wb, [&](std::int32_t rows, std::int32_t cols) {
                buf.three.reset(rows, cols);
                return buf.three.values();
            });
            slot.three = buf.three.slot();
            break;
        }
    }
}

Value FunctionBinding::result(const xll::CallResult& r, const sheet::ExternalCall& call) const {
    switch (r.kind) {
    case xll::ResultKind::Number: return numberValue(r.number);
    case xll::ResultKind::Integer: return Value::number(r.integer);
    case xll::ResultKind::Boolean: return Value::boolean(r.boolean != 0);
    case xll::ResultKind::Value:
        return r.value ? fromXloper(*r.value, call.caller ? call.caller->sheet : 0) : Value::error(sheet::ErrorCode::Num);
    case xll::ResultKind::NumberArray: return fromXlarray(r.array);
    }
    return Value::error(sheet::ErrorCode::Value);
}

Value FunctionBinding::invoke(sheet::ExternalCall& call) {
    if (frames_.size() <= depth_) frames_.push_back(std::make_unique<Frame>());
    Frame& frame = *frames_[depth_];
    ++depth_;
    struct Leave {
        std::size_t& d;
        ~Leave() { --d; }
    } leave {depth_};
    try {
        prepare(frame, call);
    } catch (const std::exception&) {
        // Only an argument too large for its kind gets here (an "O" array
        // over 65535 rows); the function cannot be given it.
        return Value::error(sheet::ErrorCode::Value);
    }
    const xll::CallResult r = fn_->call(frame.slots.data());
    Value out = result(r, call);
    fn_->releaseResult(r);
    return out;
}

}  // namespace quorix::sheethost::addins
