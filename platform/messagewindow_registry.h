#pragma once
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/messagewindow.h"
#include "platform/messagewindow_wire.h"
#include "platform/unixsocket.h"

// The windows of this process, their listening sockets, the connections
// accepted on them, and the epoll set that gathers them all.
namespace quorix::platform::detail {

class Registry {
public:
    // The registry of the calling process. A child made by fork starts with
    // no windows: the parent's sockets stay the parent's.
    static Registry& instance();

    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    int pumpFd();
    WindowHandle create(WindowProc proc, std::string_view name);
    void destroy(WindowHandle window);
    // The handler of a window of this process, or null; the caller keeps it
    // alive during the call, so a handler may destroy its own window.
    std::shared_ptr<WindowProc> handler(WindowHandle window) const;
    // Handles every message waiting on this process's windows.
    void pump();
    // This process's id, known without a system call.
    pid_t pid() const { return pid_; }
    // Removes the windows' files, as at the process's exit.
    void removeFilesAtExit();

    // Connections to other processes' windows kept open after a complete
    // exchange, so that the next message to the same window needs no new one.
    // takeIdle hands one out (a nested send to the same window then opens
    // its own); keepIdle takes it back, closing the oldest beyond a few.
    UniqueFd takeIdle(WindowHandle target);
    void keepIdle(WindowHandle target, UniqueFd fd);

private:
    struct Window {
        std::shared_ptr<WindowProc> proc;
        UniqueFd listener;
        std::uint64_t token = 0;
        std::string dir;
        std::string socketFile;
        std::string nameEntry;
    };
    struct Connection {
        std::uint64_t token = 0;
        WindowHandle window = 0;
        UniqueFd fd;
        std::vector<std::uint8_t> buffer;
        bool busy = false;            // its request is being handled
        bool missedEvent = false;     // a nested pump skipped it while busy
        bool closeAfterReply = false;  // its window went away meanwhile
    };

    Registry();
    void forgetInherited();
    void sweepStaleFiles(const std::string& dir);
    void watch(int fd, std::uint64_t token, bool edgeTriggered = false);
    void unwatch(int fd);
    void acceptAll(WindowHandle window, int listener);
    void readConnection(const std::shared_ptr<Connection>& conn);
    bool dispatchFrames(const std::shared_ptr<Connection>& conn);
    bool dispatch(const std::shared_ptr<Connection>& conn, const wire::RequestHeader& header,
                  std::vector<std::uint8_t>& data);
    void closeConnection(Connection& conn);

    pid_t pid_;
    UniqueFd epoll_;
    std::uint32_t counter_ = 0;
    std::uint64_t nextToken_ = 1;
    std::map<WindowHandle, Window> windows_;
    std::unordered_map<std::uint64_t, WindowHandle> listeners_;
    std::unordered_map<std::uint64_t, std::shared_ptr<Connection>> connections_;
    std::vector<std::uint8_t> chunk_;
    struct IdleConnection {
        WindowHandle target = 0;
        UniqueFd fd;
    };
    std::vector<IdleConnection> idle_;  // oldest first
};

}  // namespace quorix::platform::detail
