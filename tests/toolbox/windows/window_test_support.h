// A prepared screen and a window for the window, drawing, loading-bar and
// bridge tests: guest memory with the main device block, zone B, the game's
// resource fork holding a synthetic 'clut' 128, the GWorld record, a
// palette, and helpers that call the bridge the way the dispatcher does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/kit/guest_memory_fixture.h"
#include "tests/kit/resource_fork_builder.h"
#include "toolbox/quickdraw/device.h"
#include "toolbox/windows/bridge.h"

namespace window_test {

inline constexpr uint32_t kZoneBBase = 0x10300000u;
inline constexpr uint32_t kZoneBLength = 0x200000u;
inline constexpr uint32_t kCallerStack = 0x10080000u;
inline constexpr uint32_t kReturnAddress = 0x10004443u;
inline constexpr uint32_t kToc = 0x1002A3A0u;
inline constexpr uint32_t kScratch = 0x10002000u;  // rectangles, titles, records
inline constexpr uint32_t kPixMapAddress = 0x1004B046u;
inline constexpr uint32_t kScreenBytes = 640u * 480u;

inline std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// 'clut' 128: seed, flags, ctSize 255, then 256 ColorSpecs.
inline std::vector<uint8_t> clut_bytes() {
    std::vector<uint8_t> bytes(8 + 256 * 8, 0);
    bytes[6] = 0x00;
    bytes[7] = 0xFF;
    for (uint32_t i = 0; i < 256; ++i) {
        uint8_t* color_spec = bytes.data() + 8 + 8 * i;
        color_spec[1] = static_cast<uint8_t>(i);
        color_spec[2] = color_spec[3] = static_cast<uint8_t>(255 - i);
        color_spec[4] = color_spec[5] = static_cast<uint8_t>(i * 7);
        color_spec[6] = color_spec[7] = static_cast<uint8_t>(i * 13);
    }
    return bytes;
}

struct WindowGuest {
    explicit WindowGuest(uint32_t zone_length = kZoneBLength, bool with_clut = true)
        : zone(std::make_unique<ClassicHeap>()),
          resources(std::make_unique<ClassicResources>()),
          palette(std::make_unique<DisplayPalette>()) {
        GuestState& s = state();
        s.r[1] = kCallerStack;
        s.r[2] = kToc;
        s.lr = kReturnAddress;
        seed_status = classic_qd_seed_device_metadata(&s, kMainDeviceBlock, 640, 480, 8);
        zone_status = classic_heap_init(zone.get(), &s, kZoneBBase, zone_length);
        std::memset(resources.get(), 0, sizeof *resources);
        ResourceForkBuilder builder;
        builder.add(fork_type("PICT"), 1, std::vector<uint8_t>(16, 0x11));
        if (with_clut) builder.add(fork_type("clut"), 128, clut_bytes());
        fork = builder.build();
        open_status = classic_res_open(resources.get(), fork.data(), fork.size(), kResRefGame);
        std::memset(palette.get(), 0, sizeof *palette);
    }

    GuestState& state() { return memory.state(); }

    int prepare() { return window_exploration_prepare(&window, zone.get(), &state()); }

    // Calls the bridge at `stub`; *pc_out receives the program counter afterwards.
    int bridge(uint32_t stub, uint32_t* pc_out = nullptr) {
        uint32_t pc = stub;
        const int status = window_exploration_bridge(&window, zone.get(), resources.get(), &gworld,
                                                     palette.get(), &state(), &pc);
        if (pc_out != nullptr) *pc_out = pc;
        return status;
    }

    void write_rect(uint32_t address, int32_t top, int32_t left, int32_t bottom, int32_t right) {
        memory.write16(address, static_cast<uint16_t>(top));
        memory.write16(address + 2, static_cast<uint16_t>(left));
        memory.write16(address + 4, static_cast<uint16_t>(bottom));
        memory.write16(address + 6, static_cast<uint16_t>(right));
    }

    // Registers of the game's NewCWindow call, bounds and empty title in scratch memory.
    void new_window_arguments() {
        write_rect(kScratch, 0, 0, 480, 640);
        memory.write8(kScratch + 8, 0);
        GuestState& s = state();
        s.r[3] = 0;
        s.r[4] = kScratch;
        s.r[5] = kScratch + 8;
        s.r[6] = 1;
        s.r[7] = 2;
        s.r[8] = 0xFFFFFFFFu;
        s.r[9] = 0;
        s.r[10] = 0;
    }

    // Prepares the screen and makes the window; the window's port is current.
    bool open_window() {
        if (prepare() != 0) return false;
        new_window_arguments();
        if (bridge(window_stubs::kNewCWindow) != 0) return false;
        gworld.currentPort = window.windowPort;
        return true;
    }

    uint8_t* screen() { return state().bytes + (window.windowPixels.address - kGuestBase); }

    // Region box as (top, left, bottom, right).
    std::vector<int32_t> region_box(uint32_t handle) {
        const uint32_t block = memory.read32(handle);
        std::vector<int32_t> box;
        for (uint32_t i = 0; i < 4; ++i)
            box.push_back(static_cast<int16_t>(memory.read16(block + 2 + 2 * i)));
        return box;
    }

    int live_handles() const {
        int count = 0;
        for (const HeapBlock& block : zone->handleBlocks) count += block.live ? 1 : 0;
        return count;
    }

    GuestMemoryFixture memory;
    std::unique_ptr<ClassicHeap> zone;
    std::unique_ptr<ClassicResources> resources;
    std::unique_ptr<DisplayPalette> palette;
    ResourceFork fork;
    ClassicWindowState window{};
    GWorldState gworld{};
    int seed_status = -1;
    int zone_status = -1;
    int open_status = -1;
};

}  // namespace window_test
