// Numbers to and from text: FIXED, DOLLAR, NUMBERVALUE, VALUETOTEXT,
// ARRAYTOTEXT and BAHTTEXT (the en-US conventions of Excel for the first two).
#include <cstdio>
#include <cstdlib>

#include "sheethost/functions/args.h"
#include "sheethost/functions/families.h"
#include "sheethost/functions/rounding.h"

namespace quorix::sheet::fn {

namespace {

using Args = std::span<Value>;

// |x| rounded to `decimals` with grouped thousands (when `commas`).
std::string fixedDigits(double x, int decimals, bool commas) {
    double r = std::fabs(roundDigits(x, decimals, RoundMode::HalfAway));
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", std::max(decimals, 0), r);
    std::string s = buf;
    if (!commas) return s;
    size_t dot = s.find('.');
    size_t intLen = dot == std::string::npos ? s.size() : dot;
    std::string out;
    for (size_t i = 0; i < intLen; ++i) {
        if (i > 0 && (intLen - i) % 3 == 0) out += ',';
        out += s[i];
    }
    return out + s.substr(intLen);
}

bool decimalsArg(CallContext& ctx, Args a, size_t i, int& d, Value& e) {
    double x;
    if (!optNumberArg(ctx, a, i, 2, x, e)) return false;
    x = std::trunc(x);
    if (x > 127) {
        e = err(ErrorCode::Value);
        return false;
    }
    d = int(std::max(x, -400.0));
    return true;
}

Value fixed(CallContext& ctx, Args a) {
    double x;
    int d;
    bool noCommas;
    Value e;
    if (!numberArg(ctx, a[0], x, e) || !decimalsArg(ctx, a, 1, d, e) || !optBoolArg(ctx, a, 2, false, noCommas, e)) return e;
    if (std::fabs(x) >= 1e100) return err(ErrorCode::Value);
    std::string s = fixedDigits(x, d, !noCommas);
    bool negative = x < 0 && s.find_first_not_of("0.,") != std::string::npos;
    return Value::text(negative ? "-" + s : s);
}

Value dollar(CallContext& ctx, Args a) {
    double x;
    int d;
    Value e;
    if (!numberArg(ctx, a[0], x, e) || !decimalsArg(ctx, a, 1, d, e)) return e;
    if (std::fabs(x) >= 1e100) return err(ErrorCode::Value);
    std::string s = "$" + fixedDigits(x, d, true);
    bool negative = x < 0 && s.find_first_not_of("$0.,") != std::string::npos;
    return Value::text(negative ? "(" + s + ")" : s);
}

Value numberValue(CallContext& ctx, Args a) {
    std::string text, dec = ".", group = ",";
    Value e;
    if (!textArg(ctx, a[0], text, e)) return e;
    if (a.size() > 1 && !a[1].isMissing() && !textArg(ctx, a[1], dec, e)) return e;
    if (a.size() > 2 && !a[2].isMissing() && !textArg(ctx, a[2], group, e)) return e;
    if (dec.empty() || group.empty()) return err(ErrorCode::Value);
    const char d = dec[0], g = group[0];
    if (d == g) return err(ErrorCode::Value);
    std::string s;
    int percents = 0;
    bool seenDec = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        if (percents > 0 && c != '%') return err(ErrorCode::Value);
        if (c == '%') { ++percents; continue; }
        if (c == d) {
            if (seenDec) return err(ErrorCode::Value);
            seenDec = true;
            s += '.';
        } else if (c == g) {
            if (seenDec) return err(ErrorCode::Value);
        } else if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E') {
            s += c;
        } else {
            return err(ErrorCode::Value);
        }
    }
    if (s.empty()) return percents > 0 ? err(ErrorCode::Value) : Value::number(0);
    char* end = nullptr;
    double x = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size()) return err(ErrorCode::Value);
    for (int k = 0; k < percents; ++k) x /= 100;
    return num(x);
}

// One value as VALUETOTEXT and ARRAYTOTEXT write it; strict quotes texts.
std::string valueText(const Value& v, bool strict) {
    switch (v.type()) {
    case ValueType::Number: return numberToText(v.num());
    case ValueType::Bool: return v.boolValue() ? "TRUE" : "FALSE";
    case ValueType::Error: return std::string(errorText(v.err()));
    case ValueType::Text: {
        if (!strict) return v.str();
        std::string out = "\"";
        for (char c : v.str()) out += c == '"' ? std::string("\"\"") : std::string(1, c);
        return out + "\"";
    }
    default: return "";
    }
}

