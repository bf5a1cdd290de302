#include "addin/engine/errortext.h"

#include <langinfo.h>
#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "addin/engine/blockrun.h"
#include "addin/engine/callsites.h"
#include "addin/engine/dlloutputlist.h"
#include "addin/engine/globals.h"

namespace quorix::engine {

std::string floattext(double value, char decimal) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (value == 0) return "0";

    // 15 significant digits and the decimal exponent of the first one.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    std::string digits;
    const char* p = buf;
    for (; *p != 'e'; ++p) {
        if (*p != '.') digits += *p;
    }
    const int exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string text = value < 0 ? "-" : "";
    if (exponent >= 15 || exponent < -5) {
        text += digits[0];
        if (digits.size() > 1) {
            text += decimal;
            text.append(digits, 1);
        }
        text += 'E';
        text += std::to_string(exponent);
    } else if (exponent >= 0) {
        const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            text += digits;
            text.append(whole - digits.size(), '0');
        } else {
            text.append(digits, 0, whole);
            text += decimal;
            text.append(digits, whole);
        }
    } else {
        text += '0';
        text += decimal;
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
    }
    return text;
}

char localedecimal() {
    static const char decimal = [] {
        char sep = '.';
        locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
        if (loc != static_cast<locale_t>(0)) {
            const char* radix = nl_langinfo_l(RADIXCHAR, loc);
            // A multi-byte separator has no single-byte form; keep the point.
            if (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') sep = radix[0];
            freelocale(loc);
        }
        return sep;
    }();
    return decimal;
}

std::string floattext(double value) { return floattext(value, localedecimal()); }

std::string inttext(std::int64_t value) { return std::to_string(value); }

namespace {

void appendreport(std::string_view qxname, std::string_view phrase, std::string_view value) {
    const std::int32_t iteration = (dlloutputlist != nullptr ? dlloutputlist->curit + 1 : 1) + blockiterationoffset();
    std::string text = "Iteration ";
    text += std::to_string(iteration);
    text += ": ";
    text += qxname;
    text += " at ";
    text += calleraddress();
    text += phrase;
    text += value;
    if (text.size() > kShortStringMax) text.resize(kShortStringMax);
    errorlist.WriteError(text);
}

}  // namespace

void reportinvalid(std::string_view qxname, std::string_view phrase) {
    if (controlrec.simrunning) appendreport(qxname, phrase, {});
}

void reportinvalid(std::string_view qxname, std::string_view phrase, double value) {
    if (controlrec.simrunning) appendreport(qxname, phrase, floattext(value));
}

void reportinvalid(std::string_view qxname, std::string_view phrase, std::int32_t value) {
    if (controlrec.simrunning) appendreport(qxname, phrase, inttext(value));
}

}  // namespace quorix::engine
