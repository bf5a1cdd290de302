// Quorixdll.so as the host loads it: load sequence, registration through the
// callback, calls by name through libffi, the add-in manager, removal.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/messagesink.h"
#include "platform/messagewindow.h"
#include "platform/paths.h"
#include "sheethost/xll/addin.h"
#include "sheethost/xll/dispatcher.h"
#include "shared/memmap/controlmap.h"
#include "tests/support/workbookhost.h"

namespace {

using namespace quorix::sheethost::xll;
namespace xl = quorix::platform::xl;

// 32 distributions, 4 discounting functions, QxVersion and QxShowAddress;
// 4 output functions, 8 statistics, 15 driver and control functions;
// 18 multivariate and correlated sampling functions; 6 empirical, survival,
// fixed, conditional and truncation functions; 9 store, sorted and data-array
// functions; 4 minimisation functions.
constexpr size_t kRegisteredFunctions = 102;
using quorix::shared::TControlMap;
using quorix::shared::TControlRec;

std::string addinPath() { return quorix::platform::moduleDir(nullptr) + "/Quorixdll.so"; }

std::unique_ptr<TControlMap> openControlMap() {
    auto map = std::make_unique<TControlMap>(quorix::shared::controlMapPath());
    map->SetFileOptions(quorix::shared::TFileOptions::foOpenAlways);
    map->SetActive(true);
    map->SetSize(quorix::shared::kControlRecSize);
    return map;
}

std::string textOf(const xl::Txloper* v) {
    if (v == nullptr || xl::kindOf(*v) != xl::xltypeStr || v->val.str == nullptr) return "<not a text>";
    std::string s;
    for (int i = 1; i <= v->val.str[0]; ++i) s += static_cast<char>(v->val.str[i]);
    return s;
}

class AddinTest : public ::testing::Test {
protected:
    void SetUp() override {
        quorix::platform::setSinkEcho(false);
        quorix::platform::takeSinkMessages();
        setCallbackTarget(&dispatcher);
    }
    void TearDown() override {
        if (addin) {
            addin->autoClose();
            host.functions.removeAddin(*addin);
            addin.reset();
        }
        setCallbackTarget(nullptr);
    }
    void load() { addin = Addin::open(addinPath()); }
    void open() {
        load();
        ASSERT_EQ(addin->autoOpen(), 1);
    }
    std::shared_ptr<const XllFunction> fn(const char* name) {
        auto f = host.functions.find(name);
        EXPECT_TRUE(f) << name << " is not registered";
        return f;
    }
    template <class F>
    F entry(const char* name) {
        auto f = reinterpret_cast<F>(addin->symbol(name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }

    quorix::testing::WorkbookHost host;
    CallbackDispatcher dispatcher {host};
    std::unique_ptr<Addin> addin;
};

TEST_F(AddinTest, LoadKeepsTheMapUntilOpenWritesTheDefaultsAndWindow) {
    auto map = openControlMap();
    TControlRec before;
    before.itcount = 777;
    before.status = 11;
    map->WriteRec(before);

    load();
    TControlRec seen;
    map->ReadRec(seen);
    EXPECT_EQ(seen.itcount, 777);
    EXPECT_EQ(map->Size(), quorix::shared::kControlRecSize);

    ASSERT_EQ(addin->autoOpen(), 1);
    map->ReadRec(seen);
    EXPECT_EQ(seen.itcount, 0);
    EXPECT_EQ(seen.status, -1);
    EXPECT_TRUE(seen.showmean);
    EXPECT_TRUE(seen.checkerrors);
    EXPECT_FALSE(seen.f9draw);
    EXPECT_EQ(seen.rngindex, 5);
    EXPECT_EQ(seen.runcount, 1);
    EXPECT_TRUE(seen.nofireinmacro);
    EXPECT_EQ(seen.truncmax, 10);
    EXPECT_NE(seen.dllwnd, 0u);
    EXPECT_TRUE(quorix::platform::isWindow(seen.dllwnd));
}

TEST_F(AddinTest, RegistersEveryProvidedFunctionWithItsHelpTexts) {
    open();
    EXPECT_TRUE(host.logLines.empty()) << host.logLines.front();
    EXPECT_EQ(host.functions.all().size(), kRegisteredFunctions);

    auto normal = fn("QxNormal");
    ASSERT_TRUE(normal);
    const Registration& r = normal->registration();
    EXPECT_EQ(r.module, addin->path());
    EXPECT_EQ(r.typeText, "BBB!");
    EXPECT_EQ(r.argumentText, "mu,sig");
    EXPECT_EQ(r.category, "Quorix");
    EXPECT_EQ(r.macroType, 1);
    EXPECT_EQ(r.functionHelp, "Returns a random draw from the Normal distribution");
    EXPECT_EQ(r.argumentHelps, (std::vector<std::string> {"Mean", "Standard deviation "}));
    EXPECT_TRUE(normal->isVolatile());

    auto haly = fn("QxHALYDisc");
    ASSERT_TRUE(haly);
    EXPECT_EQ(haly->registration().typeText, "BBBBBOO");
    EXPECT_EQ(haly->registration().argumentHelps.size(), 6u);
    EXPECT_EQ(haly->registration().argumentHelps[5], "Excel range of age-specific health weights, reals");
    EXPECT_FALSE(haly->isVolatile());
    EXPECT_EQ(fn("QxUniform01")->registration().argumentHelps.size(), 0u);
    EXPECT_EQ(fn("QxHypergeometric")->registration().typeText, "BJJJ!");
    auto corrin = fn("QxDirichletCorrIn");
    ASSERT_TRUE(corrin);
    EXPECT_EQ(corrin->registration().typeText, "QQOJ");
    EXPECT_FALSE(corrin->isVolatile());
    EXPECT_TRUE(fn("QxDirichletCorrOut")->isVolatile());
    EXPECT_EQ(fn("QxCorrNormal")->registration().argumentHelps[3],
              "boolean, when True C is a correlation matrix, when False C is a covariance matrix");

    // A second open changes nothing.
    const double id = normal->id();
    EXPECT_EQ(addin->autoOpen(), 1);
    EXPECT_EQ(host.functions.all().size(), kRegisteredFunctions);
    EXPECT_EQ(fn("QxNormal")->id(), id);
}

TEST_F(AddinTest, CellsCallTheFunctionsByName) {
    open();
    auto normal = fn("QxNormal");
    auto dice = fn("QxDice");
    auto address = fn("QxShowAddress");
    auto version = fn("QxVersion");
    auto lydisc = fn("QxLYDisc");
    ASSERT_TRUE(normal && dice && address && version && lydisc);

    std::string shownAddress, shownVersion;
    host.add(1, 1, [&] {
        ArgSlot a[2];
        a[0].number = 4;
        a[1].number = 2;
        return normal->call(a).number;
    });
    host.add(1, 2, [&] {
        ArgSlot a[2];
        a[0].number = 4;
        a[1].number = 0;  // invalid
        return normal->call(a).number;
    });
    host.add(1, 3, [&] {
        ArgSlot a[1];
        a[0].integer = 6;
        return dice->call(a).number;
    });
    host.add(1, 6, [&] {
        CallResult res = address->call(nullptr);
        shownAddress = textOf(res.value);
        address->releaseResult(res);
        res = version->call(nullptr);
        shownVersion = textOf(res.value);
        version->releaseResult(res);
        return 0.0;
    });
    host.add(2, 0, [&] {
        ArgSlot a[4];
        a[0].number = 0;
        a[1].number = 0;
        a[2].number = 3;
        a[3].number = 0;
        return lydisc->call(a).number;
    });
    ASSERT_EQ(host.calculateNow(), xl::xlretSuccess);
    EXPECT_EQ(host.value(0), 4);  // idle: the mean
    EXPECT_TRUE(std::isnan(host.value(1)));
    EXPECT_EQ(host.value(2), 3.5);
    EXPECT_EQ(shownAddress, "B7");
    EXPECT_EQ(shownVersion, "Quorix 1.35 (64-bit)");
    EXPECT_EQ(host.value(4), 3);
}

TEST_F(AddinTest, AddInManagerOpensTheAddinAndAnswersItsVersion) {
    load();
    ActiveAddin active(addin.get());  // as the host marks every call into the add-in
    auto info = entry<xl::Txloper* (*)(xl::Txloper*)>("xlAddInManagerInfo12");
    xl::Txloper one {};
    one.xltype = xl::xltypeNum;
    one.val.num = 1;
    EXPECT_EQ(textOf(info(&one)), "Quorix 1.35 (64-bit)");
    EXPECT_EQ(host.functions.all().size(), kRegisteredFunctions);  // opened first

    xl::Txloper intone {};
    intone.xltype = xl::xltypeInt;
    intone.val.w = 1;
    EXPECT_EQ(textOf(entry<xl::Txloper* (*)(xl::Txloper*)>("xlAddInManagerInfo")(&intone)), "Quorix 1.35 (64-bit)");

    xl::Txloper two {};
    two.xltype = xl::xltypeNum;
    two.val.num = 2;
    const xl::Txloper* answer = info(&two);
    ASSERT_EQ(xl::kindOf(*answer), xl::xltypeErr);
    EXPECT_EQ(answer->val.err, xl::xlerrValue);
}

TEST_F(AddinTest, RemoveAndAddUnregisterAndRegisterWithAMessage) {
    open();
    ActiveAddin active(addin.get());
    auto remove = entry<int (*)()>("xlAutoRemove");
    auto add = entry<int (*)()>("xlAutoAdd");
    EXPECT_EQ(remove(), 1);
    EXPECT_TRUE(host.functions.all().empty());
    EXPECT_EQ(host.unregistrations, int(kRegisteredFunctions));
    EXPECT_EQ(remove(), 1);  // nothing registered: only the message
    EXPECT_EQ(host.unregistrations, int(kRegisteredFunctions));
    EXPECT_EQ(add(), 1);
    EXPECT_EQ(host.functions.all().size(), kRegisteredFunctions);

    const auto boxes = quorix::platform::takeSinkMessages();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Quorix functions removed from Excel");
    EXPECT_EQ(boxes[1].text, "Quorix functions removed from Excel");
    EXPECT_EQ(boxes[2].text, "Quorix functions added to Excel");
    EXPECT_EQ(boxes[2].flags, quorix::platform::MB_OK | quorix::platform::MB_ICONINFORMATION);
}

}  // namespace
