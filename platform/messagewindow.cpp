#include "platform/messagewindow.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/messagewindow_registry.h"
#include "platform/messagewindow_wire.h"
#include "platform/paths.h"
#include "platform/unixsocket.h"

namespace quorix::platform {

using detail::Registry;

WindowHandle createMessageWindow(WindowProc proc, std::string_view name) {
    return Registry::instance().create(std::move(proc), name);
}

void destroyMessageWindow(WindowHandle window) { Registry::instance().destroy(window); }

bool isWindow(WindowHandle window) {
    if (window == 0) return false;
    Registry& registry = Registry::instance();
    if ((window >> 32) == static_cast<WindowHandle>(registry.pid())) return registry.handler(window) != nullptr;
    const std::string dir = runtimeDir();
    return sock::probeListener(sock::unixAddress(dir, wire::socketFileName(window))) == 0;
}

WindowHandle findWindow(std::string_view name) {
    const std::string prefix = wire::nameEntryPrefix(name);
    if (prefix.empty()) return 0;
    const std::string dir = runtimeDir();
    struct Candidate {
        WindowHandle handle;
        timespec made;
    };
    std::vector<Candidate> candidates;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            auto handle = wire::parseNameEntry(e->d_name, prefix);
            struct stat st {};
            if (handle && ::lstat((dir + "/" + e->d_name).c_str(), &st) == 0)
                candidates.push_back({*handle, st.st_mtim});
        }
        ::closedir(d);
    }
    // The newest live window of that name, as a window made last covers the others.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.made.tv_sec != b.made.tv_sec) return a.made.tv_sec > b.made.tv_sec;
        if (a.made.tv_nsec != b.made.tv_nsec) return a.made.tv_nsec > b.made.tv_nsec;
        return a.handle > b.handle;
    });
    for (const auto& c : candidates)
        if (isWindow(c.handle)) return c.handle;
    return 0;
}

MessageId registerWindowMessage(std::string_view name) {
    if (name.empty()) return 0;
    // FNV-1a over the name with ASCII letters folded, as registered names
    // compare without regard to case.
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        h = (h ^ c) * 16777619u;
    }
    return 0xC000u + (h ^ (h >> 16)) % 0x4000u;
}

int pumpFd() { return Registry::instance().pumpFd(); }

void pumpMessages() { Registry::instance().pump(); }

void removeWindowFiles() { Registry::instance().removeFilesAtExit(); }

LResult sendCopyData(WindowHandle target, WindowHandle sender, const CopyDataStruct& data) {
    return sendMessage(target, WM_COPYDATA, sender, reinterpret_cast<LParam>(&data));
}

std::optional<LResult> trySendCopyData(WindowHandle target, WindowHandle sender, const CopyDataStruct& data) {
    return trySendMessage(target, WM_COPYDATA, sender, reinterpret_cast<LParam>(&data));
}

}  // namespace quorix::platform
