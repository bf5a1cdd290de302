/*
 * Executes compiled formula bytecode on a reusable Value stack, where each instruction pushes,
 * pops or rewrites the top slots. run() sizes the stack and locals and executes a whole formula.
 * Lambdas run through invoke(), which saves their local slots so that recursion works; LambdaRun
 * lets the helper functions call back into the same evaluator. Built-in calls are broadcast
 * element by element over array arguments when the function is lifted. External calls go through
 * the registry's slots under a CallInProgress guard, so a hook may unbind itself safely.
 */
#include "sheethost/calc/evaluator.h"

#include <cmath>

#include "sheethost/calc/coerce.h"
#include "sheethost/calc/engine.h"
#include "sheethost/calc/operators.h"
#include "sheethost/functions/lambda_helpers.h"
#include "sheethost/functions/registry.h"
#include "sheethost/model/areas.h"

namespace quorix::sheet {

namespace {

// The value a jump test looks at: a reference reduced to one cell.
Value testValue(const CallContext& ctx, const Value& v) {
    // Other values, errors included, reach the test exactly as they are.
    return v.isRef() || v.isArray() || v.isAreas() ? scalarOf(ctx, v) : v;
}

// Deeper calls of lambdas calling themselves give #NUM!.
constexpr int kMaxLambdaDepth = 200;

}  // namespace

// A lambda of the running code, as the helper functions call it.
class LambdaRun final : public fn::LambdaCaller {
public:
    // The stored sp is the stack top at the helper call, so each lambda call runs above the
    // helper's arguments. The object holds references and lives only for one LambdaHelper step.
    LambdaRun(Evaluator& ev, const Code& code, int32_t lambda, int sp, CallContext& ctx, const ExternalRegistry& ext)
        : ev_(ev), code_(code), lambda_(lambda), sp_(sp), ctx_(ctx), ext_(ext) {}
    int params() const override { return code_.lambdas[size_t(lambda_)].params; }
    Value call(std::span<const Value> args) override {
        return ev_.invoke(code_, lambda_, args.data(), int(args.size()), sp_, ctx_, ext_);
    }

private:
    Evaluator& ev_;
    const Code& code_;
    int32_t lambda_;
    int sp_;
    CallContext& ctx_;
    const ExternalRegistry& ext_;
};

Value Evaluator::run(const Code& code, CallContext& ctx, const ExternalRegistry& externals) {
    // The stack and locals only ever grow, so later formulas reuse the storage without allocating.
    if (stack_.size() < size_t(code.maxStack)) stack_.resize(size_t(code.maxStack));
    if (locals_.size() < size_t(code.locals)) locals_.resize(size_t(code.locals));
    // Starting at sp 0, a top-level formula owns the whole stack.
    return exec(code, 0, int32_t(code.instrs.size()), 0, ctx, externals);
}

// Runs a lambda's body on top of the stack at sp; its slots are saved first
// and restored after, so a lambda may call itself.
Value Evaluator::invoke(const Code& code, int32_t index, const Value* args, int argc, int sp, CallContext& ctx,
                        const ExternalRegistry& externals) {
    const Lambda& lam = code.lambdas[size_t(index)];
    // The argument count is checked first: too many arguments give #VALUE! even at the depth
    // limit.
    if (lambdaDepth_ >= kMaxLambdaDepth || argc > lam.params) return Value::error(argc > lam.params ? ErrorCode::Value : ErrorCode::Num);
    size_t saveBase = savedLocals_.size();
    // The slots are moved out, not copied, so an outer call of the same lambda gets its own values
    // back when this call returns.
    for (int32_t s = lam.firstSlot; s < lam.slotEnd; ++s) savedLocals_.push_back(std::move(locals_[size_t(s)]));
    // The parameters are filled before the stack can be resized on the next line, because args may
    // point into stack_. Parameters without an argument get Value::missing().
    for (int32_t k = 0; k < lam.params; ++k) locals_[size_t(lam.firstSlot + k)] = k < argc ? args[k] : Value::missing();
    if (stack_.size() < size_t(sp + lam.maxStack)) stack_.resize(size_t(sp + lam.maxStack));
    bool mode = ctx.arrayMode;
    ctx.arrayMode = true;
    ++lambdaDepth_;
    Value r = exec(code, lam.begin, lam.end, sp, ctx, externals);
    --lambdaDepth_;
    ctx.arrayMode = mode;
    for (int32_t s = lam.firstSlot; s < lam.slotEnd; ++s)
        locals_[size_t(s)] = std::move(savedLocals_[saveBase + size_t(s - lam.firstSlot)]);
    // Truncating to saveBase drops only this call's entries and leaves those of outer calls in
    // place.
    savedLocals_.resize(saveBase);
    return r;
}

Value Evaluator::exec(const Code& code, int32_t begin, int32_t end, int sp0, CallContext& ctx,
                      const ExternalRegistry& externals, int spStart) {
    // This pointer must be reloaded after any step that can re-enter the evaluator and resize
    // stack_ (CallExt, Invoke, LambdaHelper).
    Value* st = stack_.data();
    // spStart resumes a run that already has values above sp0. sp0 stays the base that the final
    // result check compares against.
    int sp = spStart < 0 ? sp0 : spStart;
    const Instr* instrs = code.instrs.data();
    const int32_t n = end;
    const Workbook& wb = ctx.workbook;
    for (int32_t pc = begin; pc < n; ++pc) {
        const Instr& in = instrs[pc];
        switch (in.op) {
        case Op::Num: st[sp++].assignNumber(in.num); break;
        case Op::Const: st[sp++] = code.consts[size_t(in.a)]; break;
        case Op::Load: {
            const Value& v = wb.valueById(in.a);
            // A number is written with assignNumber; any other value is copied whole.
            if (v.isNumber()) st[sp++].assignNumber(v.num());
            else st[sp++] = v;
            break;
        }
        case Op::Ref: st[sp++] = Value::ref(code.refs[size_t(in.a)]); break;
        case Op::Neg:
            if (st[sp - 1].isNumber()) st[sp - 1] = Value::number(-st[sp - 1].num());
            else st[sp - 1] = applyUnary(Op::Neg, operandOf(ctx, st[sp - 1]));
            break;
        case Op::Plus: st[sp - 1] = operandOf(ctx, st[sp - 1]); break;
        case Op::Percent: st[sp - 1] = applyUnary(Op::Percent, operandOf(ctx, st[sp - 1])); break;
        case Op::Add: case Op::Sub: case Op::Mul: case Op::Div: case Op::Pow: {
            Value& a = st[sp - 2];
            const Value& b = st[sp - 1];
            // On two plain numbers the result is computed here. It is handed to arithmetic()
            // instead when the result is tiny next to x, as in 0.30000000000000004 - 0.3 =
            // 5.55e-17 < 1e-15 * 0.3.
            if (a.isNumber() && b.isNumber()) {
                double x = a.num(), y = b.num(), r;
                bool plain = true;
                switch (in.op) {
                case Op::Add: r = x + y; plain = !(r != 0 && std::fabs(r) < 1e-15 * std::fabs(x)); break;
                case Op::Sub: r = x - y; plain = !(r != 0 && std::fabs(r) < 1e-15 * std::fabs(x)); break;
                case Op::Mul: r = x * y; break;
                // A zero divisor goes to arithmetic(). Pow always goes there, through the default
                // case.
                case Op::Div: r = x / y; plain = y != 0; break;
                default: r = 0; plain = false; break;
                }
                // r - r == 0 is false for infinities and NaN, so these also go to arithmetic().
                if (plain && r - r == 0) a.assignNumber(r);
                else a = arithmetic(in.op, x, y);
            } else {
                a = applyBinary(in.op, operandOf(ctx, a), operandOf(ctx, b));
            }
            --sp;
            break;
        }
        case Op::Concat: case Op::Eq: case Op::Ne: case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge:
            st[sp - 2] = applyBinary(in.op, operandOf(ctx, st[sp - 2]), operandOf(ctx, st[sp - 1]));
            --sp;
            break;
        case Op::Range: {
            const Value& a = st[sp - 2];
            const Value& b = st[sp - 1];
            if (a.isRef() && b.isRef() && a.ref().sheet == b.ref().sheet) {
                // The result is the bounding box of the two references: B3 and A1 on one sheet
                // give A1:B3.
                RangeRef r{a.ref().sheet, std::min(a.ref().r1, b.ref().r1), std::min(a.ref().c1, b.ref().c1),
                           std::max(a.ref().r2, b.ref().r2), std::max(a.ref().c2, b.ref().c2)};
                st[sp - 2] = Value::ref(r);
            } else {
                // References on different sheets, or operands that are not both references, go to
                // spanReferences().
                st[sp - 2] = spanReferences(a, b);
            }
            --sp;
            break;
        }
        case Op::Union:
        case Op::Intersect:
            st[sp - 2] = in.op == Op::Union ? uniteReferences(st[sp - 2], st[sp - 1]) : intersectReferences(st[sp - 2], st[sp - 1]);
            --sp;
            break;
        case Op::CallNoAreas:
        case Op::Call: {
            Value* args = st + sp - in.argc;
            // CallNoAreas turns multi-area arguments into #VALUE! before the function sees them.
            if (in.op == Op::CallNoAreas)
                for (int i = 0; i < in.argc; ++i)
                    if (args[i].isAreas()) args[i] = Value::error(ErrorCode::Value);
            Value r = callBuiltin(in.a, args, in.argc, ctx);
            sp -= in.argc;
            // After popping, the result takes the slot of the first argument.
            st[sp++] = std::move(r);
            break;
        }
        case Op::CallExt: {
            Value* args = st + sp - in.argc;
            const auto& slot = externals.slot(in.a);
            // An unbound slot gives #NAME? without preparing the arguments.
            Value r = slot.bound ? callExternal(slot, args, in.argc, ctx) : Value::error(ErrorCode::Name);
            // The hook may have re-entered the engine and grown the stack.
            st = stack_.data();
            sp -= in.argc;
            st[sp++] = std::move(r);
            break;
        }
        case Op::StoreLocal: locals_[size_t(in.a)] = std::move(st[--sp]); break;
        case Op::LoadLocal: st[sp++] = locals_[size_t(in.a)]; break;
        case Op::Invoke: {
            // The arguments stay in place below sp + argc, where the lambda's own stack begins, so
            // invoke() reads them intact.
            sp -= in.argc;
            Value r = invoke(code, in.a, st + sp, in.argc, sp + in.argc, ctx, externals);
            st = stack_.data();
            st[sp++] = std::move(r);
            break;
        }
        case Op::LambdaHelper: {
            // The arguments stay below the lambda's stack while it runs; the
            // stack may grow, so the helper reads copies.
            std::vector<Value> args(st + sp - in.argc, st + sp);
            // sp is still the top here, above the copied arguments, so the lambda's calls cannot
            // overwrite them.
            LambdaRun run(*this, code, in.a, sp, ctx, externals);
            Value r = fn::runLambdaHelper(LambdaHelperKind(in.b), ctx, args, run);
            st = stack_.data();
            sp -= in.argc;
            st[sp++] = std::move(r);
            break;
        }
        // The target is reduced by one because the loop increments pc.
        case Op::Jump: pc = in.a - 1; break;
        case Op::ArrayMode: ctx.arrayMode = in.a != 0; break;
        case Op::IfFalse: {
            Value t = testValue(ctx, st[--sp]);
            bool b = false;
            ErrorCode e = ErrorCode::None;
            // When the test is not a boolean, its error becomes the result and control jumps to
            // in.b.
            if (!toBool(t, b, e)) {
                st[sp++] = Value::error(e);
                pc = in.b - 1;
            } else if (!b) {
                pc = in.a - 1;
            }
            break;
        }
        case Op::IfNotError:
        case Op::IfNotNA: {
            Value t = testValue(ctx, st[sp - 1]);
            // IfNotNA catches only #N/A; IfNotError catches every error.
            bool caught = t.isError() && (in.op == Op::IfNotError || t.err() == ErrorCode::NA);
            if (!caught) {
                // When nothing is caught, the tested value stays on top, with a reference reduced
                // and an empty value turned into 0, and control skips the fallback at in.a.
                st[sp - 1] = t.isEmpty() ? Value::number(0) : std::move(t);
                pc = in.a - 1;
            } else {
                // A caught error is popped, so the fallback's value takes its place.
                --sp;
            }
            break;
        }
        case Op::Choose: {
            Value t = testValue(ctx, st[--sp]);
            double x;
            ErrorCode e = ErrorCode::None;
            if (!toNumber(t, x, e)) {
                st[sp++] = Value::error(e);
                pc = in.b - 1;
                break;
            }
            // The index is truncated: 2.7 selects the second choice. in.argc is the number of
            // choices.
            double k = std::trunc(x);
            if (k < 1 || k > in.argc) {
                st[sp++] = Value::error(ErrorCode::Value);
                pc = in.b - 1;
                break;
            }
            pc = pc + int32_t(k) - 1 + 1;  // the k-th Jump of the table, taken on the next step
            // Control continues at the k-th Jump's target, reduced by one for the loop's
            // increment.
            pc = instrs[pc].a - 1;
            break;
        }
        }
    }
    // When nothing was pushed above sp0, the result is #VALUE!.
    return sp > sp0 ? std::move(st[sp - 1]) : Value::error(ErrorCode::Value);
}

Value Evaluator::callBuiltin(int32_t id, Value* args, int argc, CallContext& ctx) {
    const FunctionInfo& f = builtin(id);
    // A function that is not lifted receives its arguments unchanged, references included.
    if (!(f.flags & kLifted)) return f.fn(ctx, std::span<Value>(args, size_t(argc)));
    bool anyArray = false;
    for (int i = 0; i < argc; ++i) {
        if (args[i].isRef() || args[i].isArray()) args[i] = operandOf(ctx, args[i]);
        anyArray = anyArray || args[i].isArray();
    }
    // Without an array argument, a lifted function is called once on the reduced arguments.
    if (!anyArray) return f.fn(ctx, std::span<Value>(args, size_t(argc)));
    // The result takes the largest row and column counts among the arguments: arguments of 2×1 and
    // 3×2 give a 3×2 result.
    int32_t rows = 1, cols = 1;
    for (int i = 0; i < argc; ++i) {
        rows = std::max(rows, arrayRows(args[i]));
        cols = std::max(cols, arrayCols(args[i]));
    }
    auto m = std::make_shared<Matrix>(rows, cols);
    std::vector<Value> scalars(static_cast<size_t>(argc), Value());
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c) {
            bool inside = true;
            // The scalars vector is reused for every element, with one element of each argument at
            // (r, c).
            for (int i = 0; i < argc; ++i) scalars[size_t(i)] = arrayElement(args[i], r, c, inside);
            // When arrayElement reports a position outside an argument, that element is #N/A.
            m->at(r, c) = inside ? f.fn(ctx, std::span<Value>(scalars)) : Value::error(ErrorCode::NA);
        }
    return Value::array(std::move(m));
}

