// Texts cut at delimiters: TEXTBEFORE, TEXTAFTER and TEXTSPLIT. Delimiters
// may be one text or an array of texts, any of which delimits.
#include <algorithm>

#include "sheethost/functions/args.h"
#include "sheethost/functions/families.h"

namespace quorix::sheet::fn {

namespace {

using Args = std::span<Value>;

// The delimiters of an argument: every value of a range or array as text.
bool delimitersOf(const CallContext& ctx, const Value& v, std::vector<std::string>& out, Value& e) {
    if (v.isMissing()) return true;
    Grid g = gridOf(ctx, v);
    bool ok = true;
    const int64_t visited = forEachUsedCell({&g, 1}, [&](int32_t r, int32_t c) {
        std::string s;
        ErrorCode code = ErrorCode::None;
        if (!toText(g.at(r, c), s, code)) {
            e = err(code);
            return ok = false;
        }
        out.push_back(std::move(s));
        return true;
    });
    if (ok && visited < g.size()) out.emplace_back();  // the empty cells past the used part
    return ok;
}

struct Match {
    size_t pos, len;
};

// The non-overlapping matches of any delimiter, left to right (at one
// position the longest delimiter wins).
std::vector<Match> findAll(const std::string& text, const std::vector<std::string>& delims, bool ignoreCase) {
    std::string t = ignoreCase ? lowerText(text) : text;
    std::vector<std::string> d;
    for (const auto& s : delims) d.push_back(ignoreCase ? lowerText(s) : s);
    std::vector<Match> out;
    size_t i = 0;
    while (i < t.size()) {
        size_t best = std::string::npos;
        for (const auto& s : d)
            if (!s.empty() && t.compare(i, s.size(), s) == 0 && (best == std::string::npos || s.size() > best)) best = s.size();
        if (best != std::string::npos) {
            out.push_back({i, best});
            i += best;
        } else {
            ++i;
        }
    }
    return out;
}

// TEXTBEFORE / TEXTAFTER(text, delimiter, [instance_num], [match_mode], [match_end], [if_not_found])
Value beforeAfterOne(CallContext& ctx, const Value& textV, Args a, bool before) {
    std::string text;
    Value e;
    if (!textArg(ctx, textV, text, e)) return e;
    std::vector<std::string> delims;
    if (!delimitersOf(ctx, a[1], delims, e)) return e;
    double instance, mode, end;
    if (!optNumberArg(ctx, a, 2, 1, instance, e) || !optNumberArg(ctx, a, 3, 0, mode, e) ||
        !optNumberArg(ctx, a, 4, 0, end, e))
        return e;
    long n = long(std::trunc(instance));
    if (n == 0 || double(std::labs(n)) > double(text.size()) + 1 || (mode != 0 && mode != 1) || delims.empty())
        return err(ErrorCode::Value);
    auto notFound = [&]() -> Value {
        if (a.size() > 5 && !a[5].isMissing()) return a[5].isRef() ? scalarOf(ctx, a[5]) : a[5];
        return err(ErrorCode::NA);
    };
    bool anyEmpty = false;
    for (const auto& d : delims) anyEmpty = anyEmpty || d.empty();
    Match m{};
    if (anyEmpty && std::labs(n) == 1) {
        m = {n > 0 ? 0 : text.size(), 0};  // an empty delimiter matches at the near end
    } else {
        std::vector<Match> all = findAll(text, delims, mode == 1);
        size_t k = size_t(std::labs(n));
        if (k <= all.size()) m = n > 0 ? all[k - 1] : all[all.size() - k];
        else if (end != 0 && k == all.size() + 1) m = {n > 0 ? text.size() : 0, 0};
        else return notFound();
    }
    return Value::text(before ? text.substr(0, m.pos) : text.substr(m.pos + m.len));
}

// The text argument may be an array: one result per element.
Value beforeAfter(CallContext& ctx, Args a, bool before) {
    Value t = a[0].isRef() && !a[0].ref().single() ? arrayOf(ctx, a[0]) : a[0];
    if (!t.isArray()) return beforeAfterOne(ctx, t, a, before);
    auto m = std::make_shared<Matrix>(t.matrix().rows, t.matrix().cols);
    for (size_t i = 0; i < m->cells.size(); ++i) m->cells[i] = beforeAfterOne(ctx, t.matrix().cells[i], a, before);
    return matrixValue(std::move(m));
}
Value textBefore(CallContext& ctx, Args a) { return beforeAfter(ctx, a, true); }
Value textAfter(CallContext& ctx, Args a) { return beforeAfter(ctx, a, false); }

std::vector<std::string> splitBy(const std::string& text, const std::vector<std::string>& delims, bool ignoreCase,
                                 bool ignoreEmpty) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (const Match& m : findAll(text, delims, ignoreCase)) {
        parts.push_back(text.substr(from, m.pos - from));
        from = m.pos + m.len;
    }
    parts.push_back(text.substr(from));
    if (ignoreEmpty) std::erase_if(parts, [](const std::string& s) { return s.empty(); });
    return parts;
}

// TEXTSPLIT(text, col_delimiter, [row_delimiter], [ignore_empty], [match_mode], [pad_with])
Value textSplit(CallContext& ctx, Args a) {
    std::string text;
    Value e;
    if (!textArg(ctx, a[0], text, e)) return e;
    std::vector<std::string> colDelims, rowDelims;
    if (!delimitersOf(ctx, a[1], colDelims, e)) return e;
    if (a.size() > 2 && !delimitersOf(ctx, a[2], rowDelims, e)) return e;
    bool ignoreEmpty;
    double mode;
    if (!optBoolArg(ctx, a, 3, false, ignoreEmpty, e) || !optNumberArg(ctx, a, 4, 0, mode, e)) return e;
    if (mode != 0 && mode != 1) return err(ErrorCode::Value);
    auto nonEmpty = [](const std::vector<std::string>& d) {
        return std::any_of(d.begin(), d.end(), [](const std::string& s) { return !s.empty(); });
    };
    if (!nonEmpty(colDelims) && !nonEmpty(rowDelims)) return err(ErrorCode::Value);
    Value pad = err(ErrorCode::NA);
    if (a.size() > 5 && !a[5].isMissing()) pad = a[5].isRef() ? scalarOf(ctx, a[5]) : a[5];
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : splitBy(text, rowDelims, mode == 1, ignoreEmpty))
        rows.push_back(splitBy(line, colDelims, mode == 1, ignoreEmpty));
    if (rows.empty()) return err(ErrorCode::Value);
    size_t cols = 1;
    for (const auto& r : rows) cols = std::max(cols, r.size());
    auto m = std::make_shared<Matrix>(int32_t(rows.size()), int32_t(cols));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < cols; ++c)
            m->at(int32_t(r), int32_t(c)) = c < rows[r].size() ? Value::text(rows[r][c]) : pad;
    return matrixValue(std::move(m));
}

const FunctionInfo kTextSplit[] = {
    {"TEXTBEFORE", textBefore, 2, 6, 0},
    {"TEXTAFTER", textAfter, 2, 6, 0},
    {"TEXTSPLIT", textSplit, 2, 6, 0},
};

}  // namespace

std::span<const FunctionInfo> textSplitFunctions() { return kTextSplit; }

}  // namespace quorix::sheet::fn
