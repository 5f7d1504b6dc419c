// The host's start-up order walked from creation to live input, checking
// after every step exactly which stage switches are on.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "guest/core/guest_memory.h"
#include "session/exploration.h"
#include "tests/session/session_test_support.h"
#include "toolbox/quickdraw/device.h"

namespace {

using session_test::hex;
using session_test::image_of;
using session_test::SessionGround;

// The enumerators are in the host's start-up order, and expect_switches_after compares steps with
// <= and <, so that order is load-bearing. kNever sorts after every real step, so an off step of
// kNever never turns a switch off.
enum Step {
    kCreated,
    kStartup,
    kLiveClock,
    kModPlugin,
    kContinuation,
    kWindow,
    kPicture,
    kLoading,
    kTitle,
    kGWorld,
    kLiveInput,
    kNever,
};

struct SwitchRow {
    const char* name;
    Step on;            // the step that switches it on
    Step off = kNever;  // the step that switches it off again
    // Reads from the session whether this switch is on.
    std::function<bool(const Exploration&)> read;
};

std::vector<SwitchRow> switch_rows() {
    // Wraps a pointer to a uint32_t member of Exploration into a reader that reports whether the
    // member is nonzero.
    auto word = [](uint32_t Exploration::*member) {
        return [member](const Exploration& s) { return s.*member != 0; };
    };
    return {
        {"drawHook", kStartup, kNever,
         [](const Exploration& s) {
             // The hook counts as on only when both the function and its context point at this
             // session.
             return s.menus.drawHook == exploration_draw && s.menus.drawHookContext == &s;
         }},
        {"virtualAudioEnabled", kStartup, kNever, word(&Exploration::virtualAudioEnabled)},
        {"preferencesFolder.enabled", kStartup, kNever,
         [](const Exploration& s) { return s.preferencesFolder.enabled != 0; }},
        {"missingPrefsEnabled", kStartup, kNever, word(&Exploration::missingPrefsEnabled)},
        {"createPrefsEnabled", kStartup, kNever, word(&Exploration::createPrefsEnabled)},
        {"reopenPrefsEnabled", kStartup, kNever, word(&Exploration::reopenPrefsEnabled)},
        {"fixedClock", kStartup, kLiveClock, word(&Exploration::fixedClock)},
        {"addResourceEnabled", kStartup, kNever, word(&Exploration::addResourceEnabled)},
        {"updateResourceEnabled", kStartup, kNever, word(&Exploration::updateResourceEnabled)},
        {"closeResourceEnabled", kStartup, kNever, word(&Exploration::closeResourceEnabled)},
        {"soundVersionEnabled", kStartup, kNever, word(&Exploration::soundVersionEnabled)},
        {"setVolumeEnabled", kStartup, kNever, word(&Exploration::setVolumeEnabled)},
        {"trapsEnabled", kStartup, kNever, word(&Exploration::trapsEnabled)},
        {"gestaltEnabled", kStartup, kNever, word(&Exploration::gestaltEnabled)},
        {"deviceEnabled", kStartup, kNever, word(&Exploration::deviceEnabled)},
        {"setRectEnabled", kStartup, kNever, word(&Exploration::setRectEnabled)},
        {"offsetRectEnabled", kStartup, kNever, word(&Exploration::offsetRectEnabled)},
        {"deviceListEnabled", kStartup, kNever, word(&Exploration::deviceListEnabled)},
        {"noGammaEnabled", kStartup, kNever, word(&Exploration::noGammaEnabled)},
        {"controlStripEnabled", kStartup, kNever, word(&Exploration::controlStripEnabled)},
        {"pluginImage", kModPlugin, kNever, [](const Exploration& s) { return s.pluginImage != nullptr; }},
        {"pluginResourcesEnabled", kContinuation, kNever, word(&Exploration::pluginResourcesEnabled)},
        {"soundAttributesEnabled", kContinuation, kNever, word(&Exploration::soundAttributesEnabled)},
        {"soundChannelEnabled", kContinuation, kNever, word(&Exploration::soundChannelEnabled)},
        {"audioStreamEnabled", kContinuation, kNever, word(&Exploration::audioStreamEnabled)},
        {"audioRestartEnabled", kContinuation, kNever, word(&Exploration::audioRestartEnabled)},
        {"pluginCallEnabled", kContinuation, kNever, word(&Exploration::pluginCallEnabled)},
        {"versionLockEnabled", kContinuation, kNever, word(&Exploration::versionLockEnabled)},
        {"windowEnabled", kWindow, kNever, word(&Exploration::windowEnabled)},
        {"picturePreview", kPicture, kNever,
         [](const Exploration& s) { return s.windowState.picturePreview != nullptr; }},
        {"loadingPreview", kLoading, kNever,
         [](const Exploration& s) { return s.windowState.loadingPreview != nullptr; }},
        {"liveStage", kLoading, kNever, [](const Exploration& s) { return s.windowState.liveStage != 0; }},
        {"titlePreview", kTitle, kNever,
         [](const Exploration& s) { return s.windowState.titlePreview != nullptr; }},
        {"gworldEnabled", kGWorld, kNever, word(&Exploration::gworldEnabled)},
        {"liveInput", kLiveInput, kNever, [](const Exploration& s) { return s.windowState.liveInput != 0; }},
    };
}

// Every switch is on exactly when the walk has passed its on step and not its off step.
void expect_switches_after(const Exploration& session, Step step) {
    for (const SwitchRow& row : switch_rows()) {
        // For fixedClock (on kStartup, off kLiveClock): after kStartup, kStartup <= kStartup and
        // kStartup < kLiveClock give true. After kModPlugin, kModPlugin < kLiveClock is false, so
        // the switch must read off.
        const bool expected = row.on <= step && step < row.off;
        EXPECT_EQ(row.read(session), expected) << row.name << " after step " << step;
    }
}

// The images are members so they outlive the session, which keeps their pointers. Each has its own
// fill byte.
class StageWalkTest : public ::testing::Test {
  protected:
    SessionGround ground;
    std::vector<uint8_t> plugin = image_of(kPluginImageLength, 0x11);
    std::vector<uint8_t> picture = image_of(kPicturePreviewLength, 0x22);
    std::vector<uint8_t> loading = image_of(kLoadingPreviewLength, 0x33);
    std::vector<uint8_t> title = image_of(kTitlePreviewLength, 0x44);
};

TEST_F(StageWalkTest, SwitchesFollowTheStartUpOrder) {
    GuestState& state = ground.state();
    Exploration* session = ground.create();
    ASSERT_NE(session, nullptr);
    // Right after creation no row's on step has passed, so every switch must be off.
    expect_switches_after(*session, kCreated);

    exploration_configure_startup(session, ground.dataFolder.fd());
    expect_switches_after(*session, kStartup);
    // The data folder becomes the preferences folder. It sits on the same vRefNum, -9, as the game
    // folder, with dirID 4 against the game folder's 3.
    EXPECT_EQ(session->preferencesFolder.dirFd, ground.dataFolder.fd());
    EXPECT_EQ(session->preferencesFolder.vRefNum, -9);
    EXPECT_EQ(session->preferencesFolder.dirID, 4);

    exploration_set_live_clock(session);
    expect_switches_after(*session, kLiveClock);

    ASSERT_EQ(exploration_enable_mod_plugin(session, &state, plugin.data(), plugin.size()), 0);
    expect_switches_after(*session, kModPlugin);
    // Zone B spans 0x10400000 to 0x10C00000, above zone C's 0x10080000 to 0x10180000.
    EXPECT_EQ(session->zoneB.zoneBase, 0x10400000u);
    EXPECT_EQ(session->zoneB.heapEnd, 0x10C00000u);
    EXPECT_EQ(session->pluginImageLength, kPluginImageLength);

    exploration_configure_continuation(session);
    expect_switches_after(*session, kContinuation);

    // The game's GetMainDevice has seeded the device block before the window set-up reads it.
    ASSERT_EQ(classic_qd_seed_device_metadata(&state, kMainDeviceBlock, 640, 480, 8), 0);
    ASSERT_EQ(exploration_enable_window_test(session, &state), 0);
    expect_switches_after(*session, kWindow);
    EXPECT_NE(session->windowState.screenPixels.address, 0u);

    ASSERT_EQ(exploration_set_picture_preview(session, picture.data(), picture.size()), 0);
    expect_switches_after(*session, kPicture);
    ASSERT_EQ(exploration_enable_loading_preview(session, &state, loading.data(), loading.size()), 0);
    expect_switches_after(*session, kLoading);
    // After the loading set-up, zone B holds 1,024 masters, the count that SetupRefusalTest starts
    // from to avoid a MoreMasters call.
    EXPECT_EQ(session->zoneB.masterCount, 1024u);
    ASSERT_EQ(exploration_set_title_preview(session, title.data(), title.size()), 0);
    expect_switches_after(*session, kTitle);

    // The state is copied so that the GWorld set-up can be shown to give back every general
    // register unchanged.
    const GuestState before = state;
    ASSERT_EQ(exploration_enable_gworld_test(session, &state), 0);
    expect_switches_after(*session, kGWorld);
    EXPECT_EQ(std::memcmp(before.r, state.r, sizeof state.r), 0)
        << "r3 " << hex(before.r[3]) << " became " << hex(state.r[3]);

    // 'clut' 128 now lives in a zone C handle with the fork's bytes.
    const uint32_t clut = session->gworld.colorTable;
    // The colour table handle lies in zone C below heapStart. Resolving it gives the block's guest
    // address and size.
    EXPECT_GE(clut, session->zoneC.zoneBase) << hex(clut);
    EXPECT_LT(clut, session->zoneC.heapStart) << hex(clut);
    EXPECT_EQ(session->zoneC.zoneBase, 0x10080000u);
    uint32_t address = 0, size = 0;
    ASSERT_EQ(classic_heap_resolve(&session->zoneC, &state, clut, &address, &size), 0) << hex(clut);
    const std::vector<uint8_t> expected = session_test::clut_bytes();
    // The block must hold the 8-byte header plus 256 entries of 8 bytes, 2,056 bytes in all,
    // matching the fork's resource byte for byte.
    ASSERT_EQ(size, expected.size());
    EXPECT_EQ(std::memcmp(guest_range(&state, address, size), expected.data(), size), 0);
    // The GWorld set-up makes the game folder, dirID 3, the current directory.
    EXPECT_EQ(exploration_directory_id(session), 3u);
    EXPECT_EQ(session->currentDirectory.volume, &session->gameFolder);

    exploration_set_live_input(session);
    expect_switches_after(*session, kLiveInput);
}

TEST_F(StageWalkTest, CreationFillsTheFixedMembers) {
    Exploration* session = ground.create();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->pluginsFolderFd, -1);
    EXPECT_EQ(session->musicFolderFd, -1);
    EXPECT_EQ(session->outputVolumes.firstVolume, 0x01000100u);
    EXPECT_EQ(session->outputVolumes.secondVolume, 0x01000100u);
    const VolumeNode& node = session->gameFolder;
    EXPECT_EQ(node.dirFd, ground.gameFolder.fd());
    EXPECT_EQ(node.wdRefNum, -42);
    EXPECT_EQ(node.vRefNum, -9);
    EXPECT_EQ(node.parentID, 2);
    EXPECT_EQ(node.dirID, 3);
    EXPECT_STREQ(node.folderName, "Mazzle Dorudo");
    EXPECT_EQ(session->menus.appendResAllowed, 1u);
    // Zone A ends at 0x10040000, the address where the screen record's base begins.
    EXPECT_EQ(session->screenRecord.baseAddr, 0x10040000u);
    EXPECT_EQ(session->screenRecord.capacity, 38400u);
    EXPECT_EQ(session->screenRecord.width, 640u);
    EXPECT_EQ(session->screenRecord.height, 480u);
    EXPECT_EQ(session->zoneA.zoneBase, 0x10030000u);
    EXPECT_EQ(session->zoneA.heapEnd, 0x10040000u);
    ASSERT_EQ(session->resources.fileCount, 1u);
    EXPECT_EQ(session->resources.files[session->resources.currentFile].refNum, 1);
    // The one open resource file is the fork itself, refNum 1, and its bytes match those the
    // session was made from.
    EXPECT_EQ(exploration_resource_matches(session, 1, ground.forkBytes.data(), ground.forkBytes.size()), 1u);
    // Zones B and C and the audio hooks do not exist yet.
    EXPECT_EQ(session->zoneB.heapEnd, 0u);
    EXPECT_EQ(session->zoneC.heapEnd, 0u);
    EXPECT_EQ(session->audioLaunch, nullptr);
    EXPECT_EQ(session->audioStop, nullptr);
    EXPECT_EQ(session->audioContext, nullptr);
}

TEST_F(StageWalkTest, StageConfigurationsIgnoreANullSession) {
    // Every stage call takes a null session without effect. Draw answers 1 when it has neither
    // argument.
    exploration_configure_startup(nullptr, 3);
    exploration_configure_continuation(nullptr);
    exploration_set_live_clock(nullptr);
    exploration_set_live_input(nullptr);
    exploration_enable_preferences(nullptr, 3);
    EXPECT_EQ(exploration_draw(nullptr, nullptr), 1);
}

// Draw answers 0 only when both the context and the menu runtime are non-null. Any pointer serves
// as the context here.
TEST(ExplorationDrawTest, AnswersZeroOnlyWithBothArguments) {
    MenuRuntime runtime{};
    int context = 0;
    EXPECT_EQ(exploration_draw(&context, &runtime), 0);
    EXPECT_EQ(exploration_draw(nullptr, &runtime), 1);
    EXPECT_EQ(exploration_draw(&context, nullptr), 1);
}

}  // namespace
