#include "sheethost/format/number_format.h"
#include "sheethost/functions/args.h"
#include "sheethost/functions/families.h"

namespace quorix::sheet::fn {

namespace {

using Args = std::span<Value>;

Value concatenate(CallContext& ctx, Args a) {
    std::string out;
    for (const Value& v : a) {
        std::string s;
        Value e;
        if (!textArg(ctx, v, s, e)) return e;
        out += s;
    }
    return Value::text(std::move(out));
}

// A reference's area as TEXTJOIN walks it: whole rows and columns stop at
// the used part of the sheet.
RangeRef joinedArea(const CallContext& ctx, RangeRef r) {
    const Sheet& s = ctx.workbook.sheet(r.sheet);
    if (r.r2 == kMaxRows - 1) r.r2 = std::min(r.r2, std::max(r.r1, s.usedRows() - 1));
    if (r.c2 == kMaxCols - 1) r.c2 = std::min(r.c2, std::max(r.c1, s.usedCols - 1));
    return r;
}

// CONCAT and TEXTJOIN walk ranges and arrays. TEXTJOIN keeping empty values
// gives each empty cell its delimiter: past 32767 of them the text is too
// long, so only the errors in the stored cells can still change the answer.
Value joinValues(CallContext& ctx, Args a, const std::string* delimiter, bool skipEmpty) {
    std::string out;
    bool first = true;
    ErrorCode e = ErrorCode::None;
    auto add = [&](const Value& v, bool) {
        if (e != ErrorCode::None) return;
        std::string s;
        if (!toText(v, s, e)) return;
        if (skipEmpty && s.empty()) return;
        if (delimiter && !first) out += *delimiter;
        out += s;
        first = false;
    };
    const bool withEmpty = !skipEmpty && delimiter && !delimiter->empty();
    int64_t cells = 0;
    if (withEmpty)
        for (const Value& v : a) {
            for (const RangeRef& r0 : areasOf(v)) {
                RangeRef r = joinedArea(ctx, r0);
                cells += int64_t(r.rows()) * r.cols();
            }
            if (v.isArray()) cells += int64_t(v.matrix().cells.size());
            if (!v.isRef() && !v.isAreas() && !v.isArray()) ++cells;
        }
    if (!withEmpty || cells > 32768) {
        forEachValue(ctx, a, add);
        if (withEmpty && e == ErrorCode::None) e = ErrorCode::Value;
    } else {
        for (Value& v : a) {
            if (!v.isRef() && !v.isAreas()) {
                forEachValue(ctx, {&v, 1}, add);
                continue;
            }
            for (const RangeRef& r0 : areasOf(v)) {
                RangeRef r = joinedArea(ctx, r0);
                for (int32_t row = r.r1; row <= r.r2; ++row)
                    for (int32_t c = r.c1; c <= r.c2; ++c) add(ctx.cell(r.sheet, row, c), false);
            }
        }
    }
    if (e != ErrorCode::None) return err(e);
    if (out.size() > 32767) return err(ErrorCode::Value);
    return Value::text(std::move(out));
}
Value concat(CallContext& ctx, Args a) { return joinValues(ctx, a, nullptr, true); }
Value textjoin(CallContext& ctx, Args a) {
    std::string d;
    bool skip;
    Value e;
    if (!textArg(ctx, a[0], d, e) || !boolArg(ctx, a[1], skip, e)) return e;
    return joinValues(ctx, a.subspan(2), &d, skip);
}

// Character positions count UTF-8 code points.
size_t cpCount(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}
size_t cpOffset(std::string_view s, size_t cps) {
    size_t i = 0;
    while (i < s.size() && cps > 0) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        --cps;
    }
    return i;
}
std::string cpSub(std::string_view s, size_t start, size_t len) {
    size_t a = cpOffset(s, start);
    size_t b = a + cpOffset(s.substr(a), len);
    return std::string(s.substr(a, b - a));
}

Value leftRight(CallContext& ctx, Args a, bool left) {
    std::string s;
    double n;
    Value e;
    if (!textArg(ctx, a[0], s, e) || !optNumberArg(ctx, a, 1, 1, n, e)) return e;
    if (n < 0) return err(ErrorCode::Value);
    size_t len = cpCount(s), k = std::min(len, size_t(n));
    return Value::text(left ? cpSub(s, 0, k) : cpSub(s, len - k, k));
}
Value left(CallContext& ctx, Args a) { return leftRight(ctx, a, true); }
Value right(CallContext& ctx, Args a) { return leftRight(ctx, a, false); }

Value mid(CallContext& ctx, Args a) {
    std::string s;
    double start, n;
    Value e;
    if (!textArg(ctx, a[0], s, e) || !numberArg(ctx, a[1], start, e) || !numberArg(ctx, a[2], n, e)) return e;
    if (start < 1 || n < 0) return err(ErrorCode::Value);
    size_t len = cpCount(s), st = size_t(start) - 1;
    if (st >= len) return Value::text("");
    return Value::text(cpSub(s, st, std::min(size_t(n), len - st)));
}

Value len(CallContext& ctx, Args a) {
    std::string s;
    Value e;
    if (!textArg(ctx, a[0], s, e)) return e;
    return Value::number(double(cpCount(s)));
}

Value lower(CallContext& ctx, Args a) {
    std::string s;
    Value e;
    if (!textArg(ctx, a[0], s, e)) return e;
    return Value::text(lowerText(s));
}
Value upper(CallContext& ctx, Args a) {
    std::string s;
    Value e;
    if (!textArg(ctx, a[0], s, e)) return e;
    return Value::text(upperAscii(s));
}
Value proper(CallContext& ctx, Args a) {
    std::string s;
    Value e;
    if (!textArg(ctx, a[0], s, e)) return e;
    bool start = true;
    for (auto& c : s) {
        bool alpha = std::isalpha(static_cast<unsigned char>(c));
        c = alpha ? char(start ? std::toupper(static_cast<unsigned char>(c)) : std::tolower(static_cast<unsigned char>(c))) : c;
        start = !alpha;
    }
    return Value::text(s);
}

Value trim(CallContext& ctx, Args a) {
    std::string s;
    Value e;
    if (!textArg(ctx, a[0], s, e)) return e;
    std::string out;
    for (char c : s) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return Value::text(out);
}

Value substitute(CallContext& ctx, Args a) {
    std::string s, from, to;
    Value e;
    if (!textArg(ctx, a[0], s, e) || !textArg(ctx, a[1], from, e) || !textArg(ctx, a[2], to, e)) return e;
    double which = 0;
    if (a.size() > 3 && !numberArg(ctx, a[3], which, e)) return e;
    if (a.size() > 3 && which < 1) return err(ErrorCode::Value);
    if (from.empty()) return Value::text(s);
    std::string out;
    size_t pos = 0, k = 0;
    for (;;) {
        size_t f = s.find(from, pos);
        if (f == std::string::npos) break;
        ++k;
        out.append(s, pos, f - pos);
        out += (which == 0 || double(k) == std::trunc(which)) ? to : from;
        pos = f + from.size();
    }
    out.append(s, pos);
    return Value::text(out);
}

Value replace(CallContext& ctx, Args a) {
    std::string s, with;
    double start, n;
    Value e;
    if (!textArg(ctx, a[0], s, e) || !numberArg(ctx, a[1], start, e) || !numberArg(ctx, a[2], n, e) ||
        !textArg(ctx, a[3], with, e))
        return e;
    if (start < 1 || n < 0) return err(ErrorCode::Value);
    size_t len = cpCount(s), st = std::min(size_t(start) - 1, len), cnt = std::min(size_t(n), len - st);
    return Value::text(cpSub(s, 0, st) + with + cpSub(s, st + cnt, len - st - cnt));
}

Value findSearch(CallContext& ctx, Args a, bool search) {
    std::string needle, hay;
    double start;
    Value e;
    if (!textArg(ctx, a[0], needle, e) || !textArg(ctx, a[1], hay, e) || !optNumberArg(ctx, a, 2, 1, start, e)) return e;
    size_t len = cpCount(hay);
    if (start < 1 || size_t(start) > len + (needle.empty() ? 1 : 0)) return err(ErrorCode::Value);
    size_t from = cpOffset(hay, size_t(start) - 1);
    if (!search) {
        size_t f = hay.find(needle, from);
        return f == std::string::npos ? err(ErrorCode::Value) : Value::number(double(cpCount(hay.substr(0, f)) + 1));
    }
    for (size_t i = from; i <= hay.size(); ++i) {
        if (i < hay.size() && (static_cast<unsigned char>(hay[i]) & 0xC0) == 0x80) continue;
        for (size_t j = i; j <= hay.size(); ++j)
            if (wildcardMatch(needle, std::string_view(hay).substr(i, j - i)))
                return Value::number(double(cpCount(hay.substr(0, i)) + 1));
    }
    return err(ErrorCode::Value);
}
Value find(CallContext& ctx, Args a) { return findSearch(ctx, a, false); }
Value search(CallContext& ctx, Args a) { return findSearch(ctx, a, true); }

Value value(CallContext& ctx, Args a) {
    Value v = scalarOf(ctx, a[0]);
    if (v.isNumber() || v.isError()) return v;
    if (v.isEmpty()) return Value::number(0);
    if (v.isBool()) return err(ErrorCode::Value);
    double d;
    if (parseNumberText(v.str(), d)) return num(d);
    return err(ErrorCode::Value);
}

Value rept(CallContext& ctx, Args a) {
    std::string s;
    double n;
    Value e;
    if (!textArg(ctx, a[0], s, e) || !numberArg(ctx, a[1], n, e)) return e;
    if (n < 0 || double(s.size()) * std::trunc(n) > 32767) return err(ErrorCode::Value);
    std::string out;
    for (int i = 0; i < int(n); ++i) out += s;
    return Value::text(out);
}

Value exact(CallContext& ctx, Args a) {
    std::string x, y;
    Value e;
    if (!textArg(ctx, a[0], x, e) || !textArg(ctx, a[1], y, e)) return e;
    return Value::boolean(x == y);
}

Value text(CallContext& ctx, Args a) {
    Value v = scalarOf(ctx, a[0]);
    std::string fmt;
    Value e;
    if (v.isError()) return v;
    if (!textArg(ctx, a[1], fmt, e)) return e;
    return formatValue(v, fmt);
}

Value t(CallContext& ctx, Args a) {
    Value v = scalarOf(ctx, a[0]);
    if (v.isError()) return v;
    return v.isText() ? v : Value::text("");
}

const FunctionInfo kText[] = {
    {"CONCATENATE", concatenate, 1, kManyArgs, kLifted},
    {"CONCAT", concat, 1, kManyArgs, 0},
    {"TEXTJOIN", textjoin, 3, kManyArgs, 0},
    {"TEXT", text, 2, 2, kLifted},
    {"LEFT", left, 1, 2, kLifted},
    {"RIGHT", right, 1, 2, kLifted},
    {"MID", mid, 3, 3, kLifted},
    {"LEN", len, 1, 1, kLifted},
    {"LOWER", lower, 1, 1, kLifted},
    {"UPPER", upper, 1, 1, kLifted},
    {"PROPER", proper, 1, 1, kLifted},
    {"TRIM", trim, 1, 1, kLifted},
    {"SUBSTITUTE", substitute, 3, 4, kLifted},
    {"REPLACE", replace, 4, 4, kLifted},
    {"FIND", find, 2, 3, kLifted},
    {"SEARCH", search, 2, 3, kLifted},
    {"VALUE", value, 1, 1, kLifted},
    {"REPT", rept, 2, 2, kLifted},
    {"EXACT", exact, 2, 2, kLifted},
    {"T", t, 1, 1, kLifted},
};

}  // namespace

std::span<const FunctionInfo> textFunctions() { return kText; }

}  // namespace quorix::sheet::fn