Value Evaluator::callExternal(const ExternalRegistry::Slot& slot, Value* args, int argc, CallContext& ctx) {
    // The hook may unregister its own slot: the registry keeps the function
    // until the call is over.
    const ExternalRegistry::CallInProgress inProgress(ctx.engine.externals());
    // A raw pointer is enough: while the guard lives, an unbound or replaced function is kept in
    // the registry.
    const ExternalFunction* fn = slot.fn.get();
    const auto& kinds = fn->argKinds;
    for (int i = 0; i < argc; ++i) {
        // Multi-area references never reach a hook, whatever kind the argument has.
        if (args[i].isAreas()) args[i] = Value::error(ErrorCode::Value);
        // Positions beyond argKinds are treated as Value. Reference arguments pass unchanged.
        ArgKind k = size_t(i) < kinds.size() ? kinds[size_t(i)] : ArgKind::Value;
        if (k == ArgKind::Value) {
            if (args[i].isRef() || args[i].isArray()) args[i] = scalarOf(ctx, args[i]);
        } else if (k == ArgKind::Array) {
            if (args[i].isRef()) args[i] = arrayOf(ctx, args[i]);
        }
    }
    ExternalCall call{ctx.engine, std::nullopt, std::span<const Value>(args, size_t(argc))};
    // The caller is set only when the context has one; calls made by name leave it empty.
    if (ctx.hasCaller) call.caller.emplace(ctx.caller);
    try {
        return fn->hook(call);
    } catch (const std::exception&) {
        return Value::error(ErrorCode::Value);
    }
}

}  // namespace quorix::sheet
