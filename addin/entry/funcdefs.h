#pragma once
// The registration table: every worksheet and control function the add-in
// offers the host, with its type text, argument names and help texts.
#include <array>
#include <cstdint>

namespace quorix::entry {

struct TFuncDef {
    const char* funcname;  // exported procedure and worksheet name
    std::int16_t argcount; // number of worksheet arguments and argument help texts
    const char* typetext;  // result letter, then the arguments; "!" volatile
    const char* argtext;   // argument names separated by commas
    std::int32_t macrotype;  // 1 shown to users, 0 callable by name only
    const char* funchelp;
    std::array<const char*, 8> arghelp;
    // The exported procedure, or null while this build has no such function:
    // such a row is not offered to the host.
    void (*entry)();
};

inline constexpr int kFuncDefCount = 102;
extern const std::array<TFuncDef, kFuncDefCount> funcdefs;

inline constexpr const char* categorytext = "Quorix";

// The number of worksheet arguments of a type text: letters after the
// result, "K%" counting once, "!" not at all.
constexpr std::int16_t typetextargs(const char* type) {
    std::int16_t count = 0;
    const char* p = type;
    if (*p != '\0') ++p;  // the result
    if (*p == '%') ++p;
    for (; *p != '\0'; ++p) {
        if (*p != '%' && *p != '!') ++count;
    }
    return count;
}

}  // namespace quorix::entry
