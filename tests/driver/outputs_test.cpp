// The output-like functions outside a driven simulation: idle and counting
// forms, and the running form finding its call site by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "addin/engine/controlfuncs.h"
#include "addin/engine/outputs.h"
#include "shared/memmap/statuscodes.h"
#include "tests/driver/drivesession.h"

namespace {

using quorix::testing::DriveSession;
using quorix::testing::NameArg;

TEST(OutputsTest, IdleFormsReturnTheValueAndAdvanceTheCursor) {
    DriveSession s;
    NameArg a("a");
    s.list().outfuncmax = 5;
    EXPECT_EQ(QxOutput(a.get(), 3.5), 3.5);
    EXPECT_EQ(QxRunOutput(a.get(), 4.5), 4.5);
    EXPECT_EQ(QxSensInput(a.get(), 5.5), 5.5);
    EXPECT_EQ(QxRunSensInput(a.get(), 6.5), 6.5);
    EXPECT_EQ(s.list().outfuncnum, 1);
    EXPECT_TRUE(s.list().outfunclist.empty());
}

TEST(OutputsTest, RunningFindsItsCallSiteByNameInAnyOrder) {
    DriveSession s;
    NameArg a("a"), b("b");
    bool swapped = false;
    s.book.add(0, 0, [&] { return QxOutput(swapped ? b.get() : a.get(), swapped ? 2 : 1); });
    s.book.add(0, 1, [&] { return QxOutput(swapped ? a.get() : b.get(), swapped ? 1 : 2); });
    s.book.afterCalculate = [&] { swapped = !swapped; };
    const auto rec = s.simulate();
    EXPECT_EQ(rec.status, -1);
    const auto blocks = s.blocks(s.rec.resfile);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].varnames, (std::vector<std::string> {"a", "b"}));
    for (int t = 0; t < 10; ++t) {
        EXPECT_EQ(blocks[0].varvalues[0][t], 1);
        EXPECT_EQ(blocks[0].varvalues[1][t], 2);
    }
}

// The running form finds its site by the text it is given, wherever the host
// keeps it: a name rewritten in the buffer the counting pass saw is another
// name, while the same text in wider units is still the same name.
TEST(OutputsTest, RunningKnowsItsNameByItsTextNotByItsBuffer) {
    struct Case {
        const char* what;
        std::u16string running;
        std::int32_t status;
    };
    const Case cases[] = {
        {"the same units", u"ab", -1},
        {"the same text in wider units", {char16_t(0x161), char16_t(0x162)}, -1},
        {"another name in the same buffer", u"ba", quorix::shared::status::unregisteredCall},
    };
    for (const Case& c : cases) {
        DriveSession s;
        std::u16string units(3, u'\0');
        quorix::platform::xl::Txloper name {};
        name.xltype = quorix::platform::xl::xltypeStr;
        name.val.str = units.data();
        s.book.add(0, 0, [&] {
            const std::u16string& text = QxRunning() ? c.running : u"ab";
            units[0] = static_cast<char16_t>(text.size());
            std::copy(text.begin(), text.end(), units.begin() + 1);
            return QxOutput(&name, 5);
        });
        const auto rec = s.simulate();
        EXPECT_EQ(rec.status, c.status) << c.what;
        if (c.status != -1) continue;
        const auto blocks = s.blocks(s.rec.resfile);
        ASSERT_EQ(blocks.size(), 1u) << c.what;
        for (int t = 0; t < 10; ++t) EXPECT_EQ(blocks[0].varvalues[0][t], 5) << c.what;
    }
}

TEST(OutputsTest, AnOutputNeverReachedInAnIterationIsWrittenAsNaN) {
    DriveSession s;
    NameArg a("a");
    s.book.add(0, 0, [&] { return QxIteration() == 2 && QxRunning() ? 0 : QxOutput(a.get(), 1); });
    s.simulate();
    const auto blocks = s.blocks(s.rec.resfile);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].varvalues[0][0], 1);
    EXPECT_TRUE(std::isnan(blocks[0].varvalues[0][1]));
    EXPECT_EQ(blocks[0].varvalues[0][2], 1);
}

}  // namespace
