#include "sheethost/functions/lookup_index.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "sheethost/functions/value_order.h"

namespace quorix::sheet::fn {

namespace {

constexpr int kNumbers = 0, kTexts = 1;
// Shorter vectors are walked: an index would not pay for its look-up.
constexpr int32_t kMinIndexed = 8;
// Past this many vectors (ranges made anew on each recalculation, by
// OFFSET say) lookups walk rather than grow the indexes without end.
constexpr size_t kMaxIndexes = 4096;

bool contains(const RangeRef& r, const CellAddress& a) {
    return a.sheet == r.sheet && a.row >= r.r1 && a.row <= r.r2 && a.col >= r.c1 && a.col <= r.c2;
}

}  // namespace

bool LookupIndex::answers(const Value& needle) const {
    const int cls = lookupClass(needle);
    if (cls < 0) return false;
    return cls != kNumbers || (numbersFinite_ && std::isfinite(needle.num()));
}

namespace {

// MATCH's approximate walk over one class's values, cmp(j) comparing value
// j with the needle; `ascending` and `descending` values lead in order.
template <class Cmp>
int32_t approximateIn(const std::vector<int32_t>& pos, int32_t ascending, int32_t descending, Cmp cmp, int type) {
    const int32_t n = int32_t(pos.size());
    auto before = [&](int32_t j) { return j > 0 ? pos[size_t(j - 1)] : -1; };
    // Where, within the sorted prefix, the walk stops: the first value past
    // the needle (greater for type 1, not greater for type -1).
    auto stop = [&](int32_t sorted, auto past) {
        int32_t lo = 0, hi = sorted;
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (past(mid)) hi = mid;
            else lo = mid + 1;
        }
        return lo;
    };
    if (type > 0) {
        const int32_t j = stop(ascending, [&](int32_t k) { return cmp(k) > 0; });
        if (j < ascending) return before(j);
        int32_t found = before(j);
        for (int32_t k = j; k < n && cmp(k) <= 0; ++k) found = pos[size_t(k)];
        return found;
    }
    const int32_t j = stop(descending, [&](int32_t k) { return cmp(k) <= 0; });
    if (j < descending) return cmp(j) == 0 ? pos[size_t(j)] : before(j);
    int32_t found = before(j);
    for (int32_t k = j; k < n; ++k) {
        const int r = cmp(k);
        if (r == 0) return pos[size_t(k)];
        if (r < 0) break;
        found = pos[size_t(k)];
    }
    return found;
}

// The distinct values (indices `distinct` for cmp) equal to the needle: [lo, hi).
template <class Cmp>
void equalRangeIn(const std::vector<int32_t>& distinct, Cmp cmp, int32_t& lo, int32_t& hi) {
    const int32_t n = int32_t(distinct.size());
    lo = 0;
    hi = n;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (cmp(distinct[size_t(mid)]) < 0) lo = mid + 1;
        else hi = mid;
    }
    // Numbers equal within the tolerance: a handful of neighbours at most.
    hi = lo;
    while (hi < n && cmp(distinct[size_t(hi)]) == 0) ++hi;
}

}  // namespace

// Calls f(cmp), cmp(j) comparing value j of the needle's class with the
// needle: numbers and booleans as plain doubles.
template <class F>
auto LookupIndex::withComparison(const Workbook& wb, const Value& needle, F&& f) const {
    const int cls = lookupClass(needle);
    const ClassValues& c = classes_[cls < 0 ? 0 : cls];  // never below: the needle is one answers() took
    if (cls == kTexts) return f(c, [&](int32_t j) { return compareValues(wb.valueById(c.cell[size_t(j)]), needle); });
    const double* v = c.num.data();
    const double x = needle.num();
    return f(c, [v, x](int32_t j) { return compareNumbers(v[j], x); });
}

