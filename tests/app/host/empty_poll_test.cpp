// The polling stop over the scripted runtime: a game spinning on an event
// call that finds nothing ends the tick at that call, unserviced, once a
// pass repeats the one before; any pass that can see something new goes on.
#include <gtest/gtest.h>

#include "tests/app/host/probe_test_support.h"

namespace {

using namespace probe_loop;

constexpr uint32_t kPollSite = 0x10005000u;  // the bl after which the game polls again
constexpr uint32_t kKeyMask = 0x0028;        // key-down and auto-key

struct PollRow {
    const char* name;
    uint32_t call;
    // Changes the game's registers or input after each pass (pass number given).
    std::function<void(TestHost&, int)> pass;
    size_t serviced;  // calls serviced in the first tick
};

// Ten passes back to `call` with the mask reloaded, then the main-loop wait.
void script_passes(TestHost& h, uint32_t call, const std::function<void(TestHost&, int)>& pass) {
    for (int i = 0; i < 10; ++i)
        h.runtime.runs.push_back({kRunImportStub, call, [&h, i, pass] {
                                      h.host->_state.r[3] = kKeyMask;
                                      h.host->_state.lr = kPollSite;
                                      if (pass) pass(h, i);
                                  }});
}

TEST(EmptyPollTest, TheTickEndsWhereAnEmptyPollRepeats) {
    const PollRow rows[] = {
        {"GetNextEvent, nothing to take", kGetNextEvent, nullptr, 1},
        {"EventAvail, nothing to see", kEventAvail, nullptr, 1},
        {"a register moves every pass", kGetNextEvent,
         [](TestHost& h, int i) { h.host->_state.r[5] = uint32_t(i + 1); }, 11},
        {"the first pass comes with other flags, then they repeat", kGetNextEvent,
         [](TestHost& h, int) { h.host->_state.cr = kCrEq; }, 2},
        {"another call site each pass", kGetNextEvent,
         [](TestHost& h, int i) { h.host->_state.lr = kPollSite + 4 * uint32_t(i + 1); }, 11},
        {"a key queued after the first pass is taken, then the polls repeat", kGetNextEvent,
         [](TestHost& h, int i) {
             if (i == 0) h.key(3, 0x00, 'a');
         },
         3},
    };
    for (const PollRow& row : rows) {
        SCOPED_TRACE(row.name);
        TestHost h;
        h.open();
        h.runtime.eventAnswers = true;
        h.host->_control.pc = row.call;
        h.host->_state.r[3] = kKeyMask;
        h.host->_state.lr = kPollSite;
        script_passes(h, row.call, row.pass);
        h.now += 8000;
        h.host->tick();
        EXPECT_FALSE(h.host->_failed);
        EXPECT_EQ(h.runtime.dispatched.size(), row.serviced);
        if (row.serviced < 11) {
            EXPECT_EQ(h.host->_control.pc, row.call)
                << "the repeated call waits unserviced for the next tick";
            const size_t serviced = h.runtime.dispatched.size();
            h.now += 8000;
            h.host->tick();
            EXPECT_EQ(h.runtime.dispatched.size(), serviced + 1) << "a new tick polls again";
        } else {
            EXPECT_EQ(h.host->_control.pc, kWaitNextEvent);
        }
    }
}

TEST(EmptyPollTest, APollThatFindsARecordIsNotEmpty) {
    TestHost h;
    h.open();
    h.runtime.eventAnswers = true;
    h.host->_control.pc = kGetNextEvent;
    h.host->_state.r[3] = kKeyMask;
    h.host->_state.lr = kPollSite;
    h.key(3, 0x00, 'a');
    script_passes(h, kGetNextEvent, nullptr);
    h.now += 8000;
    h.host->tick();
    ASSERT_EQ(h.runtime.queued.size(), 1u);
    EXPECT_EQ(h.runtime.dispatched.size(), 2u) << "the key, then one empty pass repeated";
    EXPECT_EQ(h.host->_control.pc, kGetNextEvent);
}

}  // namespace
