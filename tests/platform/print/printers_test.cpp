/*
 * Tests printer lookup, listing and the default choice against a test scheduler holding two file
 * queues, letter300 at 300 dpi and a4-600 at 600 dpi. FindPrinter matches names in any letter case
 * but reports the queue's own spelling. It also reports paper size and margins in points, the
 * resolution, the model and a file device URI. When no scheduler can be reached, every query finds
 * nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/winapi/print/printers.h"
#include "support/print_scheduler.h"
#include "support/test_env.h"

namespace {

namespace print = orvo::print;
using orvo::test::FileQueueOptions;
using orvo::test::PrintScheduler;

class Printers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scheduler_.Start());
        ASSERT_TRUE(scheduler_.AddFileQueue("letter300", {"Letter", 300, true}));
        ASSERT_TRUE(scheduler_.AddFileQueue("a4-600", {"A4", 600, true}));
    }
    PrintScheduler scheduler_;
};

struct LookUp {
    const char* asked;
    bool found;
    const char* name;
    double width, height, left, top, right, bottom;
    int dpi;
};

TEST_F(Printers, NamesAreLookedUpWithTheirPaperResolutionAndPrintableArea) {
    const LookUp cases[] = {
        {"letter300", true, "letter300", 612, 792, 18, 36, 18, 36, 300},
        {"LETTER300", true, "letter300", 612, 792, 18, 36, 18, 36, 300},
        {"a4-600", true, "a4-600", 595, 842, 18, 36, 18, 36, 600},
        {"missing", false, "", 0, 0, 0, 0, 0, 0, 0},
        {"", false, "", 0, 0, 0, 0, 0, 0, 0},
        {"letter300/", false, "", 0, 0, 0, 0, 0, 0, 0},
    };
    for (const LookUp& c : cases) {
        SCOPED_TRACE(c.asked);
        print::Printer printer;
        ASSERT_EQ(print::FindPrinter(c.asked, &printer), c.found);
        // Lookups that must fail have no fields to check.
        if (!c.found) continue;
        EXPECT_EQ(printer.name, c.name);
        // Sizes allow one point of slack, as A4 is about 595.3 by 841.9 points.
        EXPECT_NEAR(printer.paper.width, c.width, 1);
        EXPECT_NEAR(printer.paper.height, c.height, 1);
        EXPECT_NEAR(printer.paper.left, c.left, 0.5);
        EXPECT_NEAR(printer.paper.top, c.top, 0.5);
        EXPECT_NEAR(printer.paper.right, c.right, 0.5);
        EXPECT_NEAR(printer.paper.bottom, c.bottom, 0.5);
        EXPECT_EQ(printer.dpiX, c.dpi);
        EXPECT_EQ(printer.dpiY, c.dpi);
        EXPECT_EQ(printer.makeAndModel, "Orvo test printer");
        EXPECT_EQ(printer.deviceUri, "file://" + scheduler_.OutputPath(c.name));
    }
}

TEST_F(Printers, ListAndDefaultFollowTheScheduler) {
    print::Printer printer;
    // No default exists until the scheduler names one.
    EXPECT_FALSE(print::DefaultPrinter(&printer));
    ASSERT_TRUE(scheduler_.SetDefault("a4-600"));
    ASSERT_TRUE(print::DefaultPrinter(&printer));
    EXPECT_EQ(printer.name, "a4-600");

    std::vector<print::Printer> all = print::ListPrinters();
    // Both queues are listed, and the default is flagged on its own entry.
    ASSERT_EQ(all.size(), 2u);
    auto a4 = std::find_if(all.begin(), all.end(), [](const print::Printer& p) { return p.name == "a4-600"; });
    ASSERT_NE(a4, all.end());
    EXPECT_TRUE(a4->isDefault);
}

TEST(PrintersWithoutScheduler, NothingIsFound) {
    // CUPS_SERVER points at a socket path inside a fresh, empty folder, and ResetServer follows
    // each change of the variable, here and at the end.
    setenv("CUPS_SERVER", (orvo::test::MakeTempFolder("nocups") + "/none.sock").c_str(), 1);
    print::ResetServer();
    print::Printer printer;
    EXPECT_FALSE(print::FindPrinter("letter300", &printer));
    EXPECT_FALSE(print::DefaultPrinter(&printer));
    EXPECT_TRUE(print::ListPrinters().empty());
    unsetenv("CUPS_SERVER");
    print::ResetServer();
}

}  // namespace
