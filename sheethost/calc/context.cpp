#include "sheethost/calc/context.h"

namespace quorix::sheet {

Value scalarOf(const CallContext& ctx, const Value& v) {
    if (v.isArray()) return v.matrix().cells.empty() ? Value::error(ErrorCode::Value) : v.matrix().cells[0];
    if (!v.isRef()) return v.isAreas() ? Value::error(ErrorCode::Value) : v;
    const RangeRef& r = v.ref();
    if (r.single()) return ctx.cell(r.sheet, r.r1, r.c1);
    if (ctx.hasCaller) {
        if (r.c1 == r.c2 && ctx.caller.row >= r.r1 && ctx.caller.row <= r.r2) return ctx.cell(r.sheet, ctx.caller.row, r.c1);
        if (r.r1 == r.r2 && ctx.caller.col >= r.c1 && ctx.caller.col <= r.c2) return ctx.cell(r.sheet, r.r1, ctx.caller.col);
    }
    return Value::error(ErrorCode::Value);
}

Value arrayOf(const CallContext& ctx, const Value& v) {
    if (!v.isRef()) return v.isAreas() ? Value::error(ErrorCode::Value) : v;
    const RangeRef& r = v.ref();
    const Sheet& s = ctx.workbook.sheet(r.sheet);
    // Whole columns and rows stop at the used part of the sheet.
    int32_t r2 = r.r2 == kMaxRows - 1 ? std::max(r.r1, s.usedRows() - 1) : r.r2;
    int32_t c2 = r.c2 == kMaxCols - 1 ? std::max(r.c1, s.usedCols - 1) : r.c2;
    if (int64_t(r2 - r.r1 + 1) * int64_t(c2 - r.c1 + 1) > 16'000'000) return Value::error(ErrorCode::Num);
    auto m = std::make_shared<Matrix>(r2 - r.r1 + 1, c2 - r.c1 + 1);
    // Only stored cells are read; the rest of the array stays empty.
    for (int32_t row = r.r1; row <= std::min(r2, s.usedRows() - 1); ++row) {
        const auto& cells = s.rows[size_t(row)];
        for (int32_t c = r.c1; c <= std::min(c2, int32_t(cells.size()) - 1); ++c)
            if (int32_t id = cells[size_t(c)]; id >= 0) m->at(row - r.r1, c - r.c1) = ctx.workbook.valueById(id);
    }
    return Value::array(std::move(m));
}

}  // namespace quorix::sheet
