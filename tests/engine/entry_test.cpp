// Pieces of the add-in's entry that cannot be seen from outside the library:
// the host version query, the table's own consistency, the process count.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "addin/entry/addinstate.h"
#include "addin/entry/funcdefs.h"
#include "addin/entry/hostprocesses.h"
#include "tests/engine/enginesession.h"
#include "tests/support/child_process.h"

namespace {

using namespace quorix::entry;

TEST(Entry, HostVersionFromTheWorkspaceQuery) {
    struct Case {
        const char* answer;
        double version;
    };
    for (const Case& c : {Case {"16.0", 16}, Case {"15.0", 15}, Case {"abc", 12}, Case {"", 12}, Case {"9x.0", 12}}) {
        quorix::testing::EngineSession s;
        s.book.version = c.answer;
        EXPECT_EQ(detectxlversion(), c.version) << c.answer;
    }
}

TEST(Entry, RegistrationTableIsComplete) {
    EXPECT_EQ(funcdefs.size(), 102u);
    std::set<std::string> names;
    for (const TFuncDef& def : funcdefs) {
        names.insert(def.funcname);
        EXPECT_LE(def.argcount, 8) << def.funcname;
        EXPECT_EQ(def.argcount, typetextargs(def.typetext)) << def.funcname;
        // One argument name per argument, when names are given.
        if (def.argtext[0] != '\0') {
            const auto commas = static_cast<int>(std::count(def.argtext, def.argtext + std::strlen(def.argtext), ','));
            EXPECT_EQ(commas + 1, def.argcount) << def.funcname;
        }
        for (int i = def.argcount; i < 8; ++i) EXPECT_STREQ(def.arghelp[i], "") << def.funcname;
        EXPECT_TRUE(def.macrotype == 0 || def.macrotype == 1);
    }
    EXPECT_EQ(names.size(), 102u);
    EXPECT_STREQ(funcdefs[0].funcname, "QxOutput");
    EXPECT_STREQ(funcdefs[100].funcname, "QxMinimizeResult");
    EXPECT_STREQ(funcdefs[101].funcname, "QxItnumBlock");
    EXPECT_EQ(typetextargs("K%K%J"), 2);
    EXPECT_EQ(typetextargs("QQOJA!"), 4);
    EXPECT_EQ(typetextargs("B!"), 0);
}

TEST(Entry, CountsProcessesByProgramName) {
    const std::string name = "qxc" + std::to_string(::getpid() % 100000);
    EXPECT_EQ(countprocesses(name), 0);
    auto named = [&](const auto& parent) {
        ::prctl(PR_SET_NAME, name.c_str());
        parent.write(1);
        parent.read();  // until the parent has counted
    };
    quorix::testing::ChildProcess first(named);
    ASSERT_EQ(first.read(), 1u);
    EXPECT_EQ(countprocesses(name), 1);
    quorix::testing::ChildProcess second(named);
    ASSERT_EQ(second.read(), 1u);
    EXPECT_EQ(countprocesses(name), 2);
    EXPECT_EQ(countprocesses(name.substr(0, name.size() - 1)), 0);  // exact names only
    first.write(0);
    second.write(0);
}

}  // namespace
