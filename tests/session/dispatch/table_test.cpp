// The shape of the service table: order, stubs, arm 37's groups, and that
// every arm has its service.
#include "session/dispatch/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "session/dispatch/bridges.h"
#include "tests/session/dispatch/test_support.h"

namespace {

using dispatch_test::hex;

// The slots are 24 bytes apart, so (0x1002A130 - 0x100281B0) / 24 + 1 = 337 stubs.
constexpr uint32_t kFirstStub = 0x100281B0u;
constexpr uint32_t kLastStub = 0x1002A130u;

// For example, 0x100281C8 is a slot but 0x100281C0 is not, since its offset of 16 isn't a multiple
// of 24.
bool is_stub_slot(uint32_t address) {
    return address >= kFirstStub && address <= kLastStub && (address - kFirstStub) % 24 == 0;
}

// Arm numbers start at 1, so arm n sits at index n - 1. Every arm serves at least one stub.
TEST(DispatchTable, ArmsAreNumberedInWalkOrderAndServeOnlyStubSlots) {
    for (size_t i = 0; i < kDispatchArmCount; ++i) {
        const DispatchArm& arm = kDispatchArms[i];
        EXPECT_EQ(arm.number, i + 1) << arm.name;
        ASSERT_GT(arm.stubs.count, 0u) << "arm " << arm.number;
        for (uint32_t k = 0; k < arm.stubs.count; ++k)
            EXPECT_TRUE(is_stub_slot(arm.stubs.first[k]))
                << "arm " << arm.number << " stub " << hex(arm.stubs.first[k]);
    }
}

// The table and the bridges together serve 157 of the 337 stubs.
TEST(DispatchTable, ArmsAndBridgesServeExactly157Stubs) {
    GuestState state{};  // r3 = 0: the menu bridge keeps any ReleaseResource
    MenuRuntime menus{};
    std::set<uint32_t> served;
    // The set counts a stub once even when an arm and a bridge both list it.
    for (const DispatchArm& arm : kDispatchArms)
        served.insert(arm.stubs.first, arm.stubs.first + arm.stubs.count);
    for (uint32_t stub = kFirstStub; stub <= kLastStub; stub += 24) {
        // Every stub slot is walked and asked of all three bridges.
        if (menu_bridge_keeps(menus, state, stub) || resource_bridge_lists(stub) || memory_bridge_lists(stub))
            served.insert(stub);
    }
    EXPECT_EQ(served.size(), 157u);
}

TEST(DispatchTable, WindowStubsFormThreeGroupsOf1And18And23) {
    // kWindowGroup2 is 1 and kWindowGroup3 is 19, so the groups are indices 0, 1 to 18 and 19 to
    // 41, giving 42 stubs.
    EXPECT_EQ(kWindowGroup2 - 0, 1u);
    EXPECT_EQ(kWindowGroup3 - kWindowGroup2, 18u);
    EXPECT_EQ(kWindowStubCount - kWindowGroup3, 23u);
    EXPECT_EQ(kWindowStubs[0], 0x1002A118u);
    EXPECT_EQ(kWindowStubs[kWindowGroup2], 0x10028888u);
    EXPECT_EQ(kWindowStubs[kWindowGroup3], 0x10028E40u);
    const std::set<uint32_t> distinct(kWindowStubs.begin(), kWindowStubs.end());
    EXPECT_EQ(distinct.size(), kWindowStubCount);
    // Index 36 is arm 37, whose stub list must be kWindowStubs itself, not a copy.
    const DispatchArm& window = kDispatchArms[36];
    EXPECT_EQ(window.stubs.first, kWindowStubs.data());
    EXPECT_EQ(window.stubs.count, kWindowStubCount);
}

// Every arm has its service.
TEST(DispatchTable, EveryArmHasItsService) {
    for (const DispatchArm& arm : kDispatchArms)
        EXPECT_NE(arm.service, nullptr) << "arm " << arm.number << " " << arm.name;
}

TEST(DispatchTable, OwnCompletionArmsAreTheBridgingOnes) {
    const std::set<uint32_t> own = {12, 26, 32, 37, 43, 47, 48};
    const std::set<uint32_t> faultIsTwo = {7, 80, 81};
    for (const DispatchArm& arm : kDispatchArms) {
        // Both directions are checked: these seven arms and no others complete on their own, and
        // only arms 7, 80 and 81 answer 2 on a TOC fault.
        EXPECT_EQ(arm.toc == TocStore::kOwnCompletion, own.count(arm.number) == 1) << "arm " << arm.number;
        EXPECT_EQ(arm.toc == TocStore::kBeforeServiceFaultIsTwo, faultIsTwo.count(arm.number) == 1)
            << "arm " << arm.number;
    }
}

}  // namespace
