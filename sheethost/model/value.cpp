#include "sheethost/model/value.h"

#include <array>
#include <cstring>

#include "sheethost/model/areas.h"

namespace quorix::sheet {

namespace {
constexpr std::array<std::string_view, 9> kErrorTexts = {
    "", "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A", "#GETTING_DATA"};
const std::string kEmpty;
}  // namespace

std::string_view errorText(ErrorCode e) { return kErrorTexts[static_cast<size_t>(e)]; }

ErrorCode parseError(std::string_view text) {
    for (size_t i = 1; i < kErrorTexts.size(); ++i) {
        const auto& t = kErrorTexts[i];
        if (t.size() != text.size()) continue;
        bool same = true;
        for (size_t k = 0; k < t.size() && same; ++k)
            same = (text[k] >= 'a' && text[k] <= 'z' ? char(text[k] - 32) : text[k]) == t[k];
        if (same) return static_cast<ErrorCode>(i);
    }
    return ErrorCode::None;
}

Value Value::text(std::string s) {
    Value v;
    v.type_ = ValueType::Text;
    v.payload_ = std::make_shared<const std::string>(std::move(s));
    return v;
}

Value Value::array(std::shared_ptr<const Matrix> m) {
    Value v;
    v.type_ = ValueType::Array;
    v.payload_ = std::move(m);
    return v;
}

Value Value::areas(std::shared_ptr<const AreaList> a) {
    Value v;
    v.type_ = ValueType::Areas;
    v.payload_ = std::move(a);
    return v;
}

Value::Layout Value::layout() {
    const Value empty, text = Value::text("x");
    const auto* base = reinterpret_cast<const char*>(&empty);
    const size_t payload = size_t(reinterpret_cast<const char*>(&empty.payload_) - base);
    const auto firstWord = [payload](const Value& v) {
        const void* word;
        std::memcpy(&word, reinterpret_cast<const char*>(&v) + payload, sizeof word);
        return word;
    };
    const bool known = firstWord(empty) == nullptr && text.payload_ && firstWord(text) == text.payload_.get();
    return {sizeof(Value),
            size_t(reinterpret_cast<const char*>(&empty.type_) - base),
            size_t(reinterpret_cast<const char*>(&empty.data_.num) - base),
            uint8_t(ValueType::Number),
            payload,
            known};
}

const std::string& Value::str() const {
    return type_ == ValueType::Text ? *static_cast<const std::string*>(payload_.get()) : kEmpty;
}

bool Value::operator==(const Value& o) const {
    if (type_ != o.type_) return false;
    switch (type_) {
    case ValueType::Empty:
    case ValueType::Missing: return true;
    case ValueType::Number:
    case ValueType::Bool: return data_.num == o.data_.num;
    case ValueType::Error: return err_ == o.err_;
    case ValueType::Text: return str() == o.str();
    case ValueType::Ref:
        return ref().sheet == o.ref().sheet && ref().r1 == o.ref().r1 && ref().c1 == o.ref().c1 &&
               ref().r2 == o.ref().r2 && ref().c2 == o.ref().c2;
    case ValueType::Areas: return areaList().areas == o.areaList().areas;
    case ValueType::Array: {
        const auto& a = matrix();
        const auto& b = o.matrix();
        return a.rows == b.rows && a.cols == b.cols && a.cells == b.cells;
    }
    }
    return false;
}

}  // namespace quorix::sheet
