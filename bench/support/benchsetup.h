#pragma once
// What the whole-process benchmarks set up alike: a scratch folder and the
// number of iterations of their timed runs.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace quorix::bench {

// A new folder "NAME-XXXXXX" under $TMPDIR (else /tmp).
inline std::filesystem::path makeScratchFolder(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name + "-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    return templ;
}

// QUORIX_BENCH_ITERATIONS when it is a positive number, else `fallback`.
inline long benchIterations(long fallback) {
    long n = 0;
    if (const char* text = std::getenv("QUORIX_BENCH_ITERATIONS")) n = std::strtol(text, nullptr, 10);
    return n >= 1 ? n : fallback;
}

}  // namespace quorix::bench
