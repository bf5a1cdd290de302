#pragma once
// The workbook of an MPI run on every rank: rank 0 announces its size and
// SHA-256; a rank that cannot read the same path, or reads a different file
// there, receives rank 0's bytes into its own folder.
#include <optional>
#include <string>

#include "cli/mpi/mpilink.h"
#include "cli/mpi/protocol.h"

namespace quorix::cli::mpi {

// Rank 0: what to announce about `path`, whose bytes are kept in `bytes`.
// Throws std::runtime_error when the file cannot be read.
Announcement describeWorkbook(const std::string& path, Bytes& bytes);

// Rank 0 (collective with acquireWorkbook): sends the bytes to the ranks
// that ask; returns those ranks.
std::vector<int> shareWorkbook(MpiLink& link, const Bytes& bytes);

// Another rank: the path its host opens, `path` itself when it holds rank
// 0's file, else a copy of rank 0's bytes written in `folder` under the same
// file name (so that the workbook's name is the same everywhere). Throws
// std::runtime_error when the copy cannot be written or does not match.
std::string acquireWorkbook(MpiLink& link, const Announcement& announced, const std::string& path,
                            const std::string& folder);

}  // namespace quorix::cli::mpi
