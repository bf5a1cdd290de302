#include "sheethost/functions/args.h"

namespace quorix::sheet::fn {

namespace {

template <class T>
bool scalarArg(const CallContext& ctx, const Value& v0, T& x, Value& out, bool (*convert)(const Value&, T&, ErrorCode&)) {
    ErrorCode e = ErrorCode::None;
    const bool ok = v0.isRef() || v0.isArray() ? convert(scalarOf(ctx, v0), x, e) : convert(v0, x, e);
    if (!ok) out = Value::error(e);
    return ok;
}

}  // namespace

bool numberArg(const CallContext& ctx, const Value& v0, double& x, Value& out) {
    return scalarArg(ctx, v0, x, out, toNumber);
}

bool textArg(const CallContext& ctx, const Value& v0, std::string& s, Value& out) {
    return scalarArg(ctx, v0, s, out, toText);
}

bool boolArg(const CallContext& ctx, const Value& v0, bool& b, Value& out) { return scalarArg(ctx, v0, b, out, toBool); }

bool optNumberArg(const CallContext& ctx, std::span<Value> args, size_t i, double def, double& x, Value& out) {
    if (i >= args.size() || args[i].isMissing()) {
        x = def;
        return true;
    }
    return numberArg(ctx, args[i], x, out);
}

bool optBoolArg(const CallContext& ctx, std::span<Value> args, size_t i, bool def, bool& b, Value& out) {
    if (i >= args.size() || args[i].isMissing()) {
        b = def;
        return true;
    }
    return boolArg(ctx, args[i], b, out);
}

ErrorCode collectNumbers(const CallContext& ctx, std::span<Value> args, std::vector<double>& out) {
    ErrorCode first = ErrorCode::None;
    forEachValue(ctx, args, [&](const Value& v, bool direct) {
        if (first != ErrorCode::None) return;
        switch (v.type()) {
        case ValueType::Number: out.push_back(v.num()); break;
        case ValueType::Error: first = v.err(); break;
        case ValueType::Bool: if (direct) out.push_back(v.num()); break;
        case ValueType::Text:
            if (direct) {
                double d;
                if (parseNumberText(v.str(), d)) out.push_back(d);
                else first = ErrorCode::Value;
            }
            break;
        case ValueType::Missing: if (direct) out.push_back(0); break;
        default: break;
        }
    });
    return first;
}

ErrorCode collectNumbersA(const CallContext& ctx, std::span<Value> args, std::vector<double>& out) {
    ErrorCode first = ErrorCode::None;
    forEachValue(ctx, args, [&](const Value& v, bool direct) {
        if (first != ErrorCode::None) return;
        switch (v.type()) {
        case ValueType::Number:
        case ValueType::Bool: out.push_back(v.num()); break;
        case ValueType::Error: first = v.err(); break;
        case ValueType::Text:
            if (direct) {
                double d;
                if (parseNumberText(v.str(), d)) out.push_back(d);
                else first = ErrorCode::Value;
            } else {
                out.push_back(0);
            }
            break;
        case ValueType::Missing: if (direct) out.push_back(0); break;
        default: break;
        }
    });
    return first;
}

const Value& Grid::at(int32_t r, int32_t c) const {
    if (isRef) return ctx->cell(ref.sheet, ref.r1 + r, ref.c1 + c);
    if (m) return m->at(r, c);
    return holder;
}

int32_t Grid::usedCols(int32_t r) const {
    if (!isRef) return cols;
    if (r >= usedRows) return 0;
    const auto& cells = ctx->workbook.sheet(ref.sheet).rows[size_t(ref.r1 + r)];
    return std::clamp(int32_t(cells.size()) - ref.c1, 0, cols);
}

Grid gridOf(const CallContext& ctx, const Value& v) {
    Grid g;
    g.ctx = &ctx;
    if (v.isRef()) {
        g.isRef = true;
        g.ref = v.ref();
        g.rows = g.ref.rows();
        g.cols = g.ref.cols();
        const Sheet& s = ctx.workbook.sheet(g.ref.sheet);
        if (g.ref.r2 == kMaxRows - 1) g.rows = std::max(1, std::min(g.rows, s.usedRows() - g.ref.r1));
        if (g.ref.c2 == kMaxCols - 1) g.cols = std::max(1, std::min(g.cols, s.usedCols - g.ref.c1));
        g.usedRows = std::clamp(s.usedRows() - g.ref.r1, 0, g.rows);
    } else if (v.isArray()) {
        g.holder = v;
        g.m = &g.holder.matrix();
        g.rows = g.m->rows;
        g.cols = g.m->cols;
        g.usedRows = g.rows;
    } else {
        g.holder = v;
    }
    return g;
}

bool wildcardMatch(std::string_view p, std::string_view t) {
    size_t pi = 0, ti = 0, star = std::string_view::npos, mark = 0;
    auto low = [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); };
    while (ti < t.size()) {
        if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ti;
            continue;
        }
        if (pi < p.size()) {
            bool escaped = p[pi] == '~' && pi + 1 < p.size() && (p[pi + 1] == '*' || p[pi + 1] == '?' || p[pi + 1] == '~');
            char pc = escaped ? p[pi + 1] : p[pi];
            if ((!escaped && pc == '?') || low(pc) == low(t[ti])) {
                pi += escaped ? 2 : 1;
                ++ti;
                continue;
            }
        }
        if (star == std::string_view::npos) return false;
        pi = star + 1;
        ti = ++mark;
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

Criterion parseCriterion(const Value& c) {
    Criterion cr;
    if (!c.isText()) {
        cr.operand = c.isEmpty() || c.isMissing() ? Value::number(0) : c;
        return cr;
    }
    std::string_view s = c.str();
    static const struct { const char* op; Criterion::Cmp cmp; } kOps[] = {
        {"<=", Criterion::Cmp::Le}, {">=", Criterion::Cmp::Ge}, {"<>", Criterion::Cmp::Ne},
        {"<", Criterion::Cmp::Lt},  {">", Criterion::Cmp::Gt},  {"=", Criterion::Cmp::Eq}};
    for (const auto& o : kOps)
        if (s.rfind(o.op, 0) == 0) {
            cr.cmp = o.cmp;
            s.remove_prefix(std::string_view(o.op).size());
            break;
        }
    double d;
    if (s.empty()) {
        cr.operand = Value::text("");
        cr.matchesBlank = true;
    } else if (parseNumberText(s, d)) {
        cr.operand = Value::number(d);
    } else if (equalsIgnoreCase(s, "TRUE") || equalsIgnoreCase(s, "FALSE")) {
        cr.operand = Value::boolean(equalsIgnoreCase(s, "TRUE"));
    } else if (ErrorCode e = parseError(s); e != ErrorCode::None) {
        cr.operand = Value::error(e);
    } else {
        cr.operand = Value::text(std::string(s));
        cr.wildcard = (cr.cmp == Criterion::Cmp::Eq || cr.cmp == Criterion::Cmp::Ne) &&
                      s.find_first_of("*?~") != std::string_view::npos;
    }
    return cr;
}

bool Criterion::test(const Value& v) const {
    using C = Cmp;
    if (matchesBlank) {
        bool blank = v.isEmpty() || (v.isText() && v.str().empty());
        return cmp == C::Eq ? blank : (cmp == C::Ne ? !blank : false);
    }
    if (operand.isError()) {
        bool same = v.isError() && v.err() == operand.err();
        return cmp == C::Eq ? same : (cmp == C::Ne ? !same : false);
    }
    if (v.isError()) return cmp == C::Ne;
    if (v.isEmpty()) return cmp == C::Ne;
    if (operand.isText()) {
        if (!v.isText()) return cmp == C::Ne;
        if (wildcard) {
            bool m = wildcardMatch(operand.str(), v.str());
            return cmp == C::Eq ? m : !m;
        }
    } else if (operand.isNumber()) {
        double d;
        Value vv = v;
        if (v.isText()) {
            // "=5" matches the text "5" as well, the order comparisons need numbers.
            if (!parseNumberText(v.str(), d)) return cmp == C::Ne;
            if (cmp != C::Eq && cmp != C::Ne) return false;
            vv = Value::number(d);
        }
        if (vv.isBool()) return cmp == C::Ne;
        int r = compareValues(vv, operand);
        switch (cmp) {
        case C::Eq: return r == 0; case C::Ne: return r != 0; case C::Lt: return r < 0;
        case C::Le: return r <= 0; case C::Gt: return r > 0; case C::Ge: return r >= 0;
        }
    } else if (operand.isBool()) {
        if (!v.isBool()) return cmp == C::Ne;
    }
    int r = compareValues(v, operand);
    switch (cmp) {
    case C::Eq: return r == 0; case C::Ne: return r != 0; case C::Lt: return r < 0;
    case C::Le: return r <= 0; case C::Gt: return r > 0; case C::Ge: return r >= 0;
    }
    return false;
}

Value matrixValue(std::shared_ptr<Matrix> m) { return Value::array(std::move(m)); }

}  // namespace quorix::sheet::fn