bool formatArg(CallContext& ctx, Args a, size_t i, bool& strict, Value& e) {
    double f;
    if (!optNumberArg(ctx, a, i, 0, f, e)) return false;
    if (f != 0 && f != 1) {
        e = err(ErrorCode::Value);
        return false;
    }
    strict = f == 1;
    return true;
}

Value valueToText(CallContext& ctx, Args a) {
    bool strict;
    Value e;
    if (!formatArg(ctx, a, 1, strict, e)) return e;
    return Value::text(valueText(a[0].isRef() ? scalarOf(ctx, a[0]) : a[0], strict));
}

Value arrayToText(CallContext& ctx, Args a) {
    bool strict;
    Value e;
    if (!formatArg(ctx, a, 1, strict, e)) return e;
    if (a[0].isAreas()) return err(ErrorCode::Value);
    Grid g = gridOf(ctx, a[0]);
    if (g.size() > 32767) return err(ErrorCode::Value);  // its separators alone pass the text limit
    std::string out = strict ? "{" : "";
    for (int32_t r = 0; r < g.rows; ++r)
        for (int32_t c = 0; c < g.cols; ++c) {
            if (r > 0 || c > 0) out += strict ? (c == 0 ? ";" : ",") : ", ";
            out += valueText(g.at(r, c), strict);
        }
    if (strict) out += "}";
    if (out.size() > 32767) return err(ErrorCode::Value);
    return Value::text(std::move(out));
}

// BAHTTEXT: a number in Thai words with the currency unit baht and satang.
constexpr const char* kThaiDigit[] = {"ศูนย์", "หนึ่ง", "สอง", "สาม", "สี่", "ห้า", "หก", "เจ็ด", "แปด", "เก้า"};
constexpr const char* kThaiPlace[] = {"", "สิบ", "ร้อย", "พัน", "หมื่น", "แสน"};

// n in words; `more` when digits stand before n (1 in the units is then "เอ็ด").
std::string thaiWords(unsigned long long n, bool more) {
    std::string out;
    if (n >= 1000000) {
        out = thaiWords(n / 1000000, more) + "ล้าน";
        n %= 1000000;
        more = true;
    }
    int digits[6];
    for (int p = 0; p < 6; ++p, n /= 10) digits[p] = int(n % 10);
    bool higher = more;
    for (int p = 5; p >= 0; --p) {
        int d = digits[p];
        if (d == 0) continue;
        if (p == 1) out += d == 1 ? "" : d == 2 ? "ยี่" : kThaiDigit[d];
        else if (p == 0 && d == 1 && higher) out += "เอ็ด";
        else out += kThaiDigit[d];
        out += kThaiPlace[p];
        higher = true;
    }
    return out;
}

Value bahtText(CallContext& ctx, Args a) {
    double x;
    Value e;
    if (!numberArg(ctx, a[0], x, e)) return e;
    double r = roundDigits(std::fabs(x), 2, RoundMode::HalfAway);
    if (r >= 1e15) return err(ErrorCode::Value);
    auto satang = static_cast<unsigned long long>(std::llround(r * 100));
    unsigned long long baht = satang / 100;
    satang %= 100;
    std::string out = x < 0 && (baht > 0 || satang > 0) ? "ลบ" : "";
    if (baht > 0) out += thaiWords(baht, false) + "บาท";
    if (satang > 0) out += thaiWords(satang, false) + "สตางค์";
    else out += (baht > 0 ? "" : "ศูนย์บาท") + std::string("ถ้วน");
    return Value::text(std::move(out));
}

const FunctionInfo kTextFormat[] = {
    {"FIXED", fixed, 1, 3, kLifted},
    {"DOLLAR", dollar, 1, 2, kLifted},
    {"NUMBERVALUE", numberValue, 1, 3, kLifted},
    {"VALUETOTEXT", valueToText, 1, 2, kLifted},
    {"ARRAYTOTEXT", arrayToText, 1, 2, 0},
    {"BAHTTEXT", bahtText, 1, 1, kLifted},
};

}  // namespace

std::span<const FunctionInfo> textFormatFunctions() { return kTextFormat; }

}  // namespace quorix::sheet::fn
