#include "controller/core/formulacalls.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace quorix::controller {
namespace {

bool nameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.'; }

}  // namespace

void forEachQxCall(std::string_view formula, const std::function<bool(std::string_view name)>& visit) {
    bool inText = false;
    std::size_t start = std::string_view::npos;  // of the name being read
    for (std::size_t i = 0; i < formula.size(); ++i) {
        const char c = formula[i];
        if (c == '"') {
            inText = !inText;  // a doubled quote inside a text toggles twice
            start = std::string_view::npos;
            continue;
        }
        if (inText) continue;
        if (nameChar(c)) {
            if (start == std::string_view::npos) start = i;
            continue;
        }
        if (c == '(' && start != std::string_view::npos && i - start > 2) {
            std::string name(formula.substr(start, i - start));
            std::ranges::transform(name, name.begin(), [](unsigned char ch) { return std::tolower(ch); });
            if (name.starts_with("qx") && !visit(std::string_view(name).substr(2))) return;
        }
        start = std::string_view::npos;
    }
}

}  // namespace quorix::controller
