// A seeded random sequence of heap operations checked against a simple model
// that predicts every result exactly: which handle and address each
// allocation gets, slot reuse, r3, memError and the status. After every
// step the zone must keep its invariants and the contents of every block; a
// refusal (status 2, memFullErr, nilHandleErr) must leave the zone as it was.
#include "tests/toolbox/memory/heap_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "tests/toolbox/memory/heap_test_support.h"

namespace {

// The zone is 16 KiB. The model starts blocks 4096 bytes in, past the 1024 four-byte master slots,
// which leaves 12288 bytes or 3072 units.
constexpr uint32_t kModelZoneLength = 0x4000;  // 12 KiB of block space: exhaustion is common
// A guest word that holds the source handle; HandToHand is given this address, not the handle
// itself.
constexpr uint32_t kVariable = 0x10020000u;

// Drives one seeded sequence through the real zone and the model side by side.
class HeapModelRun {
  public:
    // The zone and the model share base and length, and the seed fixes the whole sequence, so a
    // failing seed runs the same way again.
    explicit HeapModelRun(uint32_t seed)
        : rng(seed), z(kZoneABase, kModelZoneLength), model(kZoneABase, kModelZoneLength) {}

    std::mt19937 rng;
    ZoneFixture z;
    HeapModel model;
    // Holds one description per step; its size numbers the steps, and its tail is printed on
    // failure.
    std::vector<std::string> log;
    // How often each kind of outcome came up, so the test can require that the sequence reached them.
    int refusals = 0, full = 0, nil = 0, moves = 0, copies = 0;

