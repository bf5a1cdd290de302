#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/uniquefd.h"

// Named shared memory that every process of this user reaches by name:
// mmap(MAP_SHARED) of a backing file, or of a POSIX shared-memory object when
// the creator gives none. Every opener holds a shared lock on the name's
// registry file in the runtime directory; whether that lock is held by anyone
// else tells whether the mapping is already open in another process.
//
// Opening is two-phase: the constructor takes the name (and holds a guard
// until the mapping is created or opened), so that the caller can choose the
// size and backing by whether the mapping exists, without a race.
//
// The last holder to close removes the name's files (as the system forgets a
// mapping nobody holds), under the guard; an opener that finds its guard
// file gone from under its name once it holds it starts again.
namespace quorix::platform {

class FileMapping {
public:
    // Throws std::system_error when the runtime directory cannot be used.
    explicit FileMapping(std::string_view name);
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    // Whether another object (of any process) had the name open when this one
    // was constructed.
    bool openElsewhere() const { return openElsewhere_; }

    // Creates the mapping over backingPath (which must exist; it is grown to
    // `size` when shorter) or, when backingPath is empty, over new shared
    // memory of `size` bytes. Only when !openElsewhere().
    void create(const std::string& backingPath, std::uint32_t size, bool readOnly);
    // Maps the existing mapping whole. Only when openElsewhere().
    void openExisting(bool readOnly);

    std::uint8_t* data() const { return data_; }
    std::uint32_t size() const { return size_; }
    const std::string& name() const { return name_; }
    // Writes the view back to the backing file (a no-op for shared memory).
    bool flush();

private:
    void mapFd(int fd, std::uint32_t size, bool readOnly);
    // Opens and locks the name's guard file as it is under its name now.
    UniqueFd lockGuard() const;

    std::string name_;
    std::string guardPath_;     // in the runtime directory, as found when opened
    std::string registryPath_;
    UniqueFd guardFd_;  // held until the mapping is created or opened
    UniqueFd registryFd_;
    bool openElsewhere_ = false;
    bool shm_ = false;
    std::string shmName_;
    std::uint8_t* data_ = nullptr;
    std::uint32_t size_ = 0;
};

}  // namespace quorix::platform
