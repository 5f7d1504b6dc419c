// What every set-up refuses, and what a refused or failing set-up leaves:
// a repeated call keeps the first state, a failing one leaves exactly what
// it had made so far.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "session/exploration.h"
#include "tests/session/session_test_support.h"
#include "toolbox/quickdraw/device.h"

namespace {

using session_test::hex;
using session_test::image_of;
using session_test::SessionGround;

// Each test gets a fresh ground whose session is made from the default fork; the ground's
// destructor destroys that session when the test ends.
class SetupRefusalTest : public ::testing::Test {
  protected:
    // An assertion in SetUp stops the test before its body runs, so no test body sees a null
    // session.
    void SetUp() override { ASSERT_NE(ground.create(), nullptr); }

    Exploration* session() { return ground.session; }
    GuestState& state() { return ground.state(); }

    // Zone B comes with the plug-in image of exactly kPluginImageLength bytes and must answer 0.
    // Tests then compare the session's pluginImage with plugin.data(), so the session keeps the
    // pointer and the vector has to outlive it.
    void enable_zone_b() {
        ASSERT_EQ(exploration_enable_mod_plugin(session(), &state(), plugin.data(), plugin.size()), 0);
    }

    SessionGround ground;
    // The 0x11 fill sets this image apart from the 0x77 image that later tests offer as a second
    // one.
    std::vector<uint8_t> plugin = image_of(kPluginImageLength, 0x11);
};

// ---- Creation ----

TEST(ExplorationCreateTest, RefusesWhatItCannotStandOn) {
    GuestMemoryFixture memory;
    TempFolder folder;
    const ResourceFork good = session_test::game_fork();
    ResourceFork damaged = session_test::game_fork();
    // The header now points the map far past the fork's end, so the Resource Manager refuses to
    // open it.
    damaged.set(ForkField::HeaderMapOffset, 0x7FFFFFF0u);  // the map lies beyond the fork
    // This memory runs from 0x10000000 for 0x20000 bytes and ends at 0x10020000. That is below
    // 0x10030000, where zone A begins once a session is made.
    GuestMemoryFixture tiny(0x10000000u, 0x20000u);        // ends below zone A

    struct Case {
        const char* name;
        GuestState* state;
        const uint8_t* fork;
        uint64_t length;
    };
    // Each case breaks one argument and keeps the rest valid. "No fork" still passes the good
    // length, so only the null pointer is at fault.
    const Case cases[] = {
        {"fork the Resource Manager refuses", &memory.state(), damaged.data(), damaged.size()},
        {"no fork", &memory.state(), nullptr, good.size()},
        {"no guest state", nullptr, good.data(), good.size()},
        {"zone A outside guest memory", &tiny.state(), good.data(), good.size()},
    };
    // Every case must give a null session. Destroy is called on each result whatever it was.
    for (const Case& c : cases) {
        Exploration* session = exploration_create(c.state, folder.fd(), c.fork, c.length);
        EXPECT_EQ(session, nullptr) << c.name;
        exploration_destroy(session, c.state);
    }
}

// ---- Zone B and the plug-in image ----

TEST_F(SetupRefusalTest, PluginImageOfAnotherLengthOrARepeatIsRefused) {
    enable_zone_b();
    // The zone is copied by value so that each refused call can be checked to leave its bytes
    // unchanged.
    const ClassicHeap zoneBefore = session()->zoneB;
    const std::vector<uint8_t> shorter = image_of(kPluginImageLength - 1);
    const std::vector<uint8_t> longer = image_of(kPluginImageLength + 1);
    const std::vector<uint8_t> second = image_of(kPluginImageLength, 0x77);
    struct Case {
        const char* name;
        Exploration* session;
        GuestState* state;
        const uint8_t* image;
        uint64_t length;
    };
    // The first two cases are one byte short and one byte over. The third has the right length but
    // comes after a plug-in is already recorded. The last three null out one argument each.
    const Case cases[] = {
        {"10,790 bytes", session(), &state(), shorter.data(), shorter.size()},
        {"10,792 bytes", session(), &state(), longer.data(), longer.size()},
        {"a second image", session(), &state(), second.data(), second.size()},
        {"no image", session(), &state(), nullptr, kPluginImageLength},
        {"no guest state", session(), nullptr, second.data(), second.size()},
        {"no session", nullptr, &state(), second.data(), second.size()},
    };
    for (const Case& c : cases) {
        // Every refusal answers 2 and leaves the first image and zone B exactly as they were.
        EXPECT_EQ(exploration_enable_mod_plugin(c.session, c.state, c.image, c.length), 2) << c.name;
        EXPECT_EQ(session()->pluginImage, plugin.data()) << c.name;
        EXPECT_EQ(std::memcmp(&session()->zoneB, &zoneBefore, sizeof zoneBefore), 0) << c.name;
    }
}

// Guest memory that ends inside zone B's range gives answer 1, which is kept apart from 2, the
// answer for bad arguments or a repeat. Nothing is recorded: pluginImage stays null and its length
// 0.
TEST_F(SetupRefusalTest, ZoneBThatCannotBeMadeAnswersOneAndRecordsNothing) {
    // This second ground is local to the test and destroys its own session at the end. The
    // fixture's session is not used.
    SessionGround small(0x500000u);  // guest memory that ends inside zone B's range
    Exploration* session = small.create();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(exploration_enable_mod_plugin(session, &small.state(), plugin.data(), plugin.size()), 1);
    EXPECT_EQ(session->pluginImage, nullptr);
    EXPECT_EQ(session->pluginImageLength, 0u);
}

// ---- Window ----

TEST_F(SetupRefusalTest, WindowPassesThePreparationStatusAndRefusesARepeat) {
    enable_zone_b();
    EXPECT_EQ(exploration_enable_window_test(nullptr, &state()), 2);
    EXPECT_EQ(exploration_enable_window_test(session(), nullptr), 2);
    // No main device yet: the preparation refuses and the switch stays off.
    EXPECT_EQ(exploration_enable_window_test(session(), &state()), 2);
    EXPECT_EQ(session()->windowEnabled, 0u);

    // The block is seeded as 640 by 480 at depth 8, as the game's GetMainDevice would leave it.
    ASSERT_EQ(classic_qd_seed_device_metadata(&state(), kMainDeviceBlock, 640, 480, 8), 0);
    ASSERT_EQ(exploration_enable_window_test(session(), &state()), 0);
    const PixelBlock first = session()->windowState.screenPixels;
    EXPECT_NE(first.address, 0u);
    // Even with the screen buffer gone (NewCWindow takes it over), a second
    // set-up is refused and attaches nothing new.
    session()->windowState.screenPixels = PixelBlock{};
    // The repeat is refused even with the screen buffer cleared. So what marks the window as set
    // up is something other than screenPixels, and windowEnabled stays 1.
    EXPECT_EQ(exploration_enable_window_test(session(), &state()), 2);
    EXPECT_EQ(session()->windowState.screenPixels.address, 0u);
    EXPECT_EQ(session()->windowEnabled, 1u);
}

// ---- Pictures ----

struct PictureSetup {
    const char* name;
    uint64_t length;
    std::function<int(Exploration*, GuestState*, const uint8_t*, uint64_t)> call;
    std::function<const uint8_t*(const Exploration&)> recorded;
};

// Only the loading preview uses the guest state. It also needs zone B, so the tests below enable
// zone B first.
std::vector<PictureSetup> picture_setups() {
    return {
        {"picture 1000", kPicturePreviewLength,
         [](Exploration* s, GuestState*, const uint8_t* i, uint64_t n) {
             return exploration_set_picture_preview(s, i, n);
         },
         [](const Exploration& s) { return s.windowState.picturePreview; }},
        {"picture 1 (loading)", kLoadingPreviewLength,
         [](Exploration* s, GuestState* g, const uint8_t* i, uint64_t n) {
             return exploration_enable_loading_preview(s, g, i, n);
         },
         [](const Exploration& s) { return s.windowState.loadingPreview; }},
        {"picture 0 (title)", kTitlePreviewLength,
         [](Exploration* s, GuestState*, const uint8_t* i, uint64_t n) {
             return exploration_set_title_preview(s, i, n);
         },
         [](const Exploration& s) { return s.windowState.titlePreview; }},
    };
}

// For each row, four bad calls are refused and record nothing: no session, no image, one byte
// short, one byte over. Then the first right-length image is taken, and a second one is refused
// without replacing it.
TEST_F(SetupRefusalTest, PictureOfAnotherLengthIsRefusedAndASecondKeepsTheFirst) {
    enable_zone_b();
    for (const PictureSetup& setup : picture_setups()) {
        const std::vector<uint8_t> first = image_of(setup.length, 0x01);
        const std::vector<uint8_t> second = image_of(setup.length, 0x02);
        const std::vector<uint8_t> shorter = image_of(setup.length - 1);
        const std::vector<uint8_t> longer = image_of(setup.length + 1);
        EXPECT_EQ(setup.call(nullptr, &state(), first.data(), first.size()), 2) << setup.name;
        EXPECT_EQ(setup.call(session(), &state(), nullptr, setup.length), 2) << setup.name;
        EXPECT_EQ(setup.call(session(), &state(), shorter.data(), shorter.size()), 2) << setup.name;
        EXPECT_EQ(setup.call(session(), &state(), longer.data(), longer.size()), 2) << setup.name;
        EXPECT_EQ(setup.recorded(*session()), nullptr) << setup.name;

        ASSERT_EQ(setup.call(session(), &state(), first.data(), first.size()), 0) << setup.name;
        EXPECT_EQ(setup.call(session(), &state(), second.data(), second.size()), 2) << setup.name;
        EXPECT_EQ(setup.recorded(*session()), first.data()) << setup.name;
        // The images are borrowed; the test's vectors go out of scope, so forget them.
        session()->windowState.picturePreview = nullptr;
        session()->windowState.loadingPreview = nullptr;
        session()->windowState.titlePreview = nullptr;
    }
}

TEST_F(SetupRefusalTest, LoadingPictureWithAllMastersMakesNoMoreMastersCall) {
    enable_zone_b();
    // A MoreMasters call at 1,024 would set memFullErr and fail the set-up.
    session()->zoneB.masterCount = 1024;
    const std::vector<uint8_t> loading = image_of(kLoadingPreviewLength);
    ASSERT_EQ(exploration_enable_loading_preview(session(), &state(), loading.data(), loading.size()), 0);
    EXPECT_EQ(session()->zoneB.memError, 0);
    EXPECT_EQ(session()->windowState.liveStage, 1u);
    session()->windowState.loadingPreview = nullptr;
}

TEST_F(SetupRefusalTest, FailingMoreMastersKeepsTheMastersAddedSoFar) {
    enable_zone_b();
    // A count off the 64 grid reaches the Memory Manager's limit part way:
    // 872 -> 936 -> 1,000, and the third call fails with memFullErr.
    session()->zoneB.masterCount = 872;
    const std::vector<uint8_t> loading = image_of(kLoadingPreviewLength);
    // The set-up answers 2. The 1,000 masters stay, but no loading picture is recorded and the
    // live stage stays off.
    EXPECT_EQ(exploration_enable_loading_preview(session(), &state(), loading.data(), loading.size()), 2);
    EXPECT_EQ(session()->zoneB.masterCount, 1000u);
    EXPECT_EQ(session()->windowState.loadingPreview, nullptr);
    EXPECT_EQ(session()->windowState.liveStage, 0u);
}

TEST_F(SetupRefusalTest, LoadingPictureBeforeZoneBIsRefused) {
    const std::vector<uint8_t> loading = image_of(kLoadingPreviewLength);
    // Without zone B the loading set-up is refused before any masters are added, so the count
    // stays 0.
    EXPECT_EQ(exploration_enable_loading_preview(session(), &state(), loading.data(), loading.size()), 2);
    EXPECT_EQ(session()->zoneB.masterCount, 0u);
    EXPECT_EQ(session()->windowState.liveStage, 0u);
    EXPECT_EQ(exploration_enable_loading_preview(session(), nullptr, loading.data(), loading.size()), 2);
}

// ---- GWorld ----

TEST_F(SetupRefusalTest, GWorldBeforeAnyResourceFileIsRefusedWithoutZoneC) {
    // The game fork opened at creation has refNum 1. Removing it leaves no resource file open.
    ASSERT_EQ(classic_res_remove_file(&session()->resources, 1), 0);
    EXPECT_EQ(exploration_enable_gworld_test(session(), &state()), 2);
    // The refusal comes before zone C is made, so its heapEnd stays 0.
    EXPECT_EQ(session()->zoneC.heapEnd, 0u) << "zone C was made";
    EXPECT_EQ(exploration_enable_gworld_test(nullptr, &state()), 2);
    EXPECT_EQ(exploration_enable_gworld_test(session(), nullptr), 2);
}

// The fork is built without 'clut' 128, so the colour table lookup fails.
TEST(GWorldSetupTest, MissingClutLeavesZoneCMadeAndRegistersUnchanged) {
    SessionGround ground;
    Exploration* session = ground.create(session_test::game_fork(false));
    ASSERT_NE(session, nullptr);
    GuestState& state = ground.state();
    // The whole guest state is copied so that every general register can be compared after the
    // failed call.
    const GuestState before = state;
    EXPECT_EQ(exploration_enable_gworld_test(session, &state), 2);
    EXPECT_EQ(std::memcmp(before.r, state.r, sizeof state.r), 0) << "r3 " << hex(state.r[3]);
    // Zone C stays made at 0x10080000 to 0x10180000 although the set-up failed. No colour table or
    // current directory is recorded.
    EXPECT_EQ(session->zoneC.zoneBase, 0x10080000u);
    EXPECT_EQ(session->zoneC.heapEnd, 0x10180000u);
    EXPECT_EQ(session->gworldEnabled, 0u);
    EXPECT_EQ(session->gworld.colorTable, 0u);
    EXPECT_EQ(session->currentDirectory.volume, nullptr);
}

// The session is made with no game folder descriptor (-1), so the directory step of the GWorld
// set-up fails. The fork bytes are held by the ground, which destroys the session at the end.
TEST(GWorldSetupTest, FailingDirectorySetUpGivesTheClutHandleBack) {
    SessionGround ground;
    const ResourceFork fork = session_test::game_fork();
    ground.forkBytes = fork.bytes;
    ground.session =
        exploration_create(&ground.state(), -1, ground.forkBytes.data(), ground.forkBytes.size());
    Exploration* session = ground.session;
    ASSERT_NE(session, nullptr);
    GuestState& state = ground.state();
    const uint32_t r3 = state.r[3];
    EXPECT_EQ(exploration_enable_gworld_test(session, &state), 2);
    // The guest's r3 is given back unchanged even though the set-up got as far as the colour
    // table.
    EXPECT_EQ(state.r[3], r3);
    EXPECT_EQ(session->gworldEnabled, 0u);
    EXPECT_EQ(session->gworld.colorTable, 0u);
    // No zone C handle slot may stay live, which shows the 'clut' handle taken before the
    // directory step was released.
    for (uint32_t i = 0; i < kHeapMaxMasters; ++i) {
        EXPECT_EQ(session->zoneC.handleBlocks[i].live, 0u) << "zone C handle slot " << i << " still live";
    }
}

// A second set-up after a success is refused. The colour table handle and every byte of zone C
// stay as they were.
TEST_F(SetupRefusalTest, SecondGWorldSetUpKeepsTheFirstColourTable) {
    ASSERT_EQ(exploration_enable_gworld_test(session(), &state()), 0);
    const uint32_t clut = session()->gworld.colorTable;
    const ClassicHeap zoneBefore = session()->zoneC;
    EXPECT_EQ(exploration_enable_gworld_test(session(), &state()), 2);
    EXPECT_EQ(session()->gworld.colorTable, clut);
    EXPECT_EQ(std::memcmp(&session()->zoneC, &zoneBefore, sizeof zoneBefore), 0) << "zone C was made afresh";
}

// A failed set-up does not count as done. Once the descriptor is restored, the same call succeeds
// and records a colour table.
TEST_F(SetupRefusalTest, GWorldAfterAFailureMakesZoneCAfresh) {
    // First attempt: the directory cannot be set up (no game folder).
    const int32_t folder = session()->gameFolder.dirFd;
    session()->gameFolder.dirFd = -1;
    ASSERT_EQ(exploration_enable_gworld_test(session(), &state()), 2);
    session()->gameFolder.dirFd = folder;
    ASSERT_EQ(exploration_enable_gworld_test(session(), &state()), 0);
    EXPECT_EQ(session()->gworldEnabled, 1u);
    EXPECT_NE(session()->gworld.colorTable, 0u);
}

}  // namespace
