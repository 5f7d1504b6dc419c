/*
 * Tests the art cache and the keys it is filed under. Entries are transparent square images whose
 * byte cost is side × side × 4. Keys come from hd_scene::tileKey for board tiles and
 * hd_scene::actorKey for figures. The key table checks which figure fields change a key. The cache
 * tests fill it past its entry bound and its byte bound, calling find to make an entry the most
 * recent and checking with peek which entries are left.
 */
#include "hd/art_cache.h"

#include <gtest/gtest.h>

#include <QImage>

#include "hd/scene_rules.h"

namespace {

// Four bytes a pixel in this format, so cell(4) costs 64 bytes and cell(1024) costs 4 MiB; the
// byte expectations below rest on this. The transparent fill keeps the contents the same in every
// test.
QImage cell(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

HDArtKey tile(int code) {
    return hd_scene::tileKey(code);
}

// Sets only the six fields the key table varies.
HDActor figure(int32_t direction, int32_t dead, int32_t flag, int32_t base, int32_t frame, int32_t eyeFrame) {
    HDActor actor;
    actor.direction = direction;
    actor.dead = dead;
    actor.flag = flag;
    actor.base = base;
    actor.frame = frame;
    actor.eyeFrame = eyeFrame;
    return actor;
}

}  // namespace

// Two figures share a cache entry exactly when their painter reads the same values.
TEST(ArtKey, AFigureIsKeyedOnlyByWhatItsPainterReads) {
    // Each row builds two keys from (slot, actor, phase), and `same` says whether they must be
    // equal. For example, the flag changes the key of a live ghost in slot 3 but not of a dead
    // one, and a base of 128 gives one key in slot 5 and in slot 2.
    const struct Row {
        const char* name;
        int slotA;
        HDActor a;
        int phaseA;
        int slotB;
        HDActor b;
        int phaseB;
        bool same;
    } rows[] = {
        {"a ghost's sprite and eye frames", 2, figure(1, 0, 0, 4000, 3, 7), 0, 2, figure(1, 0, 0, 4000, 9, 1),
         0, true},
        {"a ghost's sprite set", 1, figure(3, 0, 0, 4000, 0, 0), 0, 1, figure(3, 0, 0, 4100, 0, 0), 0, true},
        {"a dead ghost's flag", 3, figure(4, 1, 0, 4000, 0, 0), 0, 3, figure(4, 1, 1, 4000, 0, 0), 0, true},
        {"a live ghost's flag", 3, figure(4, 0, 0, 4000, 0, 0), 0, 3, figure(4, 0, 1, 4000, 0, 0), 0, false},
        {"death of a ghost", 3, figure(4, 0, 0, 4000, 0, 0), 0, 3, figure(4, 2, 0, 4000, 0, 0), 0, false},
        {"a ghost's direction", 4, figure(1, 0, 0, 4000, 0, 0), 0, 4, figure(2, 0, 0, 4000, 0, 0), 0, false},
        {"directions beyond the four", 4, figure(0, 0, 0, 4000, 0, 0), 0, 4, figure(9, 0, 0, 4000, 0, 0), 0,
         true},
        {"two ghosts' slots (colours)", 1, figure(1, 0, 0, 4000, 0, 0), 0, 2, figure(1, 0, 0, 4000, 0, 0), 0,
         false},
        {"the player's sprite frame", 0, figure(2, 0, 0, 3000, 1, 1), 3, 0, figure(2, 0, 0, 3000, 5, 2), 3,
         true},
        {"the player's mouth phase", 0, figure(2, 0, 0, 3000, 1, 1), 3, 0, figure(2, 0, 0, 3000, 1, 1), 4,
         false},
        {"the player's death frames", 0, figure(2, 1, 0, 3000, 32, 1), 0, 0, figure(2, 1, 0, 3000, 33, 1), 0,
         false},
        {"the death's eye codes", 0, figure(2, 1, 0, 3000, 40, 1), 0, 0, figure(2, 1, 0, 3000, 40, 2), 0,
         false},
        {"the death ignores the phase", 0, figure(2, 1, 0, 3000, 40, 1), 2, 0, figure(1, 1, 0, 3000, 40, 1),
         6, true},
        {"a pop-up in any slot", 5, figure(1, 0, 0, 128, 4, 0), 0, 2, figure(3, 1, 1, 128, 4, 9), 0, true},
        {"two pop-up frames", 5, figure(1, 0, 0, 128, 4, 0), 0, 5, figure(1, 0, 0, 128, 5, 0), 0, false},
        {"a bonus past its last frame", 5, figure(1, 0, 0, 12000, 40, 0), 0, 5, figure(2, 0, 0, 12000, 90, 3),
         0, true},
        {"two bonus kinds", 5, figure(1, 0, 0, 12000, 1, 0), 0, 5, figure(1, 0, 0, 13000, 1, 0), 0, false},
        {"nothing drawn, whatever the reason", 5, figure(1, 0, 0, 14000, 1, 0), 0, 5,
         figure(1, 0, 0, 128, 8, 0), 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(hd_scene::actorKey(row.slotA, row.a, row.phaseA) ==
                      hd_scene::actorKey(row.slotB, row.b, row.phaseB),
                  row.same);
    }
    // Neighbouring tile codes must not share a key, and a tile must not share a key with a figure.
    EXPECT_NE(tile(46), tile(47));
    EXPECT_NE(tile(46), hd_scene::actorKey(0, figure(2, 0, 0, 3000, 1, 1), 0));
}

// With the cache full, find(tile(0)) makes tile 0 the most recent. That leaves tile 1 as the
// oldest, so inserting tile 1000 must evict tile 1 and nothing else. The byte total stays
// kCapacity × 64.
TEST(ArtCache, ABoundOnEntriesEvictsTheLeastRecentlyUsed) {
    HDArtCache cache;
    for (int code = 0; code < HDArtCache::kCapacity; ++code) cache.insert(tile(code), cell(4));
    ASSERT_EQ(cache.size(), HDArtCache::kCapacity);
    ASSERT_NE(cache.find(tile(0)), nullptr);  // used again: now the most recent
    cache.insert(tile(1000), cell(4));
    EXPECT_EQ(cache.size(), HDArtCache::kCapacity);
    EXPECT_EQ(cache.peek(tile(1)), nullptr);  // the least recently used went
    EXPECT_NE(cache.peek(tile(0)), nullptr);
    EXPECT_NE(cache.peek(tile(2)), nullptr);
    EXPECT_NE(cache.peek(tile(1000)), nullptr);
    EXPECT_EQ(cache.bytes(), int64_t(HDArtCache::kCapacity) * 4 * 4 * 4);
}

// 1024 × 1024 × 4 = 4 MiB a cell, and the test expects four cells to fill kMaxBytes exactly. After
// find(tile(0)), inserting a fifth cell evicts only tile 1.
TEST(ArtCache, ABoundOnBytesEvictsUntilTheNewImageFits) {
    HDArtCache cache;
    const int side = 1024;  // 4 MiB a cell: four fill the budget
    for (int code = 0; code < 4; ++code) cache.insert(tile(code), cell(side));
    EXPECT_EQ(cache.bytes(), HDArtCache::kMaxBytes);
    cache.find(tile(0));
    cache.insert(tile(4), cell(side));
    EXPECT_EQ(cache.size(), 4);
    EXPECT_LE(cache.bytes(), HDArtCache::kMaxBytes);
    EXPECT_EQ(cache.peek(tile(1)), nullptr);
    EXPECT_NE(cache.peek(tile(0)), nullptr);
    // An image above the whole budget is still kept, alone, for the frame that asked.
    cache.insert(tile(5), cell(2 * side + 1));
    // 2049² × 4 = 16,793,604 bytes, which is just over the 16 MiB budget. Every earlier entry
    // goes, but the new image is still filed.
    EXPECT_EQ(cache.size(), 1);
    EXPECT_NE(cache.peek(tile(5)), nullptr);
    cache.clear();
    EXPECT_EQ(cache.size(), 0);
    EXPECT_EQ(cache.bytes(), 0);
}

// insert returns the stored image. After a second insert under the same key, the byte total is 8 ×
// 8 × 4 = 256. This shows the old 64-byte image was dropped, not added to.
TEST(ArtCache, RefilingAKeyReplacesItsImage) {
    HDArtCache cache;
    cache.insert(tile(7), cell(4));
    const QImage& again = cache.insert(tile(7), cell(8));
    EXPECT_EQ(again.width(), 8);
    EXPECT_EQ(cache.size(), 1);
    EXPECT_EQ(cache.bytes(), 8 * 8 * 4);
}
