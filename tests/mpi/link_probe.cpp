// Run by mpi_endtoend_test under mpirun -n 2: rank 0 sends messages of many
// lengths, cut into 7-byte pieces and under two tags in turn, to rank 1,
// which sends each back; rank 0 checks that every message returns whole and
// in order. Exit code 0 when all did.
#include <cstdio>
#include <vector>

#include "cli/mpi/mpilink.h"

using quorix::cli::mpi::Bytes;
using quorix::cli::mpi::MpiLink;

int main() {
    MpiLink link;
    link.setPieceSize(7);
    const std::vector<std::size_t> lengths {0, 1, 6, 7, 8, 9, 15, 1000, 100003};
    const auto message = [](std::size_t n, std::size_t k) {
        Bytes b(n);
        for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 31 + k);
        return b;
    };
    if (link.rank() == 1) {
        for (std::size_t k = 0; k < lengths.size(); ++k) {
            auto m = link.waitFor(std::chrono::seconds(30), 0);
            if (!m) return 1;
            link.post(0, m->tag, std::move(m->bytes));
        }
        return link.flush(std::chrono::seconds(30)) ? 0 : 1;
    }
    // Everything goes out before anything is read back, so that pieces of
    // several messages are under way at once.
    for (std::size_t k = 0; k < lengths.size(); ++k) link.post(1, 1 + static_cast<int>(k % 2), message(lengths[k], k));
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        const auto m = link.waitFor(std::chrono::seconds(30), 1);
        if (!m || m->tag != 1 + static_cast<int>(k % 2) || m->bytes != message(lengths[k], k)) {
            std::fprintf(stderr, "message %zu (%zu bytes) did not come back whole\n", k, lengths[k]);
            return 1;
        }
    }
    return 0;
}