int32_t LookupIndex::approximate(const Workbook& wb, const Value& needle, int type) const {
    return withComparison(wb, needle, [&](const ClassValues& c, auto cmp) {
        return approximateIn(c.pos, c.ascending, c.descending, cmp, type);
    });
}

int32_t LookupIndex::exact(const Workbook& wb, const Value& needle, bool reverse) const {
    return withComparison(wb, needle, [&](const ClassValues& c, auto cmp) {
        int32_t lo, hi;
        equalRangeIn(c.distinct, cmp, lo, hi);
        int32_t found = -1;
        for (int32_t g = lo; g < hi; ++g) {
            const Span& s = c.spans[size_t(g)];
            found = reverse ? std::max(found, s.last) : (found < 0 ? s.first : std::min(found, s.first));
        }
        return found;
    });
}

std::optional<int32_t> LookupIndex::nearest(const Workbook& wb, const Value& needle, int mode, bool reverse) const {
    return withComparison(wb, needle, [&](const ClassValues& c, auto cmp) -> std::optional<int32_t> {
        if (!c.separated) return std::nullopt;
        int32_t lo, hi;
        equalRangeIn(c.distinct, cmp, lo, hi);
        const int32_t g = mode < 0 ? lo - 1 : hi;
        if (g < 0 || g >= int32_t(c.spans.size())) return -1;
        return reverse ? c.spans[size_t(g)].last : c.spans[size_t(g)].first;
    });
}

void LookupIndex::sortDistinct(const Workbook& wb, ClassValues& c, int cls, std::vector<int32_t>& order) {
    const int32_t n = int32_t(c.pos.size());
    order.resize(size_t(n));
    for (int32_t j = 0; j < n; ++j) order[size_t(j)] = j;
    auto cmp = [&](int32_t a, int32_t b) {
        if (cls == kTexts) return compareValues(wb.valueById(c.cell[size_t(a)]), wb.valueById(c.cell[size_t(b)]));
        const double x = c.num[size_t(a)], y = c.num[size_t(b)];
        return x < y ? -1 : (y < x ? 1 : 0);
    };
    // Equal values stay in the vector's order: the first of each is its first position.
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const int r = cmp(a, b);
        return r != 0 ? r < 0 : a < b;
    });
    c.distinct.clear();
    c.spans.clear();
    c.separated = true;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t j = order[size_t(k)];
        if (!c.distinct.empty() && cmp(c.distinct.back(), j) == 0) {
            c.spans.back().last = c.pos[size_t(j)];
            continue;
        }
        if (!c.distinct.empty() && cls != kTexts && compareNumbers(c.num[size_t(c.distinct.back())], c.num[size_t(j)]) == 0)
            c.separated = false;
        c.distinct.push_back(j);
        c.spans.push_back({c.pos[size_t(j)], c.pos[size_t(j)]});
    }
}

void LookupIndex::build(const Workbook& wb, const RangeRef& vec, bool down, int32_t count, std::vector<int32_t>& scratch) {
    count_ = count;
    stale_ = false;
    usable_ = true;
    numbersFinite_ = true;
    for (ClassValues& c : classes_) {
        c.pos.clear();
        c.num.clear();
        c.cell.clear();
        c.distinct.clear();
        c.spans.clear();
        c.ascending = c.descending = 0;
    }
    const Sheet& s = wb.sheet(vec.sheet);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = down ? s.cellId(vec.r1 + i, vec.c1) : s.cellId(vec.r1, vec.c1 + i);
        if (id < 0) continue;
        if (wb.formulaOf(id) >= 0) {
            usable_ = false;
            return;
        }
        const Value& v = wb.valueById(id);
        const int cls = lookupClass(v);
        if (cls < 0) continue;
        ClassValues& c = classes_[cls];
        c.pos.push_back(i);
        if (cls == kTexts) {
            c.cell.push_back(id);
        } else {
            c.num.push_back(v.num());
            if (!std::isfinite(v.num())) numbersFinite_ = false;
        }
    }
    for (int cls = 0; cls < 3; ++cls) {
        ClassValues& c = classes_[cls];
        const int32_t n = int32_t(c.pos.size());
        // Numbers lead in order by their exact values: within the tolerance
        // "past the needle" would not be monotone.
        auto order = [&](int32_t j) {
            if (cls == kTexts) return compareValues(wb.valueById(c.cell[size_t(j - 1)]), wb.valueById(c.cell[size_t(j)]));
            const double x = c.num[size_t(j - 1)], y = c.num[size_t(j)];
            return x < y ? -1 : (y < x ? 1 : 0);
        };
        c.ascending = c.descending = std::min(n, 1);
        while (c.ascending < n && order(c.ascending) <= 0) ++c.ascending;
        while (c.descending < n && order(c.descending) >= 0) ++c.descending;
        sortDistinct(wb, c, cls, scratch);
    }
}

