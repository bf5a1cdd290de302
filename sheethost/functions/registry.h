#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "sheethost/model/value.h"

namespace quorix::sheet {

struct CallContext;

// A built-in function: receives its arguments as they lie on the evaluation
// stack (references stay references unless the function is `kLifted`).
using BuiltinFn = Value (*)(CallContext& ctx, std::span<Value> args);

enum FunctionFlags : uint8_t {
    // Takes scalars only: references are reduced by implicit intersection
    // first, and in array formulas array arguments are broadcast element-wise.
    kLifted = 1,
    kVolatile = 2,
    // May return a reference outside its arguments (OFFSET, INDIRECT).
    kDynamicRef = 4,
    // Evaluates its argument expressions as arrays even in an ordinary
    // formula (SUMPRODUCT, MMULT, LOOKUP ...).
    kArrayArgs = 8,
    // Takes multi-area and 3-D references (walking every area); any other
    // built-in gets #VALUE! in place of such an argument.
    kMultiArea = 16,
};

// The categories of the function reference (docs/functions.md), in its order.
enum class FunctionCategory : uint8_t {
    FromFamily,  // the category of the family table the function sits in
    MathTrig,
    Statistical,
    Text,
    Logical,
    LookupReference,
    DateTime,
    Financial,
    Engineering,
    Information,
    Database,
    Compatibility,
};
constexpr int kFunctionCategories = int(FunctionCategory::Compatibility) + 1;
std::string_view categoryName(FunctionCategory c);  // "Math and trigonometry" ...

// A function of one or two numbers as a plain double: NaN wherever the
// function gives anything but a number (an error), so that the caller goes
// the general way there. A one-number function ignores y.
using NumericFn = double (*)(double x, double y);

struct FunctionInfo {
    std::string_view name;
    BuiltinFn fn;
    uint8_t minArgs;
    uint8_t maxArgs;  // kManyArgs for open lists
    uint8_t flags;
    // Set only where the function belongs elsewhere than its family; the
    // registry resolves FromFamily, so builtin(id).category is never it.
    FunctionCategory category = FunctionCategory::FromFamily;
    // fn on maxArgs numbers, for the numeric form of formulas; built from
    // the same code as fn (functions/lifted.h), so the two agree bit for bit.
    NumericFn numeric = nullptr;
};
constexpr uint8_t kManyArgs = 255;

// Looks up a built-in by its upper-case name; -1 when there is none.
int32_t findBuiltin(std::string_view upperName);
const FunctionInfo& builtin(int32_t id);
std::span<const FunctionInfo> allBuiltins();

}  // namespace quorix::sheet
