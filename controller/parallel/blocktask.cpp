#include "controller/parallel/blocktask.h"

#include <stdexcept>

#include "shared/io/bytes.h"

namespace quorix::parallel {
namespace {

constexpr std::uint32_t kSetupTag = 0x51585331;   // "QXS1"
constexpr std::uint32_t kTaskTag = 0x51585431;    // "QXT1"
constexpr std::uint32_t kResultTag = 0x51585231;  // "QXR1"

class Writer {
public:
    void u32(std::uint32_t v) {
        std::uint8_t b[4];
        shared::putU32(b, v);
        out.insert(out.end(), b, b + 4);
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void bytes(const Bytes& b) {
        u32(static_cast<std::uint32_t>(b.size()));
        out.insert(out.end(), b.begin(), b.end());
    }
    Bytes out;
};

class Reader {
public:
    Reader(const Bytes& b, const char* what) : in_(b), what_(what) {}
    std::uint32_t u32() {
        need(4);
        const std::uint32_t v = shared::getU32(&in_[at_]);
        at_ += 4;
        return v;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    Bytes bytes() {
        const std::size_t n = u32();
        need(n);
        Bytes b(in_.begin() + static_cast<std::ptrdiff_t>(at_), in_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
        at_ += n;
        return b;
    }
    void tag(std::uint32_t expected) {
        if (u32() != expected) throw std::runtime_error(std::string("Not a ") + what_ + " message");
    }
    void end() const {
        if (at_ != in_.size()) throw std::runtime_error(std::string("A ") + what_ + " message has bytes left over");
    }

private:
    void need(std::size_t n) const {
        if (in_.size() - at_ < n) throw std::runtime_error(std::string("A ") + what_ + " message is truncated");
    }
    const Bytes& in_;
    const char* what_;
    std::size_t at_ = 0;
};

void writeSpan(Writer& w, const BlockSpan& s) {
    w.i32(s.run);
    w.i32(s.block);
    w.i32(s.firstIteration);
    w.i32(s.iterations);
}

BlockSpan readSpan(Reader& r) {
    BlockSpan s;
    s.run = r.i32();
    s.block = r.i32();
    s.firstIteration = r.i32();
    s.iterations = r.i32();
    return s;
}

}  // namespace

Bytes encodeRunSetup(const RunSetup& setup) {
    Writer w;
    w.u32(kSetupTag);
    w.u32(setup.generation);
    w.bytes(setup.record);
    w.bytes(setup.conditions);
    return std::move(w.out);
}

RunSetup decodeRunSetup(const Bytes& bytes) {
    Reader r(bytes, "run setup");
    r.tag(kSetupTag);
    RunSetup s;
    s.generation = r.u32();
    s.record = r.bytes();
    s.conditions = r.bytes();
    r.end();
    return s;
}

Bytes encodeBlockTask(const BlockTask& task) {
    Writer w;
    w.u32(kTaskTag);
    w.u32(task.setup ? task.setup->generation : 0);
    writeSpan(w, task.span);
    w.u32(task.seed);
    return std::move(w.out);
}

std::uint32_t taskGeneration(const Bytes& encodedTask) {
    Reader r(encodedTask, "block task");
    r.tag(kTaskTag);
    return r.u32();
}

BlockTask decodeBlockTask(const Bytes& bytes, std::shared_ptr<const RunSetup> setup) {
    Reader r(bytes, "block task");
    r.tag(kTaskTag);
    const std::uint32_t generation = r.u32();
    if (!setup || setup->generation != generation)
        throw std::runtime_error("A block task names run setup " + std::to_string(generation) +
                                 ", which this worker does not have");
    BlockTask t;
    t.span = readSpan(r);
    t.seed = r.u32();
    r.end();
    t.setup = std::move(setup);
    return t;
}

Bytes encodeBlockResult(const BlockResult& result) {
    Writer w;
    w.u32(kResultTag);
    writeSpan(w, result.span);
    w.bytes(result.record);
    w.u32(static_cast<std::uint32_t>(kExchangeFileCount));
    for (const auto& f : result.files) w.bytes(f);
    return std::move(w.out);
}

BlockResult decodeBlockResult(const Bytes& bytes) {
    Reader r(bytes, "block result");
    r.tag(kResultTag);
    BlockResult b;
    b.span = readSpan(r);
    b.record = r.bytes();
    if (r.u32() != kExchangeFileCount) throw std::runtime_error("A block result holds another number of files");
    for (auto& f : b.files) f = r.bytes();
    r.end();
    return b;
}

}  // namespace quorix::parallel
