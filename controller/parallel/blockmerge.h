#pragma once
// Joins block results into the exchange files one simulation writes, byte
// for byte: per run one block of every per-iteration file holding the
// run's blocks in iteration order, one run-level block after the last run
// (each run's value from its last block), the error file with the growing
// list after every run, the input names as the blocks wrote them.
#include <array>
#include <span>

#include "controller/parallel/blocktask.h"

namespace quorix::parallel {

// `blocks`: the results of `runs` runs in plan order, `runs` >= 1 (every
// block of a run present, or for a single run the leading blocks).
// Throws std::runtime_error when the blocks disagree (different variables)
// or a file is malformed.
std::array<Bytes, kExchangeFileCount> mergeBlocks(std::span<const BlockResult> blocks, std::int32_t runs);

// The error file of the blocks in plan order: after every run's last block
// the whole list so far. Empty when no block wrote an error file.
Bytes mergeErrorLists(std::span<const BlockResult> blocks);

}  // namespace quorix::parallel
