#pragma once
// What travels between the coordinator of a parallel simulation and its
// workers: the run's settings once per simulation, a task per block, a
// result per block. Every message has a byte form, so a transport between
// processes or machines sends plain bytes.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/parallel/blockplan.h"

namespace quorix::parallel {

using Bytes = std::vector<std::uint8_t>;

// The settings every block runs with, the same for all workers.
struct RunSetup {
    // Changes with every simulation, so that a transport can send the setup
    // to each worker once and tasks can name it.
    std::uint32_t generation = 0;
    // The coordinator's control record as the controller wrote it for the
    // run (shared::encodeControlRec, kControlRecUsed bytes): generator,
    // error checking, macros, idle mode, truncation, conditional firing. A
    // worker replaces the sizes, file paths and windows with its own.
    Bytes record;
    // The conditions file (invarfile) when conditional firing is on, else empty.
    Bytes conditions;
};

struct BlockTask {
    BlockSpan span;
    std::uint32_t seed = 0;  // blockSeed(run seed, span.run, span.block)
    std::shared_ptr<const RunSetup> setup;
};

// The exchange files a block leaves, in the worker's data directory.
enum class ExchangeFile : std::uint8_t { results, inputs, sensInputs, runResults, runSensInputs, errors, inputNames };
inline constexpr std::size_t kExchangeFileCount = 7;

struct BlockResult {
    BlockSpan span;
    // The worker's control record after the block (kControlRecUsed bytes):
    // the counts of the call sites and the status (-1 when it completed).
    Bytes record;
    // Each file's whole content; empty for a file the block did not write.
    std::array<Bytes, kExchangeFileCount> files;
};

// Byte forms (little-endian, length-prefixed). decode* throw
// std::runtime_error for bytes that are not a message of that kind.
Bytes encodeRunSetup(const RunSetup& setup);
RunSetup decodeRunSetup(const Bytes& bytes);
// The task without its setup, which travels on its own (by generation).
Bytes encodeBlockTask(const BlockTask& task);
BlockTask decodeBlockTask(const Bytes& bytes, std::shared_ptr<const RunSetup> setup);
std::uint32_t taskGeneration(const Bytes& encodedTask);
Bytes encodeBlockResult(const BlockResult& result);
BlockResult decodeBlockResult(const Bytes& bytes);

}  // namespace quorix::parallel
