#pragma once
// quorix-run's exit codes.
#include <algorithm>
#include <cstdint>

namespace quorix::cli {

inline constexpr int kExitSuccess = 0;
// The run could not be made: no host, no connection, settings refused, the
// simulation call failed, results or files could not be read or written.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
// The run finished without a status but left no results (no outputs).
inline constexpr int kExitNoResults = 3;
// The run completed, but some outputs hold error values in some iterations.
inline constexpr int kExitFailedIterations = 5;
// Every worker host of a parallel run (--jobs) was lost before its blocks
// ran: no results.
inline constexpr int kExitNoWorkers = 6;
// The add-in ended the run with status s: 10 + s.
inline constexpr int kExitStatusBase = 10;
// Ctrl-C: the run was cancelled from the terminal.
inline constexpr int kExitInterrupted = 130;

// 10 + s, kept below the codes a shell gives signals.
inline int exitCodeForStatus(std::int32_t status) { return std::clamp(kExitStatusBase + status, kExitStatusBase, 125); }

}  // namespace quorix::cli
