#include "addin/engine/hosttext.h"

#include <algorithm>
#include <cstring>

#include "addin/host/celladdress.h"
#include "addin/host/dualiface12.h"
#include "addin/host/excelfuncnums.h"

namespace quorix::engine {

namespace xl = platform::xl;

namespace {

constexpr std::size_t kTextMax = 255;

std::size_t textlength(const xl::Txloper* value) {
    if (value == nullptr || xl::kindOf(*value) != xl::xltypeStr || value->val.str == nullptr) return 0;
    return std::min<std::size_t>(value->val.str[0], kTextMax);
}

char textchar(const xl::Txloper* value, std::size_t i) { return static_cast<char>(value->val.str[i + 1] & 0xFF); }

void setcell(char* cell, std::size_t& len, const char* text, std::size_t n) {
    len = std::min<std::size_t>(n, 31);
    std::memcpy(cell, text, len);
}

}  // namespace

std::string hosttext(const xl::Txloper* value) {
    const std::size_t n = textlength(value);
    std::string text(n, '\0');
    for (std::size_t i = 0; i < n; ++i) text[i] = textchar(value, i);
    return text;
}

bool hosttextequals(const xl::Txloper* value, const std::string& text) {
    const std::size_t n = textlength(value);
    if (n != text.size()) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (textchar(value, i) != text[i]) return false;
    }
    return true;
}

std::vector<xl::XCHAR> hostunits(const xl::Txloper* value) {
    // A longer text is read no further than hosttext reads it.
    if (value == nullptr || xl::kindOf(*value) != xl::xltypeStr || value->val.str == nullptr ||
        value->val.str[0] > kTextMax)
        return {};
    return std::vector<xl::XCHAR>(value->val.str, value->val.str + 1 + value->val.str[0]);
}

bool hostunitsequal(const xl::Txloper* value, const std::vector<xl::XCHAR>& units) {
    if (units.empty() || value == nullptr || xl::kindOf(*value) != xl::xltypeStr || value->val.str == nullptr) return false;
    return value->val.str[0] == units[0] && std::memcmp(value->val.str, units.data(), units.size() * sizeof units[0]) == 0;
}

Tcallercell::Tcallercell() {
    addin::host::Tdualiface* layer = addin::host::dualiface;
    if (layer == nullptr) {
        setcell(cell_, celllen_, "No Caller ID", 12);
        return;
    }
    asked_ = true;
    const int rc = layer->ExcelCallback(xl::xlfCaller, &caller_, 0, nullptr);
    if (rc == xl::xlretNoCaller) {
        setcell(cell_, celllen_, "No Caller ID", 12);
        return;
    }
    if (rc == xl::xlretFailed || xl::kindOf(caller_) != xl::xltypeSRef) {
        setcell(cell_, celllen_, "????", 4);
    } else {
        // A cell name is at most a dozen characters: it stays in the string's
        // own buffer.
        const std::string name = addin::host::cellname(layer->getcolfirst(&caller_), layer->getrowfirst(&caller_));
        setcell(cell_, celllen_, name.data(), name.size());
    }
    xl::Txloper* args[] = {&caller_};
    hassheet_ = layer->ExcelCallback(xl::xlSheetNm, &sheet_, 1, args) == xl::xlretSuccess;
}

Tcallercell::~Tcallercell() {
    if (!asked_ || addin::host::dualiface == nullptr) return;
    xl::Txloper* results[] = {&caller_, &sheet_};
    addin::host::dualiface->ExcelCallback(xl::xlFree, nullptr, 2, results);
}

bool Tcallercell::matches(const std::string& address) const {
    const std::size_t sheetlen = hassheet_ ? textlength(&sheet_) : 0;
    const std::size_t prefix = hassheet_ ? sheetlen + 1 : 0;
    const std::size_t total = std::min(kTextMax, prefix + celllen_);
    if (address.size() != total) return false;
    for (std::size_t i = 0; i < total; ++i) {
        char c;
        if (i < sheetlen) c = textchar(&sheet_, i);
        else if (i < prefix) c = ':';
        else c = cell_[i - prefix];
        if (c != address[i]) return false;
    }
    return true;
}

}  // namespace quorix::engine
