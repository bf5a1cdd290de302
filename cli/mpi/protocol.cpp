#include "cli/mpi/protocol.h"

#include <stdexcept>

namespace quorix::cli::mpi {

namespace {

void putU64(Bytes& out, std::uint64_t n) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
}

std::uint64_t getU64(const Bytes& in, std::size_t at) {
    if (in.size() < at + 8) throw std::runtime_error("an MPI message of quorix-run is too short");
    std::uint64_t n = 0;
    for (int i = 0; i < 8; ++i) n |= static_cast<std::uint64_t>(in[at + static_cast<std::size_t>(i)]) << (8 * i);
    return n;
}

}  // namespace

Bytes numbered(std::uint64_t number, const Bytes& body) {
    Bytes out;
    out.reserve(8 + body.size());
    putU64(out, number);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::uint64_t numberOf(const Bytes& message) { return getU64(message, 0); }

Bytes bodyOf(const Bytes& message) {
    getU64(message, 0);
    return Bytes(message.begin() + 8, message.end());
}

Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string bytesText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

Bytes encodeAnnouncement(const Announcement& a) {
    Bytes out;
    putU64(out, a.proceed ? 1 : 0);
    putU64(out, a.seed);
    putU64(out, a.workbookSize);
    out.insert(out.end(), a.workbookSha256.begin(), a.workbookSha256.end());
    return out;
}

Announcement decodeAnnouncement(const Bytes& bytes) {
    Announcement a;
    a.proceed = getU64(bytes, 0) != 0;
    a.seed = static_cast<std::uint32_t>(getU64(bytes, 8));
    a.workbookSize = getU64(bytes, 16);
    a.workbookSha256.assign(bytes.begin() + 24, bytes.end());
    return a;
}

}  // namespace quorix::cli::mpi
