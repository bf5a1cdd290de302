#pragma once
// The automation socket: a Unix-domain stream socket in the runtime
// directory that carries newline-delimited JSON. A thread of its own accepts
// clients (same user only), reads their lines and writes the answers, so
// that while the main thread works on one request every other request is
// answered "busy" at once instead of waiting. The engine is touched only by
// the main thread, which takes requests with takeRequest().
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "platform/uniquefd.h"

namespace quorix::sheethost::automation {

// The socket of the host with process id `pid`: <runtime dir>/host-<pid>.sock.
std::string hostSocketPath(long pid);

struct Request {
    std::uint64_t client = 0;
    nlohmann::json body;  // an object with a text "op"
};

class AutomationServer {
public:
    // Binds and listens on `path` (a stale file there is replaced) and
    // starts the socket thread. Throws std::system_error.
    explicit AutomationServer(std::string path);
    ~AutomationServer();
    AutomationServer(const AutomationServer&) = delete;
    AutomationServer& operator=(const AutomationServer&) = delete;

    const std::string& path() const { return path_; }
    // Readable while a request waits for the main thread.
    int requestFd() const { return requestPipe_.readEnd.get(); }
    std::optional<Request> takeRequest();
    // The answer to the request being worked on; other requests are
    // accepted again from now on.
    void respond(std::uint64_t client, const nlohmann::json& answer);
    // Whether a client receives events (it has attached).
    void setAttached(std::uint64_t client, bool attached);
    void broadcast(const nlohmann::json& event);
    // Writes what is still queued for the clients (waiting at most a few
    // seconds for slow readers), closes every connection and the socket.
    void stop();

private:
    struct Client {
        platform::UniqueFd fd;
        bool attached = false;
        std::string in;
        std::string out;
    };
    void loop();
    void accept();
    void readFrom(std::uint64_t id, Client& c);
    void line(std::uint64_t id, Client& c, const std::string& text);
    void refuseLongLine(Client& c);
    bool writeTo(Client& c);  // false when the connection broke
    void wakeLoop();
    void queue(Client& c, const nlohmann::json& message);

    struct Pipe {
        platform::UniqueFd readEnd, writeEnd;
    };
    static Pipe makePipe();

    std::string path_;
    Pipe requestPipe_;  // socket thread -> main thread
    Pipe wakePipe_;     // main thread -> socket thread
    platform::UniqueFd listenFd_;
    std::mutex mutex_;
    std::map<std::uint64_t, Client> clients_;
    std::deque<Request> requests_;
    bool inFlight_ = false;
    bool stopping_ = false;
    std::uint64_t nextId_ = 1;
    std::thread thread_;
};

}  // namespace quorix::sheethost::automation
