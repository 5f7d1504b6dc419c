// Destruction: every descriptor and host buffer the session owns is released
// (descriptors counted in /proc/self/fd, buffers checked by the leak
// sanitizer), borrowed descriptors stay open, and host audio is stopped once
// before the stream is unbound.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "guest/core/guest_memory.h"
#include "session/exploration.h"
#include "session/exploration_teardown.h"
#include "tests/session/audio_test_support.h"
#include "toolbox/quickdraw/gworld_create.h"
#include "toolbox/files/preferences_file.h"

namespace {

using session_test::AudioGround;
using session_test::FakeAudioHost;

constexpr uint32_t kSpecAddress = 0x10310000u;
constexpr int kOwnedDescriptors = 6;  // Levels, Music, Music Plugs, two files, the preferences file

bool descriptor_open(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

uint8_t* owned_fork(size_t length) {
    auto* bytes = static_cast<uint8_t*>(std::malloc(length));
    std::memset(bytes, 0x3C, length);
    return bytes;
}

class DestroyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(ground.session, nullptr);
        descriptorsBefore = count_open_descriptors();
    }

    Exploration* session() { return ground.session; }
    GuestState& state() { return ground.state(); }

    // Brings the session to where live play leaves it: every kind of owned
    // descriptor and buffer in use, a GWorld, a menu model, the preferences
    // file open, and host audio connected to a bound stream.
    void populate() {
        Exploration* s = session();
        exploration_configure_startup(s, ground.dataFolder.fd());
        ASSERT_EQ(exploration_enable_gworld_test(s, &state()), 0);

        s->currentDirectory.levelsFd = ground.gameFolder.open_folder("Levels");
        s->musicFolderFd = ground.gameFolder.open_folder("Music");
        s->pluginsFolderFd = ground.gameFolder.open_folder("Music Plugs");
        ASSERT_EQ(macos_level_catalog_open(&s->levelsCatalog, s->currentDirectory.levelsFd), 0);
        ASSERT_EQ(macos_level_catalog_open(&s->musicCatalog, s->musicFolderFd), 0);
        ASSERT_EQ(s->levelsCatalog.entryCount, 1u);
        ASSERT_EQ(s->musicCatalog.entryCount, 1u);
        for (int slot : {0, 5}) {
            s->openFiles[slot].fd = openat(s->currentDirectory.levelsFd, "Level 1", O_RDONLY | O_CLOEXEC);
            s->openFiles[slot].isOpen = 1;
        }
        // A closed slot that happens to hold a borrowed number is never closed.
        s->openFiles[9].fd = ground.dataFolder.fd();

        s->pluginFork = owned_fork(100);
        s->soundsFork = owned_fork(200);
        s->spritesFork = owned_fork(300);
        s->titlesFork = owned_fork(400);

        open_preferences();
        ASSERT_EQ(
            classic_gworld_create(&s->gworld, &s->zoneC, &state(), 0, 0, 480, 640, s->gworld.colorTable), 0);
        ASSERT_EQ(classic_menu_load_handle(&s->menus, &s->resources, &s->zoneA, &state(), 3), 0);
        ASSERT_NE(s->menus.handles[0].ownModel, nullptr);

        ASSERT_EQ(ground.start_stream(), 0);
        host.during_stop = [this] { bindingActiveAtStop.push_back(session()->streamBinding.active); };
        ASSERT_EQ(exploration_connect_audio(s, &state(), FakeAudioHost::launch, FakeAudioHost::stop, &host),
                  0);
        ASSERT_EQ(count_open_descriptors(), descriptorsBefore + kOwnedDescriptors);
    }

