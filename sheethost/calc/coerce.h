#pragma once
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "sheethost/model/value.h"

namespace quorix::sheet {

// Excel's conversions of a scalar value. Each returns false and sets `err`
// when the value cannot be converted (an error value passes its own code).
// Empty and omitted values are 0, "" and FALSE.
bool toNumber(const Value& v, double& out, ErrorCode& err);
bool toText(const Value& v, std::string& out, ErrorCode& err);
bool toBool(const Value& v, bool& out, ErrorCode& err);

// A number typed as text: "12", " 1,234.5 ", "50%", "$3", "1e3", dates and times.
bool parseNumberText(std::string_view text, double& out);

// A number as Excel turns it into text: up to 15 significant digits, no
// trailing zeros, exponent form for very large and very small magnitudes.
std::string numberToText(double d);

// Result of a computation: NaN and infinities become #NUM!.
inline Value numberResult(double d) {
    return d - d == 0 ? Value::number(d == 0 ? 0.0 : d) : Value::error(ErrorCode::Num);
}

// Compares two scalars the way '=' and '<' do: numbers < texts < booleans,
// texts without regard to case, empty as 0, "" or FALSE. -1, 0 or 1.
int compareValues(const Value& a, const Value& b);

// The comparison of two numbers within compareValues: equal up to the 15th
// significant digit.
inline int compareNumbers(double x, double y) {
    if (x == y || std::fabs(x - y) <= 1e-15 * std::max(std::fabs(x), std::fabs(y))) return 0;
    return x < y ? -1 : 1;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b);
std::string lowerText(std::string_view s);

}  // namespace quorix::sheet
