#pragma once
// The classes values fall into when functions order or look them up.
#include "sheethost/model/value.h"

namespace quorix::sheet::fn {

// Where a value stands in the order SORT puts values in: numbers (0), texts
// (1), booleans (2), errors (3), then empty cells (4).
inline int sortRank(const Value& v) {
    switch (v.type()) {
    case ValueType::Number: return 0;
    case ValueType::Text: return 1;
    case ValueType::Bool: return 2;
    case ValueType::Error: return 3;
    default: return 4;
    }
}

// The class a lookup compares within: numbers (0), texts (1), booleans (2);
// -1 for anything else, which never matches.
inline int lookupClass(const Value& v) {
    switch (v.type()) {
    case ValueType::Number: return 0;
    case ValueType::Text: return 1;
    case ValueType::Bool: return 2;
    default: return -1;
    }
}

}  // namespace quorix::sheet::fn
