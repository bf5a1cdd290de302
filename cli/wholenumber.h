#pragma once
// Command-line numbers: a text that is one number and nothing else.
#include <charconv>
#include <optional>
#include <string_view>

namespace quorix::cli {

// `text` read whole as a T: nothing before the number (no blank, no '+'),
// nothing after it; nothing when it is not one or is out of T's range.
template <class T>
std::optional<T> wholeNumber(std::string_view text) {
    T value {};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace quorix::cli
