// What a window does with the bytes a raw client writes to its socket: the
// layout of requests and replies, requests that arrive in pieces or several
// at once, and broken frames, which cost the sender its connection only.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/messagewindow.h"
#include "platform/messagewindow_wire.h"
#include "platform/paths.h"

namespace quorix::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr MessageId kThrow = 0xC0DE;
constexpr MessageId kNested = 0xC0DF;

Bytes request(const wire::RequestHeader& header, const Bytes& data = {}) {
    auto head = wire::encodeRequestHeader(header);
    Bytes out(head.size() + data.size());
    std::memcpy(out.data(), head.data(), head.size());
    if (!data.empty()) std::memcpy(out.data() + head.size(), data.data(), data.size());
    return out;
}

Bytes concat(const Bytes& a, const Bytes& b) {
    Bytes out(a.size() + b.size());
    std::memcpy(out.data(), a.data(), a.size());
    std::memcpy(out.data() + a.size(), b.data(), b.size());
    return out;
}

class RawClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::alarm(20);
        window_ = createMessageWindow([this](WindowHandle, MessageId msg, WParam wParam, LParam lParam) -> LResult {
            ++calls_;
            if (msg == kThrow) throw std::runtime_error("handler failed");
            if (msg == kNested && duringHandler_) duringHandler_();
            if (msg != WM_COPYDATA) return static_cast<LResult>(wParam) + lParam;
            const auto* data = reinterpret_cast<const CopyDataStruct*>(lParam);
            LResult sum = static_cast<LResult>(data->dwData);
            for (std::uint32_t i = 0; i < data->cbData; ++i) sum += static_cast<const std::uint8_t*>(data->lpData)[i];
            return sum;
        });
    }
    void TearDown() override {
        destroyMessageWindow(window_);
        ::alarm(0);
    }

    int connectRaw() {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        const std::string path = runtimeDir() + "/" + wire::socketFileName(window_);
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        return fd;
    }

    void write(int fd, const Bytes& bytes) {
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }

    // The reply the window sends, or nothing when it hung up.
    std::optional<LResult> reply(int fd) {
        std::array<std::uint8_t, wire::kReplySize> bytes {};
        std::size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = ::recv(fd, bytes.data() + got, bytes.size() - got, 0);
            if (n <= 0) return std::nullopt;
            got += static_cast<std::size_t>(n);
        }
        return wire::decodeReply(bytes);
    }

    WindowHandle window_ = 0;
    int calls_ = 0;
    std::function<void()> duringHandler_;  // run by the handler of kNested
};

TEST(MessageFrames, FieldsSitAtFixedLittleEndianOffsets) {
    wire::RequestHeader h {0x0102030405060708ull, 0x4A, 0x1112131415161718ull, -2, wire::kFlagCopyData, 2, 11};
    auto bytes = wire::encodeRequestHeader(h);
    const std::uint8_t expected[] = {
        'Q', 'X', 'W', 'M', 1, 0, 0, 0,                  // magic, kind
        8, 7, 6, 5, 4, 3, 2, 1,                          // target
        0x4A, 0, 0, 0,                                   // msg
        0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11,  // wParam
        0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // lParam
        1, 0, 0, 0,                                      // flags
        2, 0, 0, 0, 0, 0, 0, 0,                          // dwData
        11, 0, 0, 0,                                     // cbData
    };
    ASSERT_EQ(sizeof expected, bytes.size());
    EXPECT_EQ(0, std::memcmp(expected, bytes.data(), bytes.size()));
    auto back = wire::decodeRequestHeader(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->target, h.target);
    EXPECT_EQ(back->lParam, -2);
    EXPECT_EQ(back->cbData, 11u);
    EXPECT_EQ(wire::decodeReply(wire::encodeReply(-3)), LResult(-3));
}

