#include "sheethost/calc/engine.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "sheethost/calc/context.h"
#include "sheethost/calc/evaluator.h"
#include "sheethost/calc/operators.h"
#include "sheethost/formula/compiler.h"
#include "sheethost/formula/parser.h"
#include "sheethost/functions/registry.h"

namespace quorix::sheet {

namespace {

// A warning quotes at most this much of a formula: a 100 KB formula would
// bury every other line.
constexpr std::size_t kQuotedFormulaChars = 200;

std::string quotedFormula(const std::string& text) {
    if (text.size() <= kQuotedFormulaChars) return text;
    std::size_t cut = kQuotedFormulaChars;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 sequence
    return text.substr(0, cut) + "... (" + std::to_string(text.size()) + " characters)";
}

}  // namespace

Engine::Engine(Workbook& wb) : wb_(wb) {}
Engine::~Engine() = default;

void Engine::prepare() {
    if (preparedVersion_ == wb_.structureVersion()) return;
    const auto& defs = wb_.formulas();
    codes_.assign(defs.size(), Code{});
    problems_.clear();
    std::set<std::string> seen;
    auto report = [&](const std::string& p) {
        if (seen.insert(p).second) problems_.push_back(p);
    };
    for (size_t f = 0; f < defs.size(); ++f) {
        const FormulaDef& def = defs[f];
        if (def.removed) continue;
        std::string where = wb_.sheet(def.anchor.sheet).name + "!" + cellName(def.anchor.row, def.anchor.col);
        CompileEnv env{wb_, externals_, def.anchor.sheet, def.anchor.row, def.anchor.col, def.isArray, {}};
        try {
            Ast ast = parseFormula(def.text);
            codes_[f] = compileFormula(ast, env);
        } catch (const FormulaSyntaxError& e) {
            report(where + ": formula '=" + quotedFormula(def.text) + "' does not parse: " + e.what());
            Code c;
            Instr i{Op::Const};
            c.consts.push_back(Value::error(ErrorCode::Name));
            c.instrs.push_back(i);
            c.maxStack = 1;
            codes_[f] = std::move(c);
        }
        for (const auto& p : env.problems) report(p.rfind("unknown function", 0) == 0 ? p : where + ": " + p);
    }
    order_ = computeOrder(wb_, codes_);
    for (Code& code : codes_) releasePrecedents(code);
    anchorIds_.assign(defs.size(), -1);
    cutWarned_.assign(defs.size(), 0);
    for (size_t f = 0; f < defs.size(); ++f)
        if (!defs[f].removed) anchorIds_[f] = wb_.cellId(defs[f].anchor);
    for (const auto& cycle : order_.cycles) {
        std::string text = wb_.calc.iterate ? "circular reference, calculated iteratively:" : "circular reference:";
        for (int32_t f : cycle) {
            const auto& a = defs[size_t(f)].anchor;
            text += " " + wb_.sheet(a.sheet).name + "!" + cellName(a.row, a.col);
        }
        report(text);
    }
    buildSteps();
    preparedVersion_ = wb_.structureVersion();
}

const std::vector<int32_t>& Engine::evaluationOrder() {
    prepare();
    return order_.order;
}

const std::vector<std::string>& Engine::problems() {
    prepare();
    return problems_;
}

Evaluator& Engine::evaluatorForDepth() {
    while (evaluators_.size() <= size_t(depth_)) evaluators_.push_back(std::make_unique<Evaluator>());
    return *evaluators_[size_t(depth_)];
}

bool Engine::calculateFull() {
    if (calculating_) return false;
    prepare();
    calculating_ = true;
    struct Reset {
        Engine& e;
        std::optional<CellAddress> saved;
        ~Reset() { e.calculating_ = false; e.caller_ = saved; --e.depth_; }
    } reset{*this, caller_};
    ++depth_;
    Evaluator& ev = evaluatorForDepth();
    const auto& order = order_.order;
    if (fastPath_) {
        ev.reserve(fastStack_, fastLocals_, fastNumbers_);
        for (size_t i = 0; i < steps_.size(); ++i) {
            const Step& step = steps_[i];
            if (step.native) {
                i = runNative(i, ev);
                continue;
            }
            if (step.fast) {
                evaluateFast(step, ev);
                continue;
            }
            if (!order_.cyclic[size_t(step.formula)]) {
                evaluateFormula(step.formula, ev);
                continue;
            }
            const auto& cycle = order_.cycles[size_t(order_.cycleOf[size_t(step.formula)])];
            evaluateCycle(cycle, ev);
            i += cycle.size() - 1;
        }
        return true;
    }
    for (size_t i = 0; i < order.size(); ++i) {
        int32_t f = order[i];
        if (!order_.cyclic[size_t(f)]) {
            evaluateFormula(f, ev);
            continue;
        }
        const auto& cycle = order_.cycles[size_t(order_.cycleOf[size_t(f)])];
        evaluateCycle(cycle, ev);
        i += cycle.size() - 1;
    }
    return true;
}

namespace {
Value finalScalar(const CallContext& ctx, const Value& v) {
    Value r = v.isRef() || v.isArray() || v.isAreas() ? scalarOf(ctx, v) : v;
    if (r.isEmpty() || r.isMissing()) return Value::number(0);
    return r;
}
}  // namespace

void Engine::evaluateCycle(const std::vector<int32_t>& cycle, Evaluator& ev) {
    if (!wb_.calc.iterate) {
        for (int32_t f : cycle) evaluateFormula(f, ev, Value::error(ErrorCode::Ref));
        return;
    }
    // Iterative calculation: each pass starts from the values of the previous one.
    for (int32_t pass = 0; pass < wb_.calc.iterateCount; ++pass) {
        double change = 0;
        for (int32_t f : cycle) {
            int32_t id = wb_.cellId(wb_.formulas()[size_t(f)].anchor);
            Value before = wb_.valueById(id);
            evaluateFormula(f, ev);
            const Value& after = wb_.valueById(id);
            if (before.isNumber() && after.isNumber()) change = std::max(change, std::fabs(after.num() - before.num()));
            else if (!(before == after)) change = std::max(change, wb_.calc.iterateDelta * 2 + 1);
        }
        if (change < wb_.calc.iterateDelta && pass > 0) break;
    }
}

// The evaluation order as a flat list, each formula with what it needs to run.
void Engine::buildSteps() {
    const auto& defs = wb_.formulas();
    nativeArena_ = native::NativeArena();
    nativeFormulas_ = 0;
    fastCodes_.assign(defs.size(), FastCode{});
    steps_.clear();
    steps_.reserve(order_.order.size());
    fastStack_ = fastLocals_ = fastNumbers_ = 0;
    FastBuiltins builtins = FastBuiltins::lookUp();
    for (int32_t f : order_.order) {
        const FormulaDef& def = defs[size_t(f)];
        Step step{f, anchorIds_[size_t(f)], def.anchor, nullptr};
        if (!def.isArray && !order_.cyclic[size_t(f)]) {
            fastCodes_[size_t(f)] = compileFast(codes_[size_t(f)], builtins);
            if (fastCodes_[size_t(f)].usable) {
                step.fast = &fastCodes_[size_t(f)];
                fastStack_ = std::max(fastStack_, codes_[size_t(f)].maxStack);
                fastLocals_ = std::max(fastLocals_, codes_[size_t(f)].locals);
                fastNumbers_ = std::max(fastNumbers_, step.fast->maxStack);
            }
        }
        steps_.push_back(step);
    }
    if (nativeCode_ && native::available()) buildNativeRuns();
}

// Consecutive steps whose formulas have machine code form one run each.
void Engine::buildNativeRuns() {
    std::vector<uint8_t> hasCode(steps_.size(), 0);
    for (size_t i = 0; i < steps_.size(); ++i)
        if (steps_[i].fast) {
            const auto f = size_t(steps_[i].formula);
            hasCode[i] = nativeArena_.add(fastCodes_[f], codes_[f], wb_);
        }
    std::vector<native::RunStep> run;
    auto close = [&](size_t end) {
        if (nativeArena_.addRun(run))
            for (const auto& s : run) steps_[size_t(s.stepIndex)].runEnd = int32_t(end);
        run.clear();
    };
    for (size_t i = 0; i < steps_.size(); ++i) {
        if (!hasCode[i]) {
            close(i);
            continue;
        }
        run.push_back({steps_[i].fast, steps_[i].cell, int32_t(i), &steps_[i].native});
    }
    close(steps_.size());
    nativeArena_.finish();
    // Where the system refused executable memory the entries stay null.
    nativeFormulas_ = size_t(std::count_if(steps_.begin(), steps_.end(), [](const Step& s) { return s.native; }));
}

size_t Engine::runNative(size_t i, Evaluator& ev) {
    double* stack = ev.numberStack();
    const int64_t r = steps_[i].native(stack, wb_.values());
    if (r < 0) return size_t(steps_[i].runEnd) - 1;
    // A step the machine code left to the interpreter (or only its storing).
    const size_t k = size_t(uint64_t(r) >> 32);
    const uint32_t at = uint32_t(uint64_t(r));
    if (at == native::kStoreResult) wb_.formulaResult(steps_[k].cell).assignNumber(stack[0]);
    else evaluateFast(steps_[k], ev, int32_t(at));
    return k;
}

void Engine::evaluateFast(const Step& step, Evaluator& ev, int32_t start) {
    const FastCode& fast = *step.fast;
    CallContext ctx{*this, wb_, step.anchor, true, false};
    caller_ = step.anchor;
    double x;
    Value other;
    if (ev.runFast(fast, codes_[size_t(step.formula)], start, ctx, externals_, x, other)) {
        wb_.formulaResult(step.cell).assignNumber(x);
        return;
    }
    wb_.formulaResult(step.cell) = finalScalar(ctx, other);
}

void Engine::evaluateFormula(int32_t f, Evaluator& ev, const std::optional<Value>& fixed) {
    const FormulaDef& def = wb_.formulas()[size_t(f)];
    CallContext ctx{*this, wb_, def.anchor, true, def.isArray};
    caller_ = def.anchor;
    Value r = fixed ? *fixed : ev.run(codes_[size_t(f)], ctx, externals_);
    if (!def.isArray) {
        Value& cell = wb_.formulaResult(anchorIds_[size_t(f)]);
        if (r.isNumber()) cell.assignNumber(r.num());
        else cell = finalScalar(ctx, r);
        return;
    }
    if (r.isAreas()) r = Value::error(ErrorCode::Value);
    if (r.isRef()) r = r.ref().single() ? wb_.value({r.ref().sheet, r.ref().r1, r.ref().c1}) : arrayOf(ctx, r);
    if (r.isArray() && (r.matrix().rows > def.rows || r.matrix().cols > def.cols) && !cutWarned_[size_t(f)])
        reportCutArray(f, r.matrix());
    for (int32_t i = 0; i < def.rows; ++i)
        for (int32_t j = 0; j < def.cols; ++j) {
            bool inside = true;
            Value e = arrayElement(r, i, j, inside);
            if (!inside) e = Value::error(ErrorCode::NA);
            else if (e.isEmpty() || e.isMissing()) e = Value::number(0);
            wb_.formulaResult(wb_.cellId({def.anchor.sheet, def.anchor.row + i, def.anchor.col + j})) = std::move(e);
        }
}

// A dynamic array saved with a smaller spill range: the stored range wins,
// and the cut is reported once.
void Engine::reportCutArray(int32_t f, const Matrix& result) {
    const FormulaDef& def = wb_.formulas()[size_t(f)];
    cutWarned_[size_t(f)] = 1;
    std::string range = cellName(def.anchor.row, def.anchor.col) + ":" +
                        cellName(def.anchor.row + def.rows - 1, def.anchor.col + def.cols - 1);
    problems_.push_back(wb_.sheet(def.anchor.sheet).name + "!" + range + ": array result of " +
                        std::to_string(result.rows) + "x" + std::to_string(result.cols) + " is cut to its stored range");
}

int32_t Engine::registerFunction(ExternalFunction f) { return externals_.bind(std::move(f)); }
bool Engine::unregisterFunction(std::string_view name) { return externals_.unbind(name); }

Value Engine::callFunction(std::string_view name, std::span<const Value> args) {
    std::string up = upperAscii(name);
    std::vector<Value> copy(args.begin(), args.end());
    auto saved = caller_;
    caller_.reset();
    ++depth_;
    struct Restore { Engine& e; std::optional<CellAddress> c; ~Restore() { --e.depth_; e.caller_ = c; } } restore{*this, saved};
    int32_t id = findBuiltin(up);
    CallContext ctx{*this, wb_, {}, false, false};
    if (id >= 0) {
        const FunctionInfo& f = builtin(id);
        if (copy.size() < f.minArgs || (f.maxArgs != kManyArgs && copy.size() > f.maxArgs)) return Value::error(ErrorCode::Value);
        if (f.flags & kLifted)
            for (auto& a : copy) a = scalarOf(ctx, a);
        return f.fn(ctx, std::span<Value>(copy));
    }
    int32_t slot = externals_.find(up);
    if (slot < 0 || !externals_.slot(slot).bound) return Value::error(ErrorCode::Name);
    auto fn = externals_.slot(slot).fn;
    ExternalCall call{*this, std::nullopt, std::span<const Value>(copy)};
    return fn->hook(call);
}

Value Engine::evaluate(std::string_view formula, const CellAddress& at) {
    prepare();
    CompileEnv env{wb_, externals_, at.sheet, at.row, at.col, false, {}};
    Ast ast = parseFormula(formula);
    Code code = compileFormula(ast, env);
    ++depth_;
    struct Restore { Engine& e; ~Restore() { --e.depth_; } } restore{*this};
    CallContext ctx{*this, wb_, at, true, false};
    return finalScalar(ctx, evaluatorForDepth().run(code, ctx, externals_));
}

double Engine::random() { return std::generate_canonical<double, 53>(rng_); }

std::optional<CellAddress> Engine::resolveAddress(std::string_view text) const {
    auto r = parseRangeText(text);
    if (!r || r->r1 != r->r2 || r->c1 != r->c2) return std::nullopt;
    int32_t sheet = r->sheet.empty() ? 0 : wb_.findSheet(r->sheet);
    if (sheet < 0 || sheet >= wb_.sheetCount()) return std::nullopt;
    return CellAddress{sheet, r->r1, r->c1};
}

}  // namespace quorix::sheet
