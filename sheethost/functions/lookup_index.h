#pragma once
// Indexes over the vectors lookups search (the first column or row of a
// table of constants), so that a model recalculated tens of thousands of
// times finds each answer in logarithmic time in place of a walk.
//
// The answers are those of the walks, on every input, sorted or not:
// - Approximate matches walk the values of the needle's class in order and
//   stop at the first one past the needle. The index keeps each class's
//   positions in order and how many of them lead in sorted order (numbers
//   by their exact values). Within that prefix "past the needle" is
//   monotone, the 1e-15 tolerance of number comparisons notwithstanding,
//   so a binary search finds where the walk would stop; only past the
//   prefix (unsorted data) does the walk go on from there.
// - Exact matches want the first (or last) position of a value equal to the
//   needle: the distinct values sorted, each with its first and last
//   position. The numbers equal to the needle within the tolerance lie side
//   by side in sorted order, and they are few.
// - XLOOKUP's next smaller or larger value is the first met of the largest
//   below (smallest above) when no two distinct values of the vector are
//   within the tolerance of each other; otherwise the walk decides.
// Number needles walk vectors holding infinities or NaN, where the
// tolerance is no order.
//
// Only vectors of constants are indexed: formula results change on every
// recalculation. The workbook tells the indexes of every change to a
// constant (model/derived.h) and they rebuild before their next answer; a
// change of the workbook's structure (a formula placed or removed) drops
// them all.
#include <cstdint>
#include <optional>
#include <vector>

#include "sheethost/functions/args.h"

namespace quorix::sheet::fn {

// The queries take needles the index answers for (answers()).
class LookupIndex {
public:
    // Whether the needle is one the index answers for: of a class that
    // lookups compare, and a finite number where the numbers are finite.
    bool answers(const Value& needle) const;

    // MATCH's approximate walk: type 1, the last value <= needle before the
    // first one greater; type -1, the first value equal or, before the first
    // one smaller, the last one greater. The position, -1 when none.
    int32_t approximate(const Workbook& wb, const Value& needle, int type) const;
    // The first (reverse: last) position equal to needle; -1 when none.
    // Texts compare without regard to case and without wildcards.
    int32_t exact(const Workbook& wb, const Value& needle, bool reverse) const;
    // XLOOKUP's match modes -1 and 1 after no exact match: the first met,
    // scanning forward or in reverse, of the largest value below the needle
    // (mode -1) or the smallest above it (1); -1 when none. No answer when
    // only the walk can give it.
    std::optional<int32_t> nearest(const Workbook& wb, const Value& needle, int mode, bool reverse) const;

private:
    friend class LookupIndexes;
    struct Span {
        int32_t first = -1, last = -1;  // positions of one value in the vector
    };
    // One class of values (numbers, texts, booleans) in the order of the vector.
    struct ClassValues {
        std::vector<int32_t> pos;    // their positions
        std::vector<double> num;     // numbers and booleans: the value
        std::vector<int32_t> cell;   // texts: the cell id
        int32_t ascending = 0, descending = 0;  // how many lead in order
        // Distinct values in ascending order (texts: those equal without case
        // folded together) as an index into pos, with their positions.
        std::vector<int32_t> distinct;
        std::vector<Span> spans;
        bool separated = true;  // no two distinct values compare equal
    };

    void build(const Workbook& wb, const RangeRef& vec, bool down, int32_t count, std::vector<int32_t>& scratch);
    static void sortDistinct(const Workbook& wb, ClassValues& c, int cls, std::vector<int32_t>& scratch);
    template <class F>
    auto withComparison(const Workbook& wb, const Value& needle, F&& f) const;

    int32_t count_ = 0;          // the cells it was built over
    bool stale_ = false;         // a constant in the vector changed since
    bool usable_ = false;        // false: a formula cell in the vector; lookups walk
    bool numbersFinite_ = true;  // false: number needles walk
    ClassValues classes_[3];
};

// The index of the first `count` cells of a grid's first column (down) or
// first row, built on first use; null when the lookup should walk (not a
// reference, too short to gain, formula cells in it).
const LookupIndex* lookupIndexFor(const CallContext& ctx, const Grid& g, bool down, int32_t count);

}  // namespace quorix::sheet::fn
