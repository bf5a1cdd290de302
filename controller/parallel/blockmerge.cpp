#include "controller/parallel/blockmerge.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "shared/io/bytes.h"

namespace quorix::parallel {
namespace {

constexpr std::size_t kNameBytes = shared::kNameCapacity + 1;
constexpr std::size_t kTextBytes = shared::kErrorTextCapacity + 1;

// One result block of a worker's file: V variables of T values.
struct BlockView {
    std::int32_t totvar = 0;
    std::int32_t totit = 0;
    const std::uint8_t* names = nullptr;  // V * kNameBytes
    const std::uint8_t* body = nullptr;   // T * V doubles, value index first
    std::size_t bodyBytes = 0;
};

std::string where(const BlockResult& b) {
    return "run " + std::to_string(b.span.run + 1) + ", iterations " + std::to_string(b.span.firstIteration + 1) +
           "-" + std::to_string(b.span.firstIteration + b.span.iterations);
}

// The single block a worker's per-run file holds.
BlockView viewBlock(const Bytes& file, const BlockResult& owner, const char* what) {
    if (file.size() < 8) throw std::runtime_error(std::string("The ") + what + " of the block of " + where(owner) + " are missing");
    BlockView v;
    v.totvar = shared::getI32(file.data());
    v.totit = shared::getI32(file.data() + 4);
    const std::size_t V = v.totvar < 0 ? 0 : static_cast<std::size_t>(v.totvar);
    const std::size_t T = v.totit < 0 ? 0 : static_cast<std::size_t>(v.totit);
    if (v.totvar < 0 || v.totit < 0 || file.size() != 8 + V * kNameBytes + V * T * 8)
        throw std::runtime_error(std::string("The ") + what + " of the block of " + where(owner) + " are damaged");
    v.names = file.data() + 8;
    v.body = v.names + V * kNameBytes;
    v.bodyBytes = V * T * 8;
    return v;
}

void append(Bytes& out, const std::uint8_t* p, std::size_t n) { out.insert(out.end(), p, p + n); }

void appendHeader(Bytes& out, std::int32_t totvar, std::int32_t totit) {
    std::uint8_t head[8];
    shared::putI32(head, totvar);
    shared::putI32(head + 4, totit);
    append(out, head, 8);
}

void sameVariables(const BlockView& a, const BlockView& b, const BlockResult& owner, const char* what) {
    if (a.totvar != b.totvar || std::memcmp(a.names, b.names, static_cast<std::size_t>(a.totvar) * kNameBytes) != 0)
        throw std::runtime_error(std::string("The block of ") + where(owner) + " has other " + what +
                                 " than the first block");
}

// Per iteration: one block per run, the run's blocks' values one after the other.
Bytes mergePerIteration(std::span<const BlockResult> blocks, ExchangeFile kind, const char* what) {
    Bytes out;
    std::size_t i = 0;
    while (i < blocks.size()) {
        const std::int32_t run = blocks[i].span.run;
        std::size_t end = i;
        std::int64_t totit = 0;
        const BlockView first = viewBlock(blocks[i].files[static_cast<std::size_t>(kind)], blocks[i], what);
        for (; end < blocks.size() && blocks[end].span.run == run; ++end) {
            const BlockView v = viewBlock(blocks[end].files[static_cast<std::size_t>(kind)], blocks[end], what);
            sameVariables(first, v, blocks[end], what);
            totit += v.totit;
        }
        out.reserve(out.size() + 8 + static_cast<std::size_t>(first.totvar) * kNameBytes +
                    static_cast<std::size_t>(totit) * static_cast<std::size_t>(first.totvar) * 8);
        appendHeader(out, first.totvar, static_cast<std::int32_t>(totit));
        append(out, first.names, static_cast<std::size_t>(first.totvar) * kNameBytes);
        for (std::size_t k = i; k < end; ++k) {
            const BlockView v = viewBlock(blocks[k].files[static_cast<std::size_t>(kind)], blocks[k], what);
            append(out, v.body, v.bodyBytes);
        }
        i = end;
    }
    return out;
}

// Per run: one block after the last run, each run's values from its last block.
Bytes mergePerRun(std::span<const BlockResult> blocks, std::int32_t runs, ExchangeFile kind, const char* what) {
    std::vector<const BlockResult*> last(static_cast<std::size_t>(runs), nullptr);
    for (const auto& b : blocks)
        if (b.span.run >= 0 && b.span.run < runs) last[static_cast<std::size_t>(b.span.run)] = &b;
    for (const auto* b : last)
        if (b == nullptr) throw std::runtime_error("A run of the parallel simulation has no blocks");
    const BlockView first = viewBlock(last[0]->files[static_cast<std::size_t>(kind)], *last[0], what);
    Bytes out;
    appendHeader(out, first.totvar, runs);
    append(out, first.names, static_cast<std::size_t>(first.totvar) * kNameBytes);
    for (const auto* b : last) {
        const BlockView v = viewBlock(b->files[static_cast<std::size_t>(kind)], *b, what);
        sameVariables(first, v, *b, what);
        if (v.totit != 1) throw std::runtime_error(std::string("The block of ") + where(*b) + " holds " +
                                                   std::to_string(v.totit) + " values of its " + what);
        append(out, v.body, v.bodyBytes);
    }
    return out;
}

// The texts of the last list in a worker's error file.
std::vector<const std::uint8_t*> lastErrorList(const Bytes& file, const BlockResult& owner) {
    std::vector<const std::uint8_t*> texts;
    std::size_t at = 0;
    while (at < file.size()) {
        if (file.size() - at < 4) throw std::runtime_error("The error list of the block of " + where(owner) + " is damaged");
        const std::int32_t n = shared::getI32(file.data() + at);
        at += 4;
        const std::size_t count = n < 0 ? 0 : static_cast<std::size_t>(n);
        if ((file.size() - at) / kTextBytes < count)
            throw std::runtime_error("The error list of the block of " + where(owner) + " is damaged");
        texts.clear();
        for (std::size_t k = 0; k < count; ++k) texts.push_back(file.data() + at + k * kTextBytes);
        at += count * kTextBytes;
    }
    return texts;
}

}  // namespace

Bytes mergeErrorLists(std::span<const BlockResult> blocks) {
    bool any = false;
    for (const auto& b : blocks) any = any || !b.files[static_cast<std::size_t>(ExchangeFile::errors)].empty();
    if (!any) return {};
    Bytes out;
    std::vector<const std::uint8_t*> sofar;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto texts = lastErrorList(blocks[i].files[static_cast<std::size_t>(ExchangeFile::errors)], blocks[i]);
        sofar.insert(sofar.end(), texts.begin(), texts.end());
        if (i + 1 < blocks.size() && blocks[i + 1].span.run == blocks[i].span.run) continue;
        std::uint8_t head[4];
        shared::putI32(head, static_cast<std::int32_t>(sofar.size()));
        append(out, head, 4);
        for (const auto* t : sofar) append(out, t, kTextBytes);
    }
    return out;
}

