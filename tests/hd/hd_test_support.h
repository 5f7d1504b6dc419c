// Shared pieces of the HD tests: a renderer made from the kit asset and guest
// memory holding one kit frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "hd/mazzle_hd_renderer.h"
#include "tests/kit/guest_memory_fixture.h"
#include "tests/kit/hd_geometry_writer.h"
#include "tests/kit/hd_guest_frame.h"
#include "tests/kit/qt/kit_hd_renderer.h"

inline std::unique_ptr<MazzleHDRenderer> kit_renderer() {
    QString reason;
    auto renderer = kit_hd_renderer(&reason);
    EXPECT_NE(renderer, nullptr) << reason.toStdString();
    return renderer;
}

// A renderer and guest memory; frames are written into fresh memory each time.
class HdFrameTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(renderer_, nullptr); }

    // Writes the frame into fresh guest memory and updates the renderer.
    void show(const KitHdFrame& frame) {
        memory_ = std::make_unique<GuestMemoryFixture>();
        kit_write_hd_frame(*memory_, frame);
        renderer_->updateWithState(&memory_->state());
    }

    std::unique_ptr<MazzleHDRenderer> renderer_ = kit_renderer();
    std::unique_ptr<GuestMemoryFixture> memory_ = std::make_unique<GuestMemoryFixture>();
};