TEST_F(RawClientTest, RequestsInPiecesAndInBatchesAreAnswered) {
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const Bytes record = request({window_, WM_COPYDATA, 0, 0, wire::kFlagCopyData, 2, 11}, data);

    int fd = connectRaw();
    for (std::uint8_t byte : record) {  // one byte at a time, pumping between
        write(fd, Bytes {byte});
        pumpMessages();
    }
    EXPECT_EQ(reply(fd), 2 + 66);

    write(fd, concat(request({window_, 0xC123, 40, 2, 0, 0, 0}), request({window_, 0xC123, 50, -1, 0, 0, 0})));
    pumpMessages();
    EXPECT_EQ(reply(fd), 42);
    EXPECT_EQ(reply(fd), 49);
    ::close(fd);
    EXPECT_EQ(calls_, 3);
}

TEST_F(RawClientTest, BrokenFramesCloseOnlyTheirConnection) {
    auto corrupt = [this](std::size_t offset, std::uint8_t value) {
        Bytes b = request({window_, 0xC123, 1, 1, 0, 0, 0});
        b[offset] = value;
        return b;
    };
    auto withCount = [this](std::uint32_t flags, std::uint64_t tag, std::uint32_t count) {
        return request({window_, WM_COPYDATA, 0, 0, flags, tag, count});
    };
    struct Case {
        const char* what;
        Bytes bytes;
        bool hangUp;  // the client stops writing after these bytes
    };
    const Case cases[] = {
        {"wrong magic", corrupt(0, 'X'), false},
        {"a reply where a request belongs", corrupt(4, 2), false},
        {"another window's handle", corrupt(8, 0xAA), false},
        {"unknown flag", corrupt(36, 3), false},
        {"block over the limit", withCount(wire::kFlagCopyData, 0, wire::kMaxCopyDataBytes + 1), false},
        {"largest count the field holds", withCount(wire::kFlagCopyData, 0, 0xFFFFFFFFu), false},
        {"data on a message without a block", withCount(0, 5, 0), false},
        {"block shorter than its count", withCount(wire::kFlagCopyData, 2, 100), true},
        {"header cut short", Bytes(20, 'Q'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int fd = connectRaw();
        write(fd, c.bytes);
        if (c.hangUp) ::shutdown(fd, SHUT_WR);
        pumpMessages();
        EXPECT_FALSE(reply(fd));
        ::close(fd);
    }
    EXPECT_EQ(calls_, 0);

    int fd = connectRaw();
    write(fd, request({window_, 0xC123, 1, 1, 0, 0, 0}));
    pumpMessages();
    EXPECT_EQ(reply(fd), 2);
    ::close(fd);
}

TEST_F(RawClientTest, FailingHandlerCostsItsSenderTheAnswerOnly) {
    int fd = connectRaw();
    write(fd, request({window_, kThrow, 0, 0, 0, 0, 0}));
    EXPECT_THROW(pumpMessages(), std::runtime_error);
    EXPECT_FALSE(reply(fd));
    ::close(fd);

    fd = connectRaw();
    write(fd, request({window_, 0xC123, 3, 4, 0, 0, 0}));
    pumpMessages();
    EXPECT_EQ(reply(fd), 7);
    ::close(fd);
}

// A request that arrives while the same connection's handler pumps (a
// nested pump leaves a busy connection alone) is read once the reply is
// out, and so is the sender's hang-up.
TEST_F(RawClientTest, RequestArrivingWhileItsConnectionIsBusyIsAnsweredAfterTheReply) {
    int fd = connectRaw();
    duringHandler_ = [&] {
        write(fd, request({window_, 0xC123, 5, 6, 0, 0, 0}));
        pumpMessages();
    };
    write(fd, request({window_, kNested, 1, 2, 0, 0, 0}));
    pumpMessages();
    EXPECT_EQ(reply(fd), 3);
    EXPECT_EQ(reply(fd), 11);
    EXPECT_EQ(calls_, 2);

    duringHandler_ = [&] {
        ::shutdown(fd, SHUT_WR);
        pumpMessages();
    };
    write(fd, request({window_, kNested, 1, 1, 0, 0, 0}));
    pumpMessages();
    EXPECT_EQ(reply(fd), 2);
    EXPECT_FALSE(reply(fd));  // the window closed its end
    ::close(fd);
}

}  // namespace
}  // namespace quorix::platform
