// Gestalt from the fixed answer table.
#include "toolbox/utilities/gestalt_table.h"

#include <gtest/gtest.h>

#include "tests/toolbox/quickdraw/quickdraw_test_guest.h"

namespace {

constexpr uint32_t kResponse = 0x10005001u;  // odd on purpose: no alignment needed

// Each answer comes from the table's field for the selector. The response word, preset to all
// ones, is overwritten, and r3 is set to 0 on success. The cast turns the selector string into the
// five-character array type that gestalt_code takes: four letters plus the terminator.
TEST(Gestalt, AnswersTheTableAtAnyAlignment) {
    struct Case {
        const char* selector;
        uint32_t answer;
    } const cases[] = {{"vers", 0x100}, {"sysv", 0x755}, {"cput", 0x101}, {"sysa", 2}, {"sdev", 0}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.selector);
        TestGuest guest;
        guest.put32(kResponse, 0xFFFFFFFFu);
        guest.state.r[3] = gestalt_code(*reinterpret_cast<const char(*)[5]>(row.selector));
        guest.state.r[4] = kResponse;
        ASSERT_EQ(classic_gestalt_query(&guest.state, kGestaltAnswers), 0);
        EXPECT_EQ(guest.get32(kResponse), row.answer);
        EXPECT_EQ(guest.state.r[3], 0u);
    }
}

// Changing one field of a copy changes the answer, so the query reads the table it is passed.
TEST(Gestalt, UsesTheGivenTable) {
    TestGuest guest;
    GestaltTable table = kGestaltAnswers;
    table.sysv = 0x1234;
    guest.state.r[3] = gestalt_code("sysv");
    guest.state.r[4] = kResponse;
    ASSERT_EQ(classic_gestalt_query(&guest.state, table), 0);
    EXPECT_EQ(guest.get32(kResponse), 0x1234u);
}

// Selectors outside the table answer 2, including 0 and "VERS", which differs from a known
// selector only in case. A response address three bytes before the end of memory answers 1. In
// every case the response word and r3 keep their values.
TEST(Gestalt, RefusesOtherSelectorsAndFaults) {
    struct Case {
        uint32_t selector;
        uint32_t response;
        int status;
    } const cases[] = {
        {gestalt_code("snd "), kResponse, 2},
        {gestalt_code("VERS"), kResponse, 2},
        {0, kResponse, 2},
        {gestalt_code("vers"), 0x11000000u - 3u, 1},
    };
    for (const Case& row : cases) {
        TestGuest guest;
        guest.put32(kResponse, 0xFFFFFFFFu);
        guest.state.r[3] = row.selector;
        guest.state.r[4] = row.response;
        EXPECT_EQ(classic_gestalt_query(&guest.state, kGestaltAnswers), row.status) << hex32(row.selector);
        EXPECT_EQ(guest.get32(kResponse), 0xFFFFFFFFu);
        EXPECT_EQ(guest.state.r[3], row.selector);
    }
}

}  // namespace