    // Uniform over 0..n-1.
    uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); }

    uint32_t random_size() {
        // One size in 20 is zero, one is near 4 GiB, one falls from 2000 to 7999, and the other 17
        // fall below 400.
        switch (pick(20)) {
            case 0:
                return 0;
            case 1:
                // 0xFFFFFFFC rounds to itself and never fits. The three larger values would wrap
                // to 0 in HeapModel::round, so the model answers them before rounding: memFullErr
                // for allocations, status 2 for resizes.
                return 0xFFFFFFFCu + pick(4);  // refused or too large
            case 2:
                return 2000 + pick(6000);  // often no room
            default:
                return pick(400);
        }
    }

    // A live handle most of the time, otherwise one of the ways a handle can be wrong.
    uint32_t random_handle() {
        std::vector<uint32_t> live;
        for (uint32_t i = 0; i < 1024; ++i) {
            // Handle i is the master slot at kZoneABase + 4i; 1024 slots fill the 4096 bytes that
            // come before the block space.
            if (model.handles[i].live) live.push_back(kZoneABase + 4 * i);
        }
        // When live handles exist, 8 picks in 10 return one of them.
        if (!live.empty() && pick(10) < 8) return live[pick(static_cast<uint32_t>(live.size()))];
        switch (pick(5)) {
            case 0:
                return 0;
            case 1:
                // This can also land on a live handle. slot_of decides either way, so the
                // prediction still holds.
                return kZoneABase + 4 * pick(1024);  // disposed, never used or above masterCount
            case 2:
                // Two bytes past a master slot, so misaligned.
                return kZoneABase + 4 * pick(64) + 2;
            case 3:
                // An address inside the block space rather than a master slot.
                return model.heapStart + 4 * pick(100);
            default:
                return static_cast<uint32_t>(rng());
        }
    }

    uint32_t random_pointer() {
        std::vector<uint32_t> live;
        for (const ModelBlock& block : model.pointers) {
            if (block.live) live.push_back(block.address);
        }
        if (!live.empty() && pick(10) < 8) return live[pick(static_cast<uint32_t>(live.size()))];
        // Half of the remaining picks take the block address of a live handle, a real block that
        // is not a pointer block. The rest give 0 two times in three and a random value otherwise.
        const int slot = pick(2) ? model.slot_of(random_handle()) : -1;
        return slot >= 0 ? model.handles[slot].address : pick(3) ? 0 : static_cast<uint32_t>(rng());
    }

    // Gives the bytes of a block beyond its known contents (all of a new
    // block, the gained tail of a grown one) random values on both sides; the
    // known prefix stays, so a copy made by a move or HandToHand is checked.
    void stamp(ModelBlock& block) {
        // Starting at the known length keeps the prefix. The new bytes go into both the model and
        // guest memory, so the next comparison expects them.
        for (uint32_t i = static_cast<uint32_t>(block.content.size()); i < block.size; ++i) {
            block.content.push_back(static_cast<uint8_t>(rng()));
            z.memory.write8(block.address + i, block.content[i]);
        }
    }

    std::string contents_mismatch() {
        auto check = [&](const ModelBlock& block) -> std::string {
            // The guest memory vector starts at kGuestBase, so an address maps to index address -
            // kGuestBase.
            const uint8_t* actual = z.memory.memory().data() + (block.address - kGuestBase);
            // A block with no known bytes, such as one of size 0, always matches.
            if (block.content.empty() || std::memcmp(block.content.data(), actual, block.content.size()) == 0)
                return "";
            // Reports the first differing offset of the first block that differs, checking handles
            // before pointers.
            auto differ = std::mismatch(block.content.begin(), block.content.end(), actual);
            return "content of block " + hex(block.address) + " differs at +" +
                   hex(static_cast<uint32_t>(differ.first - block.content.begin())) + "\n";
        };
        for (const ModelBlock& block : model.handles) {
            if (block.live) {
                if (std::string m = check(block); !m.empty()) return m;
            }
        }
        for (const ModelBlock& block : model.pointers) {
            if (block.live) {
                if (std::string m = check(block); !m.empty()) return m;
            }
        }
        return "";
    }

    std::string records_mismatch() {
        const ClassicHeap& zone = *z.zone;
        std::string report;
        if (zone.masterCount != model.masterCount)
            report += "masterCount " + std::to_string(zone.masterCount) + "\n";
        auto compare = [&](const HeapBlock& actual, const ModelBlock& expected, const char* table,
                           uint32_t index) {
            // Free slots are compared only on their live flag; address, capacity and size count
            // only for live ones.
            if (bool(actual.live) != expected.live ||
                (expected.live && (actual.address != expected.address ||
                                   actual.capacity != expected.capacity || actual.size != expected.size))) {
                report += std::string(table) + " slot " + std::to_string(index) + ": actual {" +
                          hex(actual.address) + " " + hex(actual.capacity) + " " + hex(actual.size) +
                          " live " + std::to_string(actual.live) + "} model {" + hex(expected.address) + " " +
                          hex(expected.capacity) + " " + hex(expected.size) + " live " +
                          std::to_string(expected.live) + "}\n";
            }
        };
        for (uint32_t i = 0; i < 1024; ++i) compare(zone.handleBlocks[i], model.handles[i], "handle", i);
        for (uint32_t i = 0; i < 256; ++i) compare(zone.pointerBlocks[i], model.pointers[i], "pointer", i);
        return report;
    }

    // One random operation: the model predicts, the zone runs, and both are compared.
    void step() {
        // The zone record and its guest bytes are copied before the call, so a refusal can be
        // checked for leaving both unchanged.
        const ClassicHeap before = *z.zone;
        const std::vector<uint8_t> zone_bytes(
            z.memory.memory().begin() + (kZoneABase - kGuestBase),
            z.memory.memory().begin() + (kZoneABase - kGuestBase) + kModelZoneLength);
        // r3 is preset to the sentinel, so a prediction of kUntouchedR3 catches any write to it.
        z.state().r[3] = kUntouchedR3;
        GuestState* state = &z.state();
        ClassicHeap* zone = z.zone.get();
        Prediction expected;
        int status = -1;
        std::string what;
        ModelBlock* stamp_after = nullptr;
        bool check_cleared = false;

        // Out of 100: 25 NewHandle, 12 NewPtr, 12 DisposeHandle, 8 DisposePtr, 5 GetHandleSize, 24
        // SetHandleSize (12 fixed, 12 movable), 8 HandToHand, 2 MoreMasters, 1 MaxApplZone and 3
        // largest-free.
        const uint32_t choice = pick(100);
        if (choice < 25) {
            const uint32_t size = random_size();
            const int clear = static_cast<int>(pick(2));
            what = "NewHandle(" + hex(size) + ", clear " + std::to_string(clear) + ")";
            int slot = -1;
            // The model predicts first, and only the first masterCount handle slots can be used.
            expected = model.allocate(model.handles.data(), model.masterCount, 0, size, &slot);
            status = classic_new_handle(zone, state, size, clear);
            // A slot comes back only when the model expects success, so the clear and stamp checks
            // apply only to a new block.
            if (slot >= 0) {
                stamp_after = &model.handles[slot];
                check_cleared = clear != 0;
            }
        } else if (choice < 37) {
            const uint32_t size = random_size();
            const int clear = static_cast<int>(pick(2));
            what = "NewPtr(" + hex(size) + ", clear " + std::to_string(clear) + ")";
            int slot = -1;
            // Pointer blocks use ids from 1024 in the unit map, and r3 holds their address.
            expected = model.allocate(model.pointers.data(), 256, 1024, size, &slot);
            status = classic_new_ptr(zone, state, size, clear);
            if (slot >= 0) {
                stamp_after = &model.pointers[slot];
                check_cleared = clear != 0;
            }
        } else if (choice < 49) {
            const uint32_t handle = random_handle();
            what = "DisposeHandle(" + hex(handle) + ")";
            const int slot = model.slot_of(handle);
            if (slot < 0) {
                expected = model.nil();
            } else {
                ModelBlock& block = model.handles[slot];
                // The block's units are freed before its record is cleared.
                model.mark(block.address, block.capacity, -1);
                block = ModelBlock{};
                expected = model.done();
            }
            status = classic_dispose_handle(zone, state, handle);
        } else if (choice < 57) {
            const uint32_t address = random_pointer();
            what = "DisposePtr(" + hex(address) + ")";
            // Only live pointer blocks match by address, so a handle's block address is not found
            // and predicts nilHandleErr.
            auto found = std::find_if(model.pointers.begin(), model.pointers.end(),
                                      [&](const ModelBlock& b) { return b.live && b.address == address; });
            if (found == model.pointers.end()) {
                expected = model.nil();
            } else {
                model.mark(found->address, found->capacity, -1);
                *found = ModelBlock{};
                expected = model.done();
            }
            status = classic_dispose_ptr(zone, state, address);
        } else if (choice < 62) {
            const uint32_t handle = random_handle();
            what = "GetHandleSize(" + hex(handle) + ")";
            const int slot = model.slot_of(handle);
            // A bad handle gives r3 0 with nilHandleErr; a good one gives its logical size, not
            // its rounded capacity.
            expected = slot < 0 ? model.nil(0) : model.done(model.handles[slot].size);
            status = classic_get_handle_size(zone, state, handle);
        } else if (choice < 86) {
            const bool movable = choice >= 74;
            const uint32_t handle = random_handle();
            const uint32_t size = random_size();
            what = std::string(movable ? "SetHandleSize movable(" : "SetHandleSize fixed(") + hex(handle) +
                   ", " + hex(size) + ")";
            expected = predict_resize(handle, size, movable, &stamp_after);
            status = movable ? classic_set_handle_size_movable(zone, state, handle, size)
                             : classic_set_handle_size_fixed(zone, state, handle, size);
        } else if (choice < 94) {
            const uint32_t source = random_handle();
            what = "HandToHand(" + hex(source) + ")";
            z.memory.write32(kVariable, source);
            expected = predict_hand_to_hand(source);
            status = classic_hand_to_hand(zone, state, kVariable);
        } else if (choice < 96) {
            what = "MoreMasters";
            // Master slots grow by 64 up to 1024, the size of the handle table; starting from 64,
            // fifteen calls reach the limit.
            if (model.masterCount <= 960) {
                model.masterCount += 64;
                expected = model.done();
            } else {
                expected = model.full();
                // full() predicts r3 0, but MoreMasters leaves r3 alone.
                expected.r3 = kUntouchedR3;
            }
            status = classic_more_masters(zone, state);
        } else if (choice < 97) {
            what = "MaxApplZone";
            expected = model.done();
            status = classic_max_appl_zone(zone, state);
        } else {
            what = "largest free";
            uint32_t largest = 0;
            // Asking for the largest free block changes nothing, so memError keeps the model's
            // last value instead of being reset.
            expected = Prediction{0, kUntouchedR3, model.memError, false};
            status = classic_heap_largest_free(zone, state, &largest);
            uint32_t run = 0;
            uint32_t best = 0;
            // The answer is the longest run of free units times 4, so a gap of 10 units predicts
            // 40 bytes.
            for (int unit : model.owner) {
                run = unit < 0 ? run + 1 : 0;
                best = std::max(best, run);
            }
            EXPECT_EQ(hex(largest), hex(best * 4)) << what;
        }
        log.push_back(what);

        const std::string context = "step " + std::to_string(log.size()) + ": " + what;
        // These counters follow the predictions; the asserts below hold the predictions equal to
        // the zone's answers.
        refusals += expected.status == 2;
        full += expected.memError == kMemFullErr;
        nil += expected.memError == kNilHandleErr;
        // Each ASSERT ends this step at once, and the checks after it are skipped.
        ASSERT_EQ(status, expected.status) << context;
        ASSERT_EQ(hex(z.r3()), hex(expected.r3)) << context;
        ASSERT_EQ(z.zone->memError, expected.memError) << context;
        if (expected.refusal) {
            ClassicHeap after = *z.zone;
            // A status-0 refusal may set memError, so only that field is taken from before; a
            // status-2 refusal must keep memError as well.
            if (expected.status == 0) after.memError = before.memError;
            ASSERT_TRUE(same_zone(before, after)) << context << ": a refusal changed the zone record";
            ASSERT_EQ(std::memcmp(zone_bytes.data(), z.memory.memory().data() + (kZoneABase - kGuestBase),
                                  zone_bytes.size()),
                      0)
                << context << ": a refusal changed the zone's guest memory";
        }
        if (stamp_after != nullptr) {
            // A cleared block must read all zeros before stamping overwrites it; grown tails from
            // resizes are not checked this way.
            if (check_cleared) {
                for (uint32_t i = 0; i < stamp_after->size; ++i) {
                    ASSERT_EQ(z.memory.read8(stamp_after->address + i), 0u)
                        << context << " cleared byte " << i;
                }
            }
            stamp(*stamp_after);
        }
        ASSERT_EQ(records_mismatch(), "") << context;
        ASSERT_EQ(contents_mismatch(), "") << context;
        // The full invariant walk (with its quadratic overlap test) every few steps keeps the run fast.
        if (log.size() % 8 == 0) {
            ASSERT_EQ(heap_invariant_violations(*z.zone, z.memory), "") << context;
        }
    }

    // The prediction runs in this order. A bad handle gives nilHandleErr, and a size of 0xFFFFFFFD
    // or more is refused with status 2. Shrinking, or growing into free units right after the
    // block and below heapEnd, resizes in place. Otherwise a fixed resize is refused, and a
    // movable one moves to the first fit or fails with memFullErr.
    Prediction predict_resize(uint32_t handle, uint32_t size, bool movable, ModelBlock** stamp_after) {
        const int slot = model.slot_of(handle);
        if (slot < 0) return model.nil();
        if (size >= 0xFFFFFFFDu) return model.refused();
        ModelBlock& block = model.handles[slot];
        const uint32_t capacity = HeapModel::round(size);
        const bool grows = capacity > block.capacity;
        const bool fits_in_place =
            !grows || (uint64_t{block.address} + capacity <= model.heapEnd &&
                       model.free_units(block.address + block.capacity, capacity - block.capacity));
        if (fits_in_place) {
            // The block is unmarked and then marked again at its new capacity, so a shrink frees
            // its tail: capacity 16 shrunk to size 5 keeps 8 bytes and frees 2 units.
            model.mark(block.address, block.capacity, -1);
            block.capacity = capacity;
            block.size = size;
            model.mark(block.address, capacity, slot);
            // The known bytes are cut to the new size, and the zone must keep that prefix, whether
            // in place or at the new address.
            block.content.resize(std::min<size_t>(block.content.size(), size));
            if (size > block.content.size()) *stamp_after = &block;  // grown bytes are not cleared: restamp
            return model.done();
        }
        if (!movable) return model.refused();
        const uint32_t place = model.first_fit(capacity);  // the old block still occupies its units
        if (place == 0) {
            Prediction p = model.full();
            p.r3 = kUntouchedR3;  // resizes never answer in r3
            return p;
        }
        // The old units are freed only after the fit is found, so the new place never overlaps the
        // old block.
        model.mark(block.address, block.capacity, -1);
        ++moves;
        block.address = place;
        block.capacity = capacity;
        block.size = size;
        model.mark(place, capacity, slot);
        block.content.resize(std::min<size_t>(block.content.size(), size));
        if (size > block.content.size()) *stamp_after = &block;
        return model.done();
    }

    // Source 0 gives nilHandleErr with r3 -109, and any other handle that is not live is refused
    // with status 2. A live one predicts a new handle of the same size from allocate, with r3 -108
    // if no slot or room is left and 0 on success.
    Prediction predict_hand_to_hand(uint32_t source) {
        if (source == 0) return model.nil(static_cast<uint32_t>(-109));
        const int slot = model.slot_of(source);
        if (slot < 0) return model.refused();
        int copy = -1;
        // The known bytes are copied before allocating, so the new handle can be given them.
        const std::vector<uint8_t> content = model.handles[slot].content;
        Prediction p =
            model.allocate(model.handles.data(), model.masterCount, 0, model.handles[slot].size, &copy);
        if (copy < 0) {
            p.r3 = static_cast<uint32_t>(-108);
            return p;
        }
        // The copy is checked against the source's known bytes at its new address.
        model.handles[copy].content = content;
        ++copies;
        p.r3 = 0;
        return p;
    }
};

class HeapModelTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(HeapModelTest, RandomSequenceMatchesTheModel) {
    HeapModelRun run(GetParam());
    ASSERT_EQ(run.z.init_status, 0);
    for (int i = 0; i < 2500; ++i) {
        run.step();
        // step's ASSERTs only leave step, so the loop stops here and reports the seed and the last
        // 8 operations.
        if (::testing::Test::HasFatalFailure()) {
            std::string tail;
            for (size_t k = run.log.size() > 8 ? run.log.size() - 8 : 0; k < run.log.size(); ++k)
                tail += run.log[k] + "\n";
            FAIL() << "seed " << GetParam() << ", last operations:\n" << tail;
        }
    }
    // 2500 is not a multiple of 8, so the last 4 steps had no full walk; this one covers them.
    ASSERT_EQ(heap_invariant_violations(*run.z.zone, run.z.memory), "");
    // The sequence must have reached the interesting outcomes, or it proves little.
    EXPECT_GT(run.refusals, 10);
    EXPECT_GT(run.full, 10);
    EXPECT_GT(run.nil, 10);
    EXPECT_GT(run.moves, 10);
    EXPECT_GT(run.copies, 10);
    std::printf("seed %u: %d refusals, %d memFullErr, %d nilHandleErr, %d moves, %d copies\n", GetParam(),
                run.refusals, run.full, run.nil, run.moves, run.copies);
}

// Three fixed seeds; each run can be reproduced from its seed alone.
INSTANTIATE_TEST_SUITE_P(Seeds, HeapModelTest, ::testing::Values(1u, 2u, 20261212u));

}  // namespace