// The indexes of one workbook, by vector.
class LookupIndexes final : public ConstantsWatcher {
public:
    const LookupIndex* find(const Workbook& wb, const RangeRef& vec, bool down, int32_t count) {
        if (structure_ != wb.structureVersion()) {
            entries_.clear();
            recent_ = {};
            structure_ = wb.structureVersion();
        }
        const Key key{vec, down};
        const size_t h = KeyHash{}(key);
        Recent& slot = recent_[h % recent_.size()];
        LookupIndex* index = slot.index && slot.key == key ? slot.index : nullptr;
        if (!index) {
            auto it = entries_.find(key);
            if (it == entries_.end()) {
                if (entries_.size() >= kMaxIndexes) return nullptr;
                it = entries_.emplace(key, std::make_unique<LookupIndex>()).first;
                it->second->build(wb, vec, down, count, scratch_);
            }
            index = it->second.get();
            slot = {key, index};
        }
        if (index->stale_ || index->count_ != count) index->build(wb, vec, down, count, scratch_);
        return index->usable_ ? index : nullptr;
    }

    void constantChanged(const CellAddress& at) override {
        for (auto& [key, index] : entries_)
            if (contains(key.vec, at)) index->stale_ = true;
    }

private:
    struct Key {
        RangeRef vec;
        bool down;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            uint64_t h = uint64_t(uint32_t(k.vec.sheet)) * 0x9E3779B97F4A7C15ull;
            for (int32_t x : {k.vec.r1, k.vec.c1, k.vec.r2, k.vec.c2, int32_t(k.down)})
                h = (h ^ uint32_t(x)) * 0x100000001B3ull + (h >> 29);
            return size_t(h);
        }
    };
    // The vectors looked up lately, by hash: most lookups skip the map.
    struct Recent {
        Key key{};
        LookupIndex* index = nullptr;
    };
    std::array<Recent, 64> recent_{};
    std::unordered_map<Key, std::unique_ptr<LookupIndex>, KeyHash> entries_;
    uint64_t structure_ = 0;
    std::vector<int32_t> scratch_;
};

const LookupIndex* lookupIndexFor(const CallContext& ctx, const Grid& g, bool down, int32_t count) {
    if (!g.isRef || count < kMinIndexed) return nullptr;
    const Workbook& wb = ctx.workbook;
    if (!wb.lookupIndexes()) wb.setLookupIndexes(std::make_unique<LookupIndexes>());
    // The only watcher a workbook holds is this one.
    auto* indexes = static_cast<LookupIndexes*>(wb.lookupIndexes());
    const RangeRef& r = g.ref;
    const RangeRef vec = down ? RangeRef{r.sheet, r.r1, r.c1, r.r1 + g.rows - 1, r.c1}
                              : RangeRef{r.sheet, r.r1, r.c1, r.r1, r.c1 + g.cols - 1};
    return indexes->find(wb, vec, down, count);
}

}  // namespace quorix::sheet::fn
