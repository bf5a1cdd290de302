#pragma once
// The tables of built-in functions, one per family (functions/<family>.cpp).
#include <span>

#include "sheethost/functions/registry.h"

namespace quorix::sheet::fn {

std::span<const FunctionInfo> mathFunctions();
std::span<const FunctionInfo> conditionalFunctions();
std::span<const FunctionInfo> matrixFunctions();
std::span<const FunctionInfo> statisticsFunctions();
std::span<const FunctionInfo> regressionFunctions();
std::span<const FunctionInfo> distributionFunctions();
std::span<const FunctionInfo> logicalFunctions();
std::span<const FunctionInfo> lookupFunctions();
std::span<const FunctionInfo> informationFunctions();
std::span<const FunctionInfo> textFunctions();
std::span<const FunctionInfo> datetimeFunctions();
std::span<const FunctionInfo> financialFunctions();
std::span<const FunctionInfo> dynamicArrayFunctions();
std::span<const FunctionInfo> engineeringFunctions();
std::span<const FunctionInfo> radixFunctions();
std::span<const FunctionInfo> complexFunctions();
std::span<const FunctionInfo> convertFunctions();
std::span<const FunctionInfo> trigonometryFunctions();
std::span<const FunctionInfo> integerFunctions();
std::span<const FunctionInfo> sumFunctions();
std::span<const FunctionInfo> multipleFunctions();
std::span<const FunctionInfo> numeralFunctions();
std::span<const FunctionInfo> aggregateFunctions();
std::span<const FunctionInfo> descriptiveFunctions();
std::span<const FunctionInfo> probabilityFunctions();
std::span<const FunctionInfo> hypothesisTestFunctions();
std::span<const FunctionInfo> growthFunctions();
std::span<const FunctionInfo> forecastEtsFunctions();
std::span<const FunctionInfo> compatibilityFunctions();
std::span<const FunctionInfo> sheetInfoFunctions();
std::span<const FunctionInfo> textCodeFunctions();
std::span<const FunctionInfo> textSplitFunctions();
std::span<const FunctionInfo> textFormatFunctions();
std::span<const FunctionInfo> regexFunctions();
std::span<const FunctionInfo> calendarFunctions();
std::span<const FunctionInfo> xmatchFunctions();
std::span<const FunctionInfo> reshapeFunctions();
std::span<const FunctionInfo> hyperlinkFunctions();
std::span<const FunctionInfo> databaseFunctions();
std::span<const FunctionInfo> annuityFunctions();
std::span<const FunctionInfo> securityFunctions();
std::span<const FunctionInfo> depreciationFunctions();
std::span<const FunctionInfo> oddCouponFunctions();

}  // namespace quorix::sheet::fn
