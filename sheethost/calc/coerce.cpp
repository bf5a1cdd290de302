#include "sheethost/calc/coerce.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>

#include "sheethost/calc/dates.h"

namespace quorix::sheet {

bool toNumber(const Value& v, double& out, ErrorCode& err) {
    switch (v.type()) {
    case ValueType::Number:
    case ValueType::Bool: out = v.num(); return true;
    case ValueType::Empty:
    case ValueType::Missing: out = 0; return true;
    case ValueType::Text:
        if (parseNumberText(v.str(), out)) return true;
        err = ErrorCode::Value;
        return false;
    case ValueType::Error: err = v.err(); return false;
    case ValueType::Array:
        if (v.matrix().cells.empty()) { err = ErrorCode::Value; return false; }
        return toNumber(v.matrix().cells[0], out, err);
    case ValueType::Ref:
    case ValueType::Areas: err = ErrorCode::Value; return false;
    }
    err = ErrorCode::Value;
    return false;
}

bool toText(const Value& v, std::string& out, ErrorCode& err) {
    switch (v.type()) {
    case ValueType::Number: out = numberToText(v.num()); return true;
    case ValueType::Bool: out = v.boolValue() ? "TRUE" : "FALSE"; return true;
    case ValueType::Empty:
    case ValueType::Missing: out.clear(); return true;
    case ValueType::Text: out = v.str(); return true;
    case ValueType::Error: err = v.err(); return false;
    case ValueType::Array:
        if (v.matrix().cells.empty()) { err = ErrorCode::Value; return false; }
        return toText(v.matrix().cells[0], out, err);
    case ValueType::Ref:
    case ValueType::Areas: err = ErrorCode::Value; return false;
    }
    return false;
}

bool toBool(const Value& v, bool& out, ErrorCode& err) {
    switch (v.type()) {
    case ValueType::Number:
    case ValueType::Bool: out = v.num() != 0; return true;
    case ValueType::Empty:
    case ValueType::Missing: out = false; return true;
    case ValueType::Text:
        if (equalsIgnoreCase(v.str(), "TRUE")) { out = true; return true; }
        if (equalsIgnoreCase(v.str(), "FALSE")) { out = false; return true; }
        err = ErrorCode::Value;
        return false;
    case ValueType::Error: err = v.err(); return false;
    case ValueType::Array:
        if (v.matrix().cells.empty()) { err = ErrorCode::Value; return false; }
        return toBool(v.matrix().cells[0], out, err);
    case ValueType::Ref:
    case ValueType::Areas: err = ErrorCode::Value; return false;
    }
    return false;
}

bool parseNumberText(std::string_view t, double& out) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (t.empty()) return false;
    std::string s;
    bool neg = false, percent = false, digits = false, paren = false;
    size_t i = 0;
    if (t[i] == '(' && t.back() == ')') { paren = true; t = t.substr(1, t.size() - 2); }
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) { neg = t[i] == '-'; ++i; }
    if (i < t.size() && t[i] == '$') ++i;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (std::isdigit(static_cast<unsigned char>(c))) { s += c; digits = true; }
        else if (c == ',' && digits && s.find('.') == std::string::npos) continue;
        else if (c == '.' || c == 'e' || c == 'E' || ((c == '+' || c == '-') && !s.empty() && (s.back() == 'e' || s.back() == 'E'))) s += c;
        else if (c == '%' && i + 1 == t.size()) percent = true;
        else { s.clear(); digits = false; break; }
    }
    if (digits) {
        char* end = nullptr;
        double d = std::strtod(s.c_str(), &end);
        if (end && *end == 0 && std::isfinite(d)) {
            if (percent) d /= 100;
            out = (neg || paren) ? -d : d;
            return true;
        }
    }
    if (auto dt = parseDateTimeText(t)) {
        out = *dt;
        return true;
    }
    return false;
}

std::string numberToText(double d) {
    if (d == 0) return "0";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    std::string s(buf);
    auto e = s.find('e');
    if (e == std::string::npos) return s;
    std::string mant = s.substr(0, e), exp = s.substr(e + 1);
    char sign = exp[0];
    exp = exp.substr(1);
    while (exp.size() > 2 && exp[0] == '0') exp.erase(0, 1);
    return mant + "E" + sign + exp;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::string lowerText(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

namespace {
int typeRank(const Value& v) {
    switch (v.type()) {
    case ValueType::Text: return 1;
    case ValueType::Bool: return 2;
    default: return 0;
    }
}
int compareTextCi(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
}  // namespace

int compareValues(const Value& a, const Value& b) {
    // An empty side takes the type of the other side.
    bool ea = a.isEmpty() || a.isMissing(), eb = b.isEmpty() || b.isMissing();
    if (ea && eb) return 0;
    if (ea || eb) {
        const Value& other = ea ? b : a;
        int c;
        if (other.isText()) c = other.str().empty() ? 0 : -1;
        else if (other.isBool() || other.isNumber()) c = other.num() == 0 ? 0 : (other.num() > 0 ? -1 : 1);
        else c = 0;
        return ea ? c : -c;
    }
    int ra = typeRank(a), rb = typeRank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 1) return compareTextCi(a.str(), b.str());
    return compareNumbers(a.num(), b.num());
}

}  // namespace quorix::sheet
