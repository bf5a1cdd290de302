#pragma once
// Whole exchange files as bytes, for shipping a block's files.
#include <string>

#include "controller/parallel/blocktask.h"

namespace quorix::parallel {

// The file's bytes; empty when it does not exist. Throws std::runtime_error
// when it exists but cannot be read.
Bytes readFileBytes(const std::string& path);
// Creates or replaces the file; throws std::runtime_error when it cannot.
void writeFileBytes(const std::string& path, const Bytes& bytes);

}  // namespace quorix::parallel
