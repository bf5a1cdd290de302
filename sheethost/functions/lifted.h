#pragma once
// Scalar functions of numbers, written once as Value f(double[, double]):
// from each come the builtin (its arguments coerced as the spreadsheet
// does) and its numeric kernel, which the numeric form of formulas and its
// machine code call without building Values for the arguments.
#include <limits>
#include <string_view>

#include "sheethost/functions/args.h"
#include "sheethost/functions/registry.h"

namespace quorix::sheet::fn {

template <Value (*F)(double)>
Value lift1(CallContext& ctx, std::span<Value> a) {
    double x;
    Value e;
    if (!numberArg(ctx, a[0], x, e)) return e;
    return F(x);
}

template <Value (*F)(double, double)>
Value lift2(CallContext& ctx, std::span<Value> a) {
    double x, y;
    Value e;
    if (!numberArg(ctx, a[0], x, e) || !numberArg(ctx, a[1], y, e)) return e;
    return F(x, y);
}

// The second argument may be left out and then is `Default` (a whole
// number: floating template arguments are not portable yet).
template <Value (*F)(double, double), int Default>
Value lift2Optional(CallContext& ctx, std::span<Value> a) {
    double x, y;
    Value e;
    if (!numberArg(ctx, a[0], x, e) || !optNumberArg(ctx, a, 1, double(Default), y, e)) return e;
    return F(x, y);
}

inline double numberOrNaN(const Value& v) { return v.isNumber() ? v.num() : std::numeric_limits<double>::quiet_NaN(); }

template <Value (*F)(double)>
double numeric1(double x, double) {
    return numberOrNaN(F(x));
}

template <Value (*F)(double, double)>
double numeric2(double x, double y) {
    return numberOrNaN(F(x, y));
}

template <Value (*F)(double)>
constexpr FunctionInfo unaryFunction(std::string_view name, FunctionCategory category = FunctionCategory::FromFamily) {
    return {name, lift1<F>, 1, 1, kLifted, category, numeric1<F>};
}

template <Value (*F)(double, double)>
constexpr FunctionInfo binaryFunction(std::string_view name, FunctionCategory category = FunctionCategory::FromFamily) {
    return {name, lift2<F>, 2, 2, kLifted, category, numeric2<F>};
}

template <Value (*F)(double, double), int Default>
constexpr FunctionInfo binaryFunctionOptional(std::string_view name,
                                              FunctionCategory category = FunctionCategory::FromFamily) {
    return {name, lift2Optional<F, Default>, 1, 2, kLifted, category, numeric2<F>};
}

}  // namespace quorix::sheet::fn
