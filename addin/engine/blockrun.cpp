#include "addin/engine/blockrun.h"

#include "addin/engine/controlfuncs.h"
#include "addin/engine/driver.h"
#include "addin/engine/globals.h"
#include "addin/random/rangen.h"

#include <exception>

namespace quorix::engine {

constinit Tblockstate blockstate;

void seedblockgenerator(std::int32_t rngindex) {
    if (!blockstate.active) return;
    auto g = random::createrng(rngindex, blockstate.seed);
    // An unknown code runs the default generator, as a plain simulation does.
    if (!g) g = random::createrng(random::kRngFastMarsaglia, blockstate.seed);
    random::replacerng(std::move(g));
}

}  // namespace quorix::engine

using namespace quorix::engine;

extern "C" std::int16_t QxItnumBlock(std::int32_t seed, std::int32_t firstIteration, std::int32_t run) {
    if (driving()) return 1;
    try {
        readcontrolrec();
    } catch (const std::exception&) {
        return 1;  // no record: QxItnum reports it the usual way
    }
    blockstate = {true, seed, firstIteration < 0 ? 0 : firstIteration, run < 0 ? 0 : run};
    QxItnum(controlrec.itcount - 1, 0);
    blockstate = {};
    return 1;
}
