// Unix-domain sockets at paths of every length: a socket address holds at
// most 108 bytes, and deeper runtime folders must still work.
#include "platform/unixsocket.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "platform/uniquefd.h"

namespace quorix::platform {
namespace {

// A folder under the runtime folder whose path is at least `length` bytes.
std::string folderOfLength(std::size_t length) {
    std::string dir = runtimeDir() + "/s";
    while (dir.size() < length) dir += "/deeper-folder";
    std::filesystem::create_directories(dir);
    return dir;
}

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(UnixSocket, ListensConnectsAndCarriesBytesAtAnyPathLength) {
    const struct {
        const char* what;
        std::size_t folderLength;
    } cases[] = {{"a path that fits an address", 10}, {"a path longer than an address holds", 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folderOfLength(c.folderLength) + "/host-1.sock";
        ASSERT_EQ(path.size() > sizeof(sockaddr_un::sun_path), c.folderLength > 108);
        UniqueFd listener = sock::listenPath(path, 4);
        ASSERT_TRUE(std::filesystem::is_socket(path));

        UniqueFd client = sock::connectPath(path);
        ASSERT_TRUE(client) << std::strerror(errno);
        UniqueFd served(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        ASSERT_TRUE(served);
        EXPECT_TRUE(sock::peerIsSameUser(served.get()));
        ASSERT_EQ(::send(client.get(), "ping", 4, MSG_NOSIGNAL), 4);
        char buf[8] {};
        ASSERT_EQ(::recv(served.get(), buf, sizeof buf, 0), 4);
        EXPECT_STREQ(buf, "ping");
        EXPECT_EQ(sock::probeListener(sock::unixAddress(path)), 0);

        // A second server at the same path replaces the file of the first.
        UniqueFd again = sock::listenPath(path, 4);
        EXPECT_TRUE(sock::connectPath(path));
        again.reset();
        listener.reset();
        errno = 0;
        EXPECT_FALSE(sock::connectPath(path));
        EXPECT_EQ(errno, ECONNREFUSED);
        EXPECT_EQ(sock::probeListener(sock::unixAddress(path)), ECONNREFUSED);
    }
}

TEST(UnixSocket, UnreachablePathsSayWhy) {
    const std::string deep = folderOfLength(200);
    errno = 0;
    EXPECT_FALSE(sock::connectPath(deep + "/missing-folder/host-1.sock"));
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_FALSE(sock::connectPath(deep + "/" + std::string(120, 'n')));
    EXPECT_EQ(errno, ENAMETOOLONG);
    try {
        sock::listenPath(deep + "/" + std::string(120, 'n'), 4);
        ADD_FAILURE() << "a file name no address holds was bound";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENAMETOOLONG);
    }
}

TEST(UniqueFd, ClosesOnceWhateverOwnsItAndKeepsErrno) {
    int p[2];
    ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
    {
        UniqueFd readEnd(p[0]);
        UniqueFd moved = std::move(readEnd);
        EXPECT_FALSE(readEnd);
        EXPECT_EQ(moved.get(), p[0]);
        UniqueFd writeEnd(p[1]);
        errno = EPERM;
        writeEnd.reset();
        EXPECT_EQ(errno, EPERM);
        EXPECT_FALSE(isOpen(p[1]));
        EXPECT_TRUE(isOpen(p[0]));
        const int kept = moved.release();
        EXPECT_FALSE(moved);
        moved.reset(kept);
    }
    EXPECT_FALSE(isOpen(p[0]));
}

}  // namespace
}  // namespace quorix::platform
