#include "controller/core/automation_client.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>
#include <nlohmann/json.hpp>

#include "platform/messagewindow.h"
#include "platform/paths.h"
#include "platform/unixsocket.h"

namespace quorix::controller {

using nlohmann::json;

namespace {

constexpr std::size_t maxAnswerBytes = std::size_t {64} << 20;


json parseAnswer(const std::string& line) {
    try {
        json j = json::parse(line);
        if (j.is_object()) return j;
    } catch (const json::exception&) {
    }
    throw EAutomationError("quorix-host sent an answer that is not JSON");
}

// The "result" of a successful answer; the host's message as an error otherwise.
json resultOf(const std::string& answer) {
    const json j = parseAnswer(answer);
    if (j.value("ok", false)) return j.contains("result") ? j["result"] : json();
    const std::string message = j.value("message", std::string("the request failed"));
    if (j.value("error", std::string()) == "busy") throw EAutomationError("quorix-host is busy: " + message);
    throw EAutomationError("quorix-host reports: " + message);
}

}  // namespace

SocketAutomation::SocketAutomation(std::string socketPath) : socketPath_(std::move(socketPath)) {}

SocketAutomation::~SocketAutomation() = default;

std::vector<std::string> SocketAutomation::runningHosts() {
    namespace fs = std::filesystem;
    std::vector<std::pair<fs::file_time_type, std::string>> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(platform::runtimeDir(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("host-", 0) != 0 || name.size() <= 10 || name.substr(name.size() - 5) != ".sock") continue;
        const std::string digits = name.substr(5, name.size() - 10);
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        if (pid <= 0 || (kill(pid, 0) != 0 && errno != EPERM)) continue;  // a socket its host left behind
        std::error_code tec;
        found.emplace_back(fs::last_write_time(entry.path(), tec), entry.path().string());
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> paths;
    for (auto& f : found) paths.push_back(std::move(f.second));
    return paths;
}

void SocketAutomation::attach() {
    if (fd_) return;
    std::string path = socketPath_;
    platform::UniqueFd fd;
    if (!path.empty()) {
        fd = platform::sock::connectPath(path);
    } else {
        for (const auto& candidate : runningHosts()) {
            fd = platform::sock::connectPath(candidate);
            if (fd) {
                path = candidate;
                break;
            }
        }
    }
    if (!fd) throw EAutomationError("No running quorix-host was found to attach to");
    fd_ = std::move(fd);
    in_.clear();
    answers_.clear();
    closePending_ = false;
    hostGone_ = false;
    try {
        resultOf(exchange(R"({"op":"attach"})"));
    } catch (...) {
        fd_.reset();
        throw;
    }
}

void SocketAutomation::detach() {
    beforeClose_ = nullptr;
    closePending_ = false;
    fd_.reset();
    in_.clear();
    answers_.clear();
}

void SocketAutomation::bindBeforeClose(std::function<void()> handler) { beforeClose_ = std::move(handler); }

void SocketAutomation::readAvailable(bool wait) {
    if (!fd_) throw EAutomationError("Not attached to quorix-host");
    for (;;) {
        pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {platform::pumpFd(), POLLIN, 0}};
        const int n = poll(fds, wait ? 2 : 1, wait ? -1 : 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EAutomationError(std::string("Waiting for quorix-host failed: ") + std::strerror(errno));
        }
        if (wait && (fds[1].revents & POLLIN)) platform::pumpMessages();
        if (!fd_) throw EAutomationError("Not attached to quorix-host");
        if (fds[0].revents == 0) {
            if (wait) continue;
            return;
        }
        char buf[4096];
        const ssize_t got = recv(fd_.get(), buf, sizeof buf, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            hostGone_ = true;
            return;
        }
        in_.append(buf, std::size_t(got));
        if (in_.size() > maxAnswerBytes) throw EAutomationError("quorix-host sent an answer that is too long");
        std::size_t start = 0;
        for (std::size_t nl; (nl = in_.find('\n', start)) != std::string::npos; start = nl + 1) {
            const std::string line = in_.substr(start, nl - start);
            const json j = parseAnswer(line);
            if (j.contains("event")) {
                if (j["event"] == "beforeClose") closePending_ = true;
                if (j["event"] == "reloaded" || j["event"] == "reloadFailed")
                    reloads_.push_back({j["event"] == "reloaded", j.value("trigger", std::string()), j.value("message", std::string())});
            } else if (j.contains("id") && j["id"].is_number_unsigned()) {
                answers_[j["id"].get<std::uint64_t>()] = line;
            }
        }
        in_.erase(0, start);
        return;
    }
}

void SocketAutomation::deliverClose() {
    if (!closePending_) return;
    closePending_ = false;
    // The handler usually detaches, which drops it: keep it alive for the call.
    auto handler = beforeClose_;
    if (handler) handler();
}

void SocketAutomation::processEvents() {
    if (!fd_) return;
    readAvailable(false);
    // A host that ended without the event (killed) has closed its workbook too.
    if (hostGone_) closePending_ = true;
    for (auto pending = std::exchange(reloads_, {}); const auto& r : pending)
        if (reloaded_) reloaded_(r.ok, r.trigger, r.message);
    deliverClose();
    // Never leave a dead connection for an event loop to watch.
    if (hostGone_) fd_.reset();
}

std::string SocketAutomation::exchange(std::string_view body) {
    if (!fd_) throw EAutomationError("Not attached to quorix-host");
    json request;
    try {
        request = json::parse(body);
    } catch (const json::exception& e) {
        throw EAutomationError(std::string("Not a request: ") + e.what());
    }
    if (!request.is_object()) throw EAutomationError("A request is a JSON object");
    const std::uint64_t id = nextId_++;
    request["id"] = id;
    const std::string line = request.dump() + "\n";
    for (std::size_t sent = 0; sent < line.size();) {
        const ssize_t n = send(fd_.get(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EAutomationError("The connection to quorix-host is broken");
        sent += std::size_t(n);
    }
    for (;;) {
        if (auto it = answers_.find(id); it != answers_.end()) {
            std::string answer = std::move(it->second);
            answers_.erase(it);
            return answer;
        }
        if (hostGone_) {
            deliverClose();
            throw EAutomationError("quorix-host closed the connection");
        }
        readAvailable(true);
    }
}

std::string SocketAutomation::request(std::string_view json) {
    std::string answer = exchange(json);
    deliverClose();
    return answer;
}

std::string SocketAutomation::activeWorkbookName() {
    const json r = resultOf(request(R"({"op":"workbook"})"));
    if (!r.is_object() || !r.contains("workbook") || !r["workbook"].is_string())
        throw EAutomationError("quorix-host did not name its workbook");
    return r["workbook"].get<std::string>();
}

void SocketAutomation::calculate() { resultOf(request(R"({"op":"calculate"})")); }

void SocketAutomation::closeWorkbook() { resultOf(request(R"({"op":"close"})")); }

std::vector<std::string> SocketAutomation::reloadWorkbook() {
    const json r = resultOf(request(R"({"op":"reload"})"));
    std::vector<std::string> warnings;
    if (r.is_object() && r.contains("warnings") && r["warnings"].is_array())
        for (const auto& w : r["warnings"])
            if (w.is_string()) warnings.push_back(w.get<std::string>());
    return warnings;
}

AutomationValue SocketAutomation::run(std::string_view macro, std::span<const AutomationArg> args) {
    if (args.size() > 3) throw EAutomationError("Run takes at most 3 arguments");
    json body = {{"op", "run"}, {"name", std::string(macro)}, {"args", json::array()}};
    for (const auto& a : args) {
        if (const auto* s = std::get_if<std::string>(&a)) body["args"].push_back(*s);
        else body["args"].push_back(std::get<std::int32_t>(a));
    }
    const json r = resultOf(request(body.dump()));
    switch (r.type()) {
    case json::value_t::null: return std::monostate {};
    case json::value_t::boolean: return r.get<bool>();
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return r.get<double>();
    case json::value_t::string: return r.get<std::string>();
    case json::value_t::object:
        if (r.contains("error"))
            throw EAutomationError("\"" + std::string(macro) + "\" returned the error " + r["error"].dump());
        break;
    default: break;
    }
    throw EAutomationError("\"" + std::string(macro) + "\" returned a value the controller cannot use");
}

namespace {

AutomationValue cellValue(const json& v) {
    switch (v.type()) {
    case json::value_t::boolean: return v.get<bool>();
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return v.get<double>();
    case json::value_t::string: return v.get<std::string>();
    default: return std::monostate {};  // empty cells and errors
    }
}

}  // namespace

namespace {

std::string cellText(const json& v) {
    switch (v.type()) {
    case json::value_t::boolean: return v.get<bool>() ? "TRUE" : "FALSE";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.15g", v.get<double>());
        return buf;
    }
    case json::value_t::string: return v.get<std::string>();
    case json::value_t::object:
        if (v.contains("error") && v["error"].is_string()) return v["error"].get<std::string>();
        return "#VALUE!";
    default: return {};
    }
}

}  // namespace

std::vector<SheetSize> SocketAutomation::sheets() {
    const json r = resultOf(request(R"({"op":"sheets"})"));
    if (!r.is_array()) throw EAutomationError("The host's answer listing the sheets is not a list");
    std::vector<SheetSize> out;
    for (const json& s : r) {
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("rows") ||
            !s["rows"].is_number_integer() || !s.contains("cols") || !s["cols"].is_number_integer())
            throw EAutomationError("The host's answer listing the sheets has an entry without name, rows and cols");
        out.push_back({s["name"].get<std::string>(), s["rows"].get<int>(), s["cols"].get<int>()});
    }
    return out;
}

CellBlock SocketAutomation::cells(std::string_view range) {
    const json r = resultOf(request(json {{"op", "cells"}, {"range", std::string(range)}}.dump()));
    const auto bad = [&] { return EAutomationError("The host's answer to the cells of " + std::string(range) + " is not rows of values and formulas"); };
    if (!r.is_object() || !r.contains("values") || !r.contains("formulas") || !r["values"].is_array() ||
        !r["formulas"].is_array() || r["values"].size() != r["formulas"].size())
        throw bad();
    CellBlock block;
    for (std::size_t i = 0; i < r["values"].size(); ++i) {
        const json& vr = r["values"][i];
        const json& fr = r["formulas"][i];
        if (!vr.is_array() || !fr.is_array() || vr.size() != fr.size()) throw bad();
        auto& values = block.values.emplace_back();
        auto& formulas = block.formulas.emplace_back();
        for (std::size_t j = 0; j < vr.size(); ++j) {
            values.push_back(cellText(vr[j]));
            formulas.push_back(fr[j].is_string() ? fr[j].get<std::string>() : std::string {});
        }
    }
    return block;
}

std::vector<std::vector<AutomationValue>> SocketAutomation::read(std::string_view range) {
    const json r = resultOf(request(json {{"op", "read"}, {"range", std::string(range)}}.dump()));
    if (!r.is_array()) throw EAutomationError("The host's answer to reading " + std::string(range) + " is not rows of values");
    std::vector<std::vector<AutomationValue>> rows;
    for (const json& row : r) {
        if (!row.is_array()) throw EAutomationError("The host's answer to reading " + std::string(range) + " is not rows of values");
        auto& out = rows.emplace_back();
        for (const json& v : row) out.push_back(cellValue(v));
    }
    return rows;
}

std::vector<FormulaCell> SocketAutomation::formulas(std::string_view contains) {
    const json r = resultOf(request(json {{"op", "formulas"}, {"contains", std::string(contains)}}.dump()));
    std::vector<FormulaCell> cells;
    if (!r.is_array()) throw EAutomationError("The host's list of formulas is not a list");
    for (const json& f : r) {
        if (!f.is_object() || !f.contains("range") || !f["range"].is_string() || !f.contains("formula") ||
            !f["formula"].is_string())
            throw EAutomationError("The host's list of formulas holds an entry without range and formula");
        cells.push_back({f["range"].get<std::string>(), f["formula"].get<std::string>()});
    }
    return cells;
}

std::vector<AddinCallMismatch> SocketAutomation::addinCallMismatches() {
    const json r = resultOf(request(json {{"op", "addin-calls"}}.dump()));
    const auto bad = [] { return EAutomationError("The host's list of add-in calls is malformed"); };
    if (!r.is_array()) throw bad();
    std::vector<AddinCallMismatch> found;
    for (const json& f : r) {
        if (!f.is_object()) throw bad();
        for (const char* key : {"range", "formula", "function"})
            if (!f.contains(key) || !f[key].is_string()) throw bad();
        for (const char* key : {"given", "expected"})
            if (!f.contains(key) || !f[key].is_number_unsigned()) throw bad();
        found.push_back({{f["range"].get<std::string>(), f["formula"].get<std::string>()},
                         f["function"].get<std::string>(),
                         f["given"].get<std::size_t>(),
                         f["expected"].get<std::size_t>()});
    }
    return found;
}

UnknownFunctions SocketAutomation::unknownFunctions() {
    const json r = resultOf(request(json {{"op", "unknown-functions"}}.dump()));
    const auto bad = [] { return EAutomationError("The host's list of unknown functions is malformed"); };
    if (!r.is_object() || !r.contains("unknown") || !r["unknown"].is_array() || !r.contains("reached") ||
        !r["reached"].is_array())
        throw bad();
    const auto formula = [&](const json& f) {
        if (!f.is_object() || !f.contains("range") || !f["range"].is_string() || !f.contains("formula") ||
            !f["formula"].is_string())
            throw bad();
        return FormulaCell {f["range"].get<std::string>(), f["formula"].get<std::string>()};
    };
    UnknownFunctions result;
    for (const json& f : r["unknown"]) {
        UnknownFunctionCell cell {formula(f), {}};
        if (!f.contains("names") || !f["names"].is_array()) throw bad();
        for (const json& n : f["names"]) {
            if (!n.is_string()) throw bad();
            cell.names.push_back(n.get<std::string>());
        }
        result.unknown.push_back(std::move(cell));
    }
    for (const json& f : r["reached"]) result.reached.push_back(formula(f));
    return result;
}

}  // namespace quorix::controller
