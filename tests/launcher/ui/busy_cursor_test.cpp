// The busy cursor asked for by a worker thread: nothing happens on the worker
// (the toolkit forbids it there); the GUI thread applies the requests in order.
#include <gtest/gtest.h>

#include <thread>

#include <wx/utils.h>

#include "platform/ui/busy_cursor.h"
#include "ui_support.h"

namespace {

using orvo::uitest::Pump;

void FromWorker(std::initializer_list<bool> requests) {
    std::thread worker([requests] {
        for (bool on : requests) orvo::ui::PostBusyCursor(on);
    });
    worker.join();
}

TEST(BusyCursor, WorkerRequestsTakeEffectOnTheGuiThreadInOrder) {
    ORVO_REQUIRE_DISPLAY();
    FromWorker({true, true, false});
    EXPECT_FALSE(wxIsBusy()) << "nothing changes before the GUI thread runs";
    Pump();
    EXPECT_TRUE(wxIsBusy()) << "two begins and one end leave it busy";

    // An end more than there were begins is harmless.
    FromWorker({false, false});
    Pump();
    EXPECT_FALSE(wxIsBusy());
}

}  // namespace
