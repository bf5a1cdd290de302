#pragma once
// Host values read without building strings, for the per-iteration path:
// the name argument of an output and the address of the calling cell are
// compared in place with the texts the counting pass stored.
#include <string>
#include <vector>

#include "platform/xlabi.h"

namespace quorix::engine {

// The text of a host value as the value layer reads it (the low byte of
// each unit, at most 255); any other kind reads as the empty text.
std::string hosttext(const platform::xl::Txloper* value);
// Does the value read as `text`?
bool hosttextequals(const platform::xl::Txloper* value, const std::string& text);
// The units of a text value as given, count first; empty for another kind
// and for a text of more than 255 units.
std::vector<platform::xl::XCHAR> hostunits(const platform::xl::Txloper* value);
// Is the value a text of exactly these units? Units that differ may still
// read as the same text (hosttextequals): a host may widen bytes otherwise.
bool hostunitsequal(const platform::xl::Txloper* value, const std::vector<platform::xl::XCHAR>& units);

// The calling cell, asked of the host once; compared with stored addresses
// as the value layer's GetCellAddress would write them.
class Tcallercell {
public:
    Tcallercell();
    ~Tcallercell();
    Tcallercell(const Tcallercell&) = delete;
    Tcallercell& operator=(const Tcallercell&) = delete;

    bool matches(const std::string& address) const;

private:
    platform::xl::Txloper caller_ {};
    platform::xl::Txloper sheet_ {};
    bool asked_ = false;
    bool hassheet_ = false;
    // The cell part: "B7", "????" or "No Caller ID"; short, so kept inline.
    char cell_[32] {};
    std::size_t celllen_ = 0;
};

}  // namespace quorix::engine
