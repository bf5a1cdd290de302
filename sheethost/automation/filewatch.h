#pragma once
// Watches one file for being saved by another program. Programs save either
// in place (closing the file after writing) or by writing a new file and
// renaming it over the old one, which replaces the inode: so the folder is
// watched (inotify) and events for the file's name count.
#include <string>

#include "platform/uniquefd.h"

namespace quorix::sheethost::automation {

class FileWatch {
public:
    // Never throws: a folder that cannot be watched leaves fd() at -1 and
    // problem() saying why.
    explicit FileWatch(const std::string& file);
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Readable when something happened in the folder; -1 when not watching.
    int fd() const { return fd_.get(); }
    const std::string& problem() const { return problem_; }
    // Reads the pending events; true when the file was written or replaced.
    bool takeChange();

private:
    platform::UniqueFd fd_;
    std::string name_;
    std::string problem_;
};

}  // namespace quorix::sheethost::automation
