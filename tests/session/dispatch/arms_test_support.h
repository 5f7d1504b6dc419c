// Ground of the tests of the continuation, window and live arms: a session
// taken through the stages its arms need, and checks that a refused call
// left the session, the caller's TOC word and r3 exactly as they were.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "tests/session/dispatch/test_support.h"

namespace dispatch_test {

inline constexpr uint32_t kTocUntouched = 0xDEADBEEFu;

// A plug-in image the session is given; arm 43 compares guest memory with it.
inline const std::vector<uint8_t>& plugin_image() {
    static const std::vector<uint8_t> image = [] {
        std::vector<uint8_t> bytes(kPluginImageLength);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 5);
        return bytes;
    }();
    return image;
}

class ArmsTest : public DispatchTest {
  public:
    // Zone B, the plug-in image and the continuation stage's switches.
    void continuation() {
        ASSERT_EQ(exploration_enable_mod_plugin(session, &g(), plugin_image().data(), plugin_image().size()),
                  0);
        exploration_configure_continuation(session);
    }
    // The window services on (over a seeded main device).
    void window() {
        ASSERT_EQ(call(dispatch_stubs::GetMainDevice).status, 0u);
        ASSERT_EQ(exploration_enable_window_test(session, &g()), 0);
    }
    // The game's window stands: its port and the screen buffer moved into it.
    void window_created(uint32_t port = 0x10402000u) {
        ClassicWindowState& w = session->windowState;
        w.windowPort = port;
        w.windowPixels = w.screenPixels;
        w.windowCreated = 1;
    }
    // Zone C, the GWorld's colour table and the current directory.
    void gworld() { ASSERT_EQ(exploration_enable_gworld_test(session, &g()), 0); }
    void live() { session->windowState.liveStage = 1; }
    void all_stages() {
        continuation();
        window();
        gworld();
        window_created();
        live();
    }

    // Takes a snapshot of the whole session record and of the TOC word.
    void snapshot() {
        mem().write32(kStack + 20, kTocUntouched);
        before_.assign(reinterpret_cast<const uint8_t*>(session),
                       reinterpret_cast<const uint8_t*>(session) + sizeof(Exploration));
        r3_ = g().r[3];
    }
    // Sets the registers and lr, takes the snapshot, then dispatches.
    Outcome call_after_snapshot(uint32_t stub, std::initializer_list<std::pair<int, uint32_t>> registers = {},
                                uint32_t lr = kCallerLr) {
        for (const auto& [n, value] : registers) g().r[n] = value;
        g().lr = lr;
        snapshot();
        return call(stub, {}, lr);
    }
    // The call was refused with `status`, and nothing changed since snapshot().
    void expect_unchanged(const char* what, const Outcome& out, uint32_t stub, uint32_t status) {
        EXPECT_EQ(out.status, status) << what;
        EXPECT_EQ(out.pc, stub) << what;
        EXPECT_EQ(mem().read32(kStack + 20), kTocUntouched) << what << ": TOC word stored";
        EXPECT_EQ(g().r[3], r3_) << what << ": r3 " << hex(g().r[3]);
        EXPECT_EQ(std::memcmp(before_.data(), session, sizeof(Exploration)), 0)
            << what << ": the session changed";
    }
    void expect_completed(const char* what, const Outcome& out) {
        EXPECT_EQ(out.status, 0u) << what;
        EXPECT_EQ(out.pc, g().lr & ~3u) << what;
        EXPECT_EQ(mem().read32(kStack + 20), kCallerToc) << what << ": TOC word";
    }

    uint32_t live_pointer_blocks(const ClassicHeap& zone) {
        uint32_t count = 0;
        for (const HeapBlock& block : zone.pointerBlocks) count += block.live;
        return count;
    }

  private:
    std::vector<uint8_t> before_;
    uint32_t r3_ = 0;
};

}  // namespace dispatch_test