std::array<Bytes, kExchangeFileCount> mergeBlocks(std::span<const BlockResult> blocks, std::int32_t runs) {
    if (blocks.empty() || runs < 1) throw std::runtime_error("There are no blocks to merge");
    std::array<Bytes, kExchangeFileCount> out;
    const auto at = [](ExchangeFile f) { return static_cast<std::size_t>(f); };
    out[at(ExchangeFile::results)] = mergePerIteration(blocks, ExchangeFile::results, "outputs");
    out[at(ExchangeFile::inputs)] = mergePerIteration(blocks, ExchangeFile::inputs, "inputs");
    out[at(ExchangeFile::sensInputs)] = mergePerIteration(blocks, ExchangeFile::sensInputs, "sensitivity inputs");
    out[at(ExchangeFile::runResults)] = mergePerRun(blocks, runs, ExchangeFile::runResults, "run outputs");
    out[at(ExchangeFile::runSensInputs)] = mergePerRun(blocks, runs, ExchangeFile::runSensInputs, "run sensitivity inputs");
    out[at(ExchangeFile::errors)] = mergeErrorLists(blocks);
    out[at(ExchangeFile::inputNames)] = blocks.front().files[at(ExchangeFile::inputNames)];
    return out;
}

}  // namespace quorix::parallel
