#pragma once
// The messages between rank 0 (the coordinator) and the worker ranks of
// quorix-run --mpi. Rank 0 sends a run's setup once per simulation, then
// tasks, each with a number the answer repeats, so that the answer to a
// block given up (abandoned) is known and dropped.
//
//   rank 0 -> worker : kSetup (RunSetup), kTask (number, BlockTask),
//                      kAbandon, kStop, kWorkbook (the workbook's bytes)
//   worker -> rank 0 : kReady (ok, text), kResult (number, BlockResult),
//                      kLost (number, why the worker can run no more),
//                      kStopped (the answer to kStop, its last message)
//
// Every worker rank ends with kStop and kStopped, whatever happened before;
// rank 0 takes every message until the last kStopped, so that no rank is
// left with a message that cannot leave.
#include <cstdint>
#include <string>

#include "cli/mpi/mpilink.h"

namespace quorix::cli::mpi {

enum Tag : int {
    kSetup = 1,
    kTask = 2,
    kAbandon = 3,
    kStop = 4,
    kWorkbook = 5,
    kReady = 10,
    kResult = 11,
    kLost = 12,
    kStopped = 13,
};

// A task number before a message's bytes (8 bytes, little-endian).
Bytes numbered(std::uint64_t number, const Bytes& body);
// The number and the rest; throws std::runtime_error when too short.
std::uint64_t numberOf(const Bytes& message);
Bytes bodyOf(const Bytes& message);

Bytes textBytes(const std::string& text);
std::string bytesText(const Bytes& bytes);

// What rank 0 tells every rank before the hosts start: whether the run
// goes ahead at all, the run's seed, and the workbook's size and SHA-256
// (so that a rank whose copy differs asks for rank 0's).
struct Announcement {
    bool proceed = false;
    std::uint32_t seed = 0;
    std::uint64_t workbookSize = 0;
    std::string workbookSha256;  // lowercase hex
};
Bytes encodeAnnouncement(const Announcement& a);
Announcement decodeAnnouncement(const Bytes& bytes);

}  // namespace quorix::cli::mpi
