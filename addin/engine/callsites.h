#pragma once
// Call-site records: one per evaluation of a worksheet function in the
// counting recalculation, found again later by call number, name or address.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "addin/engine/countedarray.h"
#include "addin/engine/distkind.h"
#include "addin/engine/superfunc.h"
#include "platform/xlabi.h"

namespace quorix::engine {

class Trandomfunc;

// Texts crossing to the controller are at most this long.
inline constexpr std::size_t kShortStringMax = 255;

struct Tputfunc {
    virtual ~Tputfunc() = default;
    std::string faddress;
    std::string fname;
    std::vector<double> fvalues;
};

// One random-function call site.
struct TInputfunc : Tputfunc {
    Tdistkind rdist = distuniform01;
    // 0 fire every iteration, 1 keep the first iteration's value, 2 the mean.
    std::int32_t conditional = 0;
    Trandomfunc* erfunc = nullptr;  // the kind's singleton, not owned
};

// One output-like call site (outputs and sensitivity inputs). `funits` is
// the name as the host passed it when the site was counted: a running call
// given the same units is this site after one comparison of memory.
struct TOutputfunc : Tputfunc {
    std::vector<platform::xl::XCHAR> funits;
};
struct TRunOutputfunc : TOutputfunc {};
using Tfunclist = std::vector<std::unique_ptr<TOutputfunc>>;

// Statistic, store and array call sites; their behaviour comes with the
// functions that create them.
// The statistic kinds, codes 0..7.
enum Tstatiskind : std::uint8_t { statmean, statstdev, statmin, statmax, stattotal, statcorrel, statpercent, statdata };
// One statistic call site, identified by its cell address; `tps` keeps the
// statistic of the latest run for the idle recalculation.
struct Tstatisfunc : Tputfunc {
    double tps = 0;
    Tstatiskind statiskind = statmean;
    // Computes the statistic over the run's values, stores it in tps.
    virtual double calcstatis() = 0;
};
// One QxStore name; fvalues holds the current value, then the previous one.
struct Tstorefunc : Tputfunc {
    // The run and iteration of the latest store, -1 before the first.
    std::int64_t storedat = -1;
};
// One QxDataArray or QxRunDataArray call site: a column of one value per
// iteration (per run), and the value of the current iteration.
struct Tdataarrayclass {
    virtual ~Tdataarrayclass() = default;
    std::string fname;
    std::string faddress;
    std::int32_t ndim = 0, rowsv = 0, colsv = 0;
    bool inibool = false;
    Tcountedarray retar;
    Tcountedarray current;
};
// One QxStoreArray or QxCondStoreArray call site: the current, previous and
// snapshot arrays, allocated at the first store.
struct Tstorearrayclass {
    virtual ~Tstorearrayclass() = default;
    std::string fname;
    std::string faddress;
    std::int32_t ndim = 0, rowsv = 0, colsv = 0;
    bool inibool = false;
    std::array<Tcountedarray, 3> retar;

    // Allocates the three arrays with the shape and values of `in`; false
    // for an empty or too large range.
    bool initialise(const platform::xl::Txlarray* in);
    // Mode 0 replaces (the current array becomes the previous one), 1
    // multiplies, 2 adds; in a run's first iteration every mode replaces. A
    // range of another size stores nothing.
    void store(const platform::xl::Txlarray* in, std::int32_t mode, std::int32_t curit);
    platform::xl::Txlarray* retrieve() { return inibool ? retar[1].array() : nullptr; }
    // Takes a snapshot of the current array when nowb is true; the snapshot.
    platform::xl::Txlarray* condretrieve(bool nowb);
};

// Named multivariate sampling instances (superfunc.h) and named survival /
// empirical tables.
struct Tperminst {
    virtual ~Tperminst() = default;
    std::string name;
};

}  // namespace quorix::engine
