#pragma once
// What processes that ended without cleaning up (killed, or stopped by a
// second Ctrl-C) leave in the runtime folder, and the sweep that removes it.
// Nothing a live process holds is touched: a run folder is removed only when
// no process holds its claim (a lock the system drops when its holder dies,
// whatever its pid became since), an automation socket only when nobody
// listens on it, a named mapping's files only when no process holds the
// mapping. Window sockets are swept whenever a window is created.
#include <string>

#include "platform/uniquefd.h"

namespace quorix::platform {

// Marks `folder` as in use by this process for the claim's lifetime (a lock
// on its ".claim" file). Throws std::system_error when the file cannot be
// made.
class FolderClaim {
public:
    explicit FolderClaim(const std::string& folder);
    FolderClaim(const FolderClaim&) = delete;
    FolderClaim& operator=(const FolderClaim&) = delete;
    // The folder is kept on purpose after this process: no sweep may take it.
    void keepFolder();

private:
    std::string path_;
    UniqueFd fd_;
};

// Sweeps the runtime folder: unclaimed "run-*" folders, "host-*.sock"
// sockets nobody listens on, and unheld named mappings. Entries younger
// than a few seconds are left alone, as their makers may not have claimed or
// bound them yet. Returns the number of entries removed; never throws.
int sweepStaleRuntimeFiles();

}  // namespace quorix::platform
