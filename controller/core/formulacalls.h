#pragma once
// The add-in functions a formula calls, read from its text as the host
// gives it: a name followed by '(' outside text literals.
#include <functional>
#include <string_view>

namespace quorix::controller {

// Calls `visit` with the name of every "Qx…" function called in `formula`,
// without its "Qx" and in lower case, in the order they appear; stops as
// soon as `visit` returns false.
void forEachQxCall(std::string_view formula, const std::function<bool(std::string_view name)>& visit);

}  // namespace quorix::controller
