// Named mappings: a second opener sees the first one's memory, and the last
// holder to close removes the name's files from the runtime directory, so
// that runs with names of their own leave nothing behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/filemapping.h"
#include "platform/namedmutex.h"
#include "platform/paths.h"

namespace quorix::platform {
namespace {

TEST(FileMapping, LastHolderRemovesTheNamesFiles) {
    const std::string name = "QxTestMapping-" + std::to_string(getpid());
    const auto present = [&](const char* prefix) {
        return std::filesystem::exists(runtimeDir() + "/" + runtimeFileName(prefix, name));
    };
    {
        FileMapping first(name);
        ASSERT_FALSE(first.openElsewhere());
        first.create("", 64, false);
        first.data()[0] = 42;
        {
            FileMapping second(name);
            ASSERT_TRUE(second.openElsewhere());
            second.openExisting(false);
            EXPECT_EQ(second.data()[0], 42);
        }
        EXPECT_TRUE(present("map-"));  // the first still holds it
        EXPECT_TRUE(present("mapguard-"));
    }
    EXPECT_FALSE(present("map-"));
    EXPECT_FALSE(present("mapguard-"));

    FileMapping again(name);  // the name is free for a new mapping
    EXPECT_FALSE(again.openElsewhere());
    again.create("", 64, false);
    EXPECT_EQ(again.data()[0], 0);
}

}  // namespace
}  // namespace quorix::platform
