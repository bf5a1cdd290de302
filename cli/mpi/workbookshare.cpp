#include "cli/mpi/workbookshare.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "cli/sha256.h"

namespace quorix::cli::mpi {

namespace {

std::optional<Bytes> readFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::string hashOf(const Bytes& bytes) {
    return sha256Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

Announcement describeWorkbook(const std::string& path, Bytes& bytes) {
    auto read = readFile(path);
    if (!read) throw std::runtime_error(path + ": cannot be read");
    bytes = std::move(*read);
    return Announcement {true, 0, bytes.size(), hashOf(bytes)};
}

std::vector<int> shareWorkbook(MpiLink& link, const Bytes& bytes) {
    const auto needs = link.gather(0);
    std::vector<int> sent;
    for (int rank = 1; rank < link.size(); ++rank)
        if (needs[static_cast<std::size_t>(rank)] != 0) {
            link.post(rank, kWorkbook, bytes);
            sent.push_back(rank);
        }
    return sent;
}

std::string acquireWorkbook(MpiLink& link, const Announcement& announced, const std::string& path,
                            const std::string& folder) {
    const auto own = readFile(path);
    const bool same = own && own->size() == announced.workbookSize && hashOf(*own) == announced.workbookSha256;
    link.gather(same ? 0 : 1);
    if (same) return path;
    std::optional<Message> m;
    while (!(m = link.waitFor(std::chrono::seconds(1), 0))) {
    }
    if (m->tag != kWorkbook) throw std::runtime_error("rank 0 sent something else than the workbook");
    if (m->bytes.size() != announced.workbookSize || hashOf(m->bytes) != announced.workbookSha256)
        throw std::runtime_error("the workbook received from rank 0 does not match its SHA-256");
    const std::filesystem::path dir = std::filesystem::path(folder) / "workbook";
    std::filesystem::create_directories(dir);
    const std::string copy = (dir / std::filesystem::path(path).filename()).string();
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(m->bytes.data()), static_cast<std::streamsize>(m->bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write the workbook received from rank 0 to " + copy);
    return copy;
}

}  // namespace quorix::cli::mpi