    // FSpOpenResFile of an empty "Mazzle Data" for writing, as the game's first save does.
    void open_preferences() {
        Exploration* s = session();
        std::vector<uint8_t> image(kPreferencesEmptyImageBytes);
        preferences_image_build(image.data(), image.size(), nullptr);
        ground.dataFolder.write_file("Mazzle Data", image);
        ground.memory.write16(kSpecAddress, 0xFFF7);  // vRefNum -9
        ground.memory.write32(kSpecAddress + 2, 4);   // parID
        ground.memory.write_bytes(kSpecAddress + 6, pascal_bytes("Mazzle Data"));
        const uint32_t r3 = state().r[3], r4 = state().r[4];
        state().r[3] = kSpecAddress;
        state().r[4] = 2;
        ASSERT_EQ(classic_preferences_open(&state(), &s->preferencesFolder, &s->resources,
                                           &s->preferencesFile, 2, &s->resError),
                  0);
        ASSERT_EQ(s->preferencesFile.isOpen, 1u);
        state().r[3] = r3;
        state().r[4] = r4;
    }

    AudioGround ground;
    FakeAudioHost host;
    std::vector<uint32_t> bindingActiveAtStop;
    int descriptorsBefore = 0;
};

TEST_F(DestroyTest, ClosesOwnedDescriptorsAndKeepsBorrowedOnesOpen) {
    populate();
    ground.destroy();
    EXPECT_EQ(count_open_descriptors(), descriptorsBefore);
    EXPECT_TRUE(descriptor_open(ground.gameFolder.fd())) << "the borrowed game folder was closed";
    EXPECT_TRUE(descriptor_open(ground.dataFolder.fd())) << "the borrowed data folder was closed";
    EXPECT_EQ(host.stopCalls, 1);
    ASSERT_EQ(bindingActiveAtStop.size(), 1u);
    EXPECT_EQ(bindingActiveAtStop[0], 1u) << "the stream was unbound before host audio stopped";
}

TEST_F(DestroyTest, TeardownUnbindsTheStreamAndFreesTheGWorld) {
    populate();
    Exploration* s = session();
    exploration_release(s, &state());
    EXPECT_EQ(host.stopCalls, 1);
    EXPECT_EQ(s->streamBinding.active, 0u);
    EXPECT_EQ(s->stream.active, 0u);
    for (const RoutineDescriptorEntry& entry : s->routineDescriptors) {
        EXPECT_EQ(entry.useCount, 0) << "descriptor " << session_test::hex(entry.upp) << " still pinned";
    }
    for (uint32_t i = 0; i < kHeapMaxMasters; ++i) {
        EXPECT_EQ(s->zoneC.handleBlocks[i].live, 0u) << "zone C handle slot " << i;
    }
    for (uint32_t i = 0; i < kHeapPointerSlots; ++i) {
        EXPECT_EQ(s->zoneC.pointerBlocks[i].live, 0u) << "zone C pointer slot " << i;
    }
    EXPECT_EQ(s->gworld.port, 0u);
    EXPECT_EQ(s->gworld.colorTable, 0u);
    EXPECT_EQ(s->pluginFork, nullptr);
    EXPECT_EQ(s->soundsFork, nullptr);
    EXPECT_EQ(s->spritesFork, nullptr);
    EXPECT_EQ(s->titlesFork, nullptr);
    EXPECT_EQ(s->levelsCatalog.entries, nullptr);
    EXPECT_EQ(s->musicCatalog.entries, nullptr);
    EXPECT_EQ(s->musicFolderFd, -1);
    EXPECT_EQ(s->pluginsFolderFd, -1);
    EXPECT_EQ(s->preferencesFile.isOpen, 0u);
    EXPECT_EQ(classic_res_file_index(&s->resources, kResRefPreferences), -1)
        << "the chain still points at the freed preferences image";
    EXPECT_EQ(s->menus.handles[0].ownModel, nullptr);
    EXPECT_EQ(count_open_descriptors(), descriptorsBefore);
    // The hooks stay; drop them so the final destroy does not stop again.
    s->audioStop = nullptr;
}

TEST_F(DestroyTest, DestroyWithoutAudioCallsNoHookAndNullIsIgnored) {
    ground.destroy();
    EXPECT_EQ(host.stopCalls, 0);
    EXPECT_EQ(count_open_descriptors(), descriptorsBefore);
    exploration_destroy(nullptr, &state());
}

}  // namespace
