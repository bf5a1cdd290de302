#include "sheethost/xll/directcall.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace quorix::sheethost::xll {

namespace {

constexpr std::size_t maxDirectArguments = 4;

template <ArgKind K>
struct Param;
template <>
struct Param<ArgKind::Number> {
    static double of(const ArgSlot& s) { return s.number; }
};
template <>
struct Param<ArgKind::Integer> {
    static std::int32_t of(const ArgSlot& s) { return s.integer; }
};
template <>
struct Param<ArgKind::Value> {
    static platform::xl::Txloper* of(const ArgSlot& s) { return s.value; }
};

template <ArgKind... K, std::size_t... I>
double invoke(void* function, const ArgSlot* slots, std::index_sequence<I...>) {
    using Function = double (*)(decltype(Param<K>::of(slots[I]))...);
    return reinterpret_cast<Function>(function)(Param<K>::of(slots[I])...);
}

template <ArgKind... K>
CallResult numberCall(void* function, ArgSlot* slots) {
    CallResult result;
    result.kind = ResultKind::Number;
    result.number = invoke<K...>(function, slots, std::make_index_sequence<sizeof...(K)> {});
    return result;
}

// Walks the argument codes, one template parameter per argument taken.
template <ArgKind... K>
DirectCall pick(const ArgKind* rest, std::size_t left) {
    if (left == 0) return &numberCall<K...>;
    if constexpr (sizeof...(K) < maxDirectArguments) {
        switch (*rest) {
        case ArgKind::Number: return pick<K..., ArgKind::Number>(rest + 1, left - 1);
        case ArgKind::Integer: return pick<K..., ArgKind::Integer>(rest + 1, left - 1);
        case ArgKind::Value: return pick<K..., ArgKind::Value>(rest + 1, left - 1);
        default: return nullptr;
        }
    }
    return nullptr;
}

}  // namespace

DirectCall directCallFor(const TypeText& type) {
    if (type.result != ResultKind::Number || type.args.size() > maxDirectArguments) return nullptr;
    return pick<>(type.args.data(), type.args.size());
}

}  // namespace quorix::sheethost::xll
