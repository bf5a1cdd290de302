#include "cli/mpi/mpilink.h"

#include <mpi.h>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <thread>

namespace quorix::cli::mpi {

namespace {

// A message is its length (8 bytes, little-endian) and its bytes, cut into
// pieces that all carry the message's tag.
constexpr std::size_t kHeader = 8;

void putLength(Bytes& out, std::uint64_t n) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
}

std::uint64_t getLength(const std::uint8_t* p) {
    std::uint64_t n = 0;
    for (int i = 0; i < 8; ++i) n |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return n;
}

int pieceCount(std::size_t n) {
    if (n > static_cast<std::size_t>(INT_MAX)) throw std::length_error("an MPI piece is too long");
    return static_cast<int>(n);
}

void check(int code, const char* what) {
    if (code != MPI_SUCCESS) throw std::runtime_error(std::string("MPI: ") + what + " failed");
}

}  // namespace

struct MpiLink::Outgoing {
    Bytes framed;
    std::vector<MPI_Request> requests;
};

MpiLink::MpiLink() {
    int provided = 0;
    if (MPI_Init_thread(nullptr, nullptr, MPI_THREAD_FUNNELED, &provided) != MPI_SUCCESS)
        throw std::runtime_error("MPI could not start");
    MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
    MPI_Comm_size(MPI_COMM_WORLD, &size_);
    char name[MPI_MAX_PROCESSOR_NAME] = {};
    int length = 0;
    MPI_Get_processor_name(name, &length);
    node_.assign(name, static_cast<std::size_t>(std::max(length, 0)));
}

MpiLink::~MpiLink() {
    flush(std::chrono::seconds(10));
    MPI_Finalize();
}

void MpiLink::post(int destination, int tag, Bytes bytes) {
    auto out = std::make_unique<Outgoing>();
    out->framed.reserve(kHeader + bytes.size());
    putLength(out->framed, bytes.size());
    out->framed.insert(out->framed.end(), bytes.begin(), bytes.end());
    const std::size_t piece = std::max<std::size_t>(pieceSize_, kHeader);
    for (std::size_t at = 0; at < out->framed.size(); at += piece) {
        const std::size_t n = std::min(piece, out->framed.size() - at);
        MPI_Request request = MPI_REQUEST_NULL;
        check(MPI_Isend(out->framed.data() + at, pieceCount(n), MPI_BYTE, destination, tag, MPI_COMM_WORLD, &request),
              "sending");
        out->requests.push_back(request);
    }
    outbox_.push_back(std::move(out));
    progress();
}

void MpiLink::progress() {
    for (auto it = outbox_.begin(); it != outbox_.end();) {
        int done = 0;
        check(MPI_Testall(static_cast<int>((*it)->requests.size()), (*it)->requests.data(), &done,
                          MPI_STATUSES_IGNORE),
              "sending");
        it = done ? outbox_.erase(it) : std::next(it);
    }
}

std::optional<Message> MpiLink::poll(int source) {
    progress();
    int flag = 0;
    MPI_Status status {};
    check(MPI_Iprobe(source < 0 ? MPI_ANY_SOURCE : source, MPI_ANY_TAG, MPI_COMM_WORLD, &flag, &status), "probing");
    if (!flag) return std::nullopt;
    Message m {status.MPI_SOURCE, status.MPI_TAG, {}};
    Bytes framed;
    std::uint64_t total = 0;
    bool first = true;
    while (first || framed.size() < kHeader + total) {
        if (!first) check(MPI_Probe(m.source, m.tag, MPI_COMM_WORLD, &status), "probing");
        int count = 0;
        MPI_Get_count(&status, MPI_BYTE, &count);
        const std::size_t at = framed.size();
        framed.resize(at + static_cast<std::size_t>(count));
        check(MPI_Recv(framed.data() + at, count, MPI_BYTE, m.source, m.tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE),
              "receiving");
        if (first) {
            if (framed.size() < kHeader) throw std::runtime_error("MPI: a message from rank " + std::to_string(m.source) + " has no length");
            total = getLength(framed.data());
            first = false;
        }
        if (framed.size() > kHeader + total)
            throw std::runtime_error("MPI: a message from rank " + std::to_string(m.source) + " is longer than it says");
    }
    m.bytes.assign(framed.begin() + kHeader, framed.end());
    return m;
}

std::optional<Message> MpiLink::waitFor(std::chrono::milliseconds timeout, int source) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (auto m = poll(source)) return m;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool MpiLink::flush(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        progress();
        if (outbox_.empty()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void MpiLink::broadcast(Bytes& bytes) {
    Bytes length;
    putLength(length, bytes.size());
    check(MPI_Bcast(length.data(), static_cast<int>(kHeader), MPI_BYTE, 0, MPI_COMM_WORLD), "broadcasting");
    bytes.resize(static_cast<std::size_t>(getLength(length.data())));
    const std::size_t piece = std::max<std::size_t>(pieceSize_, 1);
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        check(MPI_Bcast(bytes.data() + at, pieceCount(std::min(piece, bytes.size() - at)), MPI_BYTE, 0, MPI_COMM_WORLD),
              "broadcasting");
}

std::vector<std::uint8_t> MpiLink::gather(std::uint8_t value) {
    std::vector<std::uint8_t> all(rank_ == 0 ? static_cast<std::size_t>(size_) : 0);
    check(MPI_Gather(&value, 1, MPI_BYTE, all.data(), 1, MPI_BYTE, 0, MPI_COMM_WORLD), "gathering");
    return all;
}

}  // namespace quorix::cli::mpi
