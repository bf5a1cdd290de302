#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorix::sheet {

// Excel's error values, numbered as the spreadsheet's own error codes.
enum class ErrorCode : uint8_t { None = 0, Null = 1, Div0 = 2, Value = 3, Ref = 4, Name = 5, Num = 6, NA = 7, GettingData = 8 };

std::string_view errorText(ErrorCode e);                  // "#DIV/0!" ...
ErrorCode parseError(std::string_view text);              // None when not an error literal

// Areas: a reference of several areas, `(A1:B2,D4)` or `Sheet1:Sheet3!A1`
// (see model/areas.h); it lives on the evaluation stack only.
enum class ValueType : uint8_t { Empty, Number, Bool, Text, Error, Array, Ref, Missing, Areas };

struct Matrix;
struct AreaList;

// A rectangular reference, 0-based and inclusive, used on the evaluation stack.
struct RangeRef {
    int32_t sheet = 0;
    int32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    int32_t rows() const { return r2 - r1 + 1; }
    int32_t cols() const { return c2 - c1 + 1; }
    bool single() const { return r1 == r2 && c1 == c2; }
    bool operator==(const RangeRef&) const = default;
};

// One value of a cell or of an evaluation. Numbers, booleans, errors and
// references carry no heap data, so the numeric path never allocates.
class Value {
public:
    Value() = default;
    static Value number(double d) { Value v; v.type_ = ValueType::Number; v.data_.num = d; return v; }
    static Value boolean(bool b) { Value v; v.type_ = ValueType::Bool; v.data_.num = b ? 1 : 0; return v; }
    static Value error(ErrorCode e) { Value v; v.type_ = ValueType::Error; v.err_ = e; return v; }
    static Value text(std::string s);
    static Value array(std::shared_ptr<const Matrix> m);
    static Value ref(const RangeRef& r) { Value v; v.type_ = ValueType::Ref; v.data_.ref = r; return v; }
    static Value missing() { Value v; v.type_ = ValueType::Missing; return v; }
    static Value areas(std::shared_ptr<const AreaList> a);

    ValueType type() const { return type_; }
    bool isEmpty() const { return type_ == ValueType::Empty; }
    bool isNumber() const { return type_ == ValueType::Number; }
    bool isBool() const { return type_ == ValueType::Bool; }
    bool isText() const { return type_ == ValueType::Text; }
    bool isError() const { return type_ == ValueType::Error; }
    bool isArray() const { return type_ == ValueType::Array; }
    bool isRef() const { return type_ == ValueType::Ref; }
    bool isMissing() const { return type_ == ValueType::Missing; }
    bool isAreas() const { return type_ == ValueType::Areas; }

    double num() const { return data_.num; }
    bool boolValue() const { return data_.num != 0; }
    ErrorCode err() const { return err_; }
    const std::string& str() const;
    const Matrix& matrix() const { return *static_cast<const Matrix*>(payload_.get()); }
    std::shared_ptr<const Matrix> matrixPtr() const { return std::static_pointer_cast<const Matrix>(payload_); }
    const RangeRef& ref() const { return data_.ref; }
    const AreaList& areaList() const { return *static_cast<const AreaList*>(payload_.get()); }

    // Overwrites with a number in place: the hot path of recalculation.
    void assignNumber(double d) {
        type_ = ValueType::Number;
        data_.num = d;
        if (payload_) payload_.reset();
    }

    bool operator==(const Value& o) const;

    // Where a value keeps its type and its number, for the native form of
    // formulas, which reads cells without calling in here.
    struct Layout {
        size_t size, typeOffset, numberOffset;
        uint8_t numberType;
        // The word that is null exactly when there is no payload to release
        // (assignNumber's test); payloadKnown false when the library's
        // shared pointer keeps it elsewhere.
        size_t payloadOffset;
        bool payloadKnown;
    };
    static Layout layout();

private:
    ValueType type_ = ValueType::Empty;
    ErrorCode err_ = ErrorCode::None;
    union Data {
        double num;
        RangeRef ref;
        Data() : num(0) {}
    } data_;
    std::shared_ptr<const void> payload_;
};

// An array value (array constants, array results), row-major.
struct Matrix {
    int32_t rows = 0, cols = 0;
    std::vector<Value> cells;
    Matrix() = default;
    Matrix(int32_t r, int32_t c) : rows(r), cols(c), cells(size_t(r) * size_t(c)) {}
    const Value& at(int32_t r, int32_t c) const { return cells[size_t(r) * size_t(cols) + size_t(c)]; }
    Value& at(int32_t r, int32_t c) { return cells[size_t(r) * size_t(cols) + size_t(c)]; }
};

}  // namespace quorix::sheet
