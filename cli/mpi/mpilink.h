#pragma once
// The ranks of an MPI job as quorix-run uses them: whole byte messages
// between rank 0 and the others, sent without blocking and received by
// polling. Open MPI's blocking calls spin on the processor; a rank that
// polls with short sleeps leaves its core to the rank's quorix-host.
// Only the thread that made the link calls it.
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorix::cli::mpi {

using Bytes = std::vector<std::uint8_t>;

struct Message {
    int source = 0;
    int tag = 0;
    Bytes bytes;
};

class MpiLink {
public:
    // MPI_Init_thread; throws std::runtime_error when MPI cannot start.
    MpiLink();
    // Waits for the messages still going out, then MPI_Finalize.
    ~MpiLink();
    MpiLink(const MpiLink&) = delete;
    MpiLink& operator=(const MpiLink&) = delete;

    int rank() const { return rank_; }
    int size() const { return size_; }
    // The node this rank runs on, as MPI names it.
    const std::string& node() const { return node_; }

    // Queues a message; it goes out as the link is polled. Messages from one
    // rank to another arrive in the order they were posted.
    void post(int destination, int tag, Bytes bytes);
    // A whole message that has arrived from `source` (any rank: -1), or
    // nothing. Also moves the posted messages along.
    std::optional<Message> poll(int source = -1);
    // Polls until a message comes or `timeout` passes, sleeping briefly
    // between polls; nothing when none came.
    std::optional<Message> waitFor(std::chrono::milliseconds timeout, int source = -1);
    // Waits until every posted message has left (at most `timeout`); false
    // when some had not.
    bool flush(std::chrono::milliseconds timeout);

    // Rank 0's bytes to every rank (a collective: every rank calls it).
    void broadcast(Bytes& bytes);
    // Every rank's byte, on rank 0 (a collective); empty on the others.
    std::vector<std::uint8_t> gather(std::uint8_t value);

    // Largest piece of one message on the wire; a longer message goes in
    // pieces. Small in tests, to exercise the pieces.
    void setPieceSize(std::size_t bytes) { pieceSize_ = bytes; }

private:
    struct Outgoing;
    void progress();

    int rank_ = 0;
    int size_ = 1;
    std::string node_;
    std::size_t pieceSize_ = std::size_t {64} << 20;
    std::list<std::unique_ptr<Outgoing>> outbox_;
};

}  // namespace quorix::cli::mpi
