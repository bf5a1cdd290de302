#pragma once
// One block of a parallel simulation: QxItnumBlock runs the record's
// iterations as a single run, its generator seeded with the block's own
// seed, and shows the whole run's numbering to the workbook (QxIteration
// counts from the block's first iteration, QxRunno gives the block's run,
// error texts name the run's iteration).
#include <cstdint>

namespace quorix::engine {

struct Tblockstate {
    bool active = false;
    std::int32_t seed = 0;
    std::int32_t firstit = 0;  // iterations of the run before the block
    std::int32_t run = 0;      // from 0
};
extern Tblockstate blockstate;

// Added to the block's own iteration and run numbers (0 outside a block).
inline std::int32_t blockiterationoffset() { return blockstate.active ? blockstate.firstit : 0; }
inline std::int32_t blockrunoffset() { return blockstate.active ? blockstate.run : 0; }

// In a block, replaces the generator by one of the record's kind seeded
// with the block's seed; outside a block does nothing. The driver calls it
// once the simulation's generator is settled.
void seedblockgenerator(std::int32_t rngindex);

}  // namespace quorix::engine

extern "C" {
// Runs controlrec.itcount iterations (from the map's record) as block
// `run`/`firstIteration` with the generator seeded by `seed`; returns 1.
std::int16_t QxItnumBlock(std::int32_t seed, std::int32_t firstIteration, std::int32_t run);
}
