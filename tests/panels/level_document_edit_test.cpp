// Duplicating and removing levels: the limits, the current level, and spare
// slots kept byte for byte.
#include <gtest/gtest.h>

#include <random>

#include "panels/macos_level_editor/level_document.h"
#include "tests/panels/level_document_fixture.h"

namespace {

// Copies kSlotLength bytes starting at slot_offset(slot). The file must reach that far, because
// the iterator arithmetic has no bounds check.
std::vector<uint8_t> slot_bytes(const std::vector<uint8_t>& file, size_t slot) {
    const auto begin = file.begin() + static_cast<ptrdiff_t>(level_file::slot_offset(slot));
    return std::vector<uint8_t>(begin, begin + level_file::kSlotLength);
}

TEST(LevelDocumentEdit, DuplicateInsertsAheadOfSpareSlots) {
    // 4 slots, with levels 0 and 1 in use and slots 2 and 3 spare.
    const std::vector<uint8_t> loaded = make_level_file(4, 2);
    auto document = MazzleLevelDocument::initWithData(loaded, nullptr);
    ASSERT_NE(document, nullptr);
    document->setLevel(0);
    // The copy of level 0 goes to index 2, right after the last level in use. The spares move to 3
    // and 4, and the file grows by one 300-byte slot.
    ASSERT_TRUE(document->duplicateLevel());
    const std::vector<uint8_t>& data = document->data();
    ASSERT_EQ(data.size(), loaded.size() + 300);
    EXPECT_EQ(document->count(), 3u);
    // The current level becomes the copy.
    EXPECT_EQ(document->level(), 2u);
    EXPECT_EQ(slot_bytes(data, 0), slot_bytes(loaded, 0));
    EXPECT_EQ(slot_bytes(data, 1), slot_bytes(loaded, 1));
    EXPECT_EQ(slot_bytes(data, 2), slot_bytes(loaded, 0));
    EXPECT_EQ(slot_bytes(data, 3), slot_bytes(loaded, 2));
    EXPECT_EQ(slot_bytes(data, 4), slot_bytes(loaded, 3));
}

TEST(LevelDocumentEdit, DuplicateLimits) {
    struct Row {
        size_t slots;
        uint16_t levels;
        bool accepted;
    };
    // 98 levels in 98 slots grow to 99, but 99 levels are the cap. 200 slots with 2 levels are
    // refused, because the copy would need a 201st slot. 199 slots with 98 levels reach exactly
    // 200 slots and 99 levels.
    const Row rows[] = {{98, 98, true}, {99, 99, false}, {200, 2, false}, {199, 98, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.slots << " slots, " << row.levels << " levels");
        auto document = MazzleLevelDocument::initWithData(make_level_file(row.slots, row.levels), nullptr);
        ASSERT_NE(document, nullptr);
        document->setLevel(1);
        const std::vector<uint8_t> before = document->data();
        EXPECT_EQ(document->duplicateLevel(), row.accepted);
        if (row.accepted) {
            EXPECT_EQ(document->count(), row.levels + 1u);
            EXPECT_EQ(document->level(), row.levels);
            // The copy of level 1 lands at index `levels`, the old count.
            EXPECT_EQ(slot_bytes(document->data(), row.levels), slot_bytes(before, 1));
        } else {
            // A refusal leaves the bytes and the current level untouched.
            EXPECT_EQ(document->data(), before);
            EXPECT_EQ(document->level(), 1u);
        }
    }
}

TEST(LevelDocumentEdit, RemoveKeepsTheOtherSlots) {
    const std::vector<uint8_t> loaded = make_level_file(4, 3);
    auto document = MazzleLevelDocument::initWithData(loaded, nullptr);
    ASSERT_NE(document, nullptr);
    document->setLevel(2);
    // Removing the last level in use moves the current level back to 1. Spare slot 3 shifts to
    // index 2, and the file shrinks by one slot.
    ASSERT_TRUE(document->removeLevel());
    EXPECT_EQ(document->count(), 2u);
    EXPECT_EQ(document->level(), 1u);
    ASSERT_EQ(document->data().size(), loaded.size() - 300);
    EXPECT_EQ(slot_bytes(document->data(), 0), slot_bytes(loaded, 0));
    EXPECT_EQ(slot_bytes(document->data(), 1), slot_bytes(loaded, 1));
    EXPECT_EQ(slot_bytes(document->data(), 2), slot_bytes(loaded, 3));

    // Removing a middle level keeps the index, now naming the next level.
    document->setLevel(0);
    ASSERT_TRUE(document->removeLevel());
    EXPECT_EQ(document->level(), 0u);
    EXPECT_EQ(slot_bytes(document->data(), 0), slot_bytes(loaded, 1));

    // The only level stays.
    const std::vector<uint8_t> before = document->data();
    // With one level left, removal is refused and nothing changes.
    EXPECT_FALSE(document->removeLevel());
    EXPECT_EQ(document->data(), before);
    EXPECT_EQ(document->count(), 1u);
}

// Random damage to valid files: whatever the bytes, loading gives a document
// or one of its three refusals, and a loaded document edits and saves safely
// (AddressSanitizer watches every access).
TEST(LevelDocumentEdit, DamagedFilesLoadOrAreRefused) {
    // These are the only refusals a damaged load may give; any other message fails the test.
    const std::string messages[] = {editor_messages::kInvalidFile, editor_messages::kUnknownPiece,
                                    editor_messages::kInvalidAuthor};
    // The fixed seed makes every run damage the files the same way.
    std::mt19937 random(20240611);
    int loadedCount = 0;
    for (int round = 0; round < 3000; ++round) {
        // Each file has 1 to 6 slots and 1 to 4 levels in use, so the count may exceed the slots,
        // which the loader refuses.
        std::vector<uint8_t> bytes =
            make_level_file(1 + random() % 6, static_cast<uint16_t>(1 + random() % 4));
        const int damage = static_cast<int>(random() % 8);
        for (int i = 0; i < damage; ++i) {
            // Damage is one of four kinds: a random byte anywhere, or a byte within the 48-byte
            // header. It may also be a resize to any length below size plus 700, which cuts or
            // zero-pads the file. The last kind puts 0 to 2 in the first 8 bytes, where the count
            // word (4–5) and author length (6) lie.
            switch (random() % 4) {
                case 0:
                    bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
                    break;
                case 1:
                    bytes[random() % 48] = static_cast<uint8_t>(random());
                    break;
                case 2:
                    bytes.resize(random() % (bytes.size() + 700));
                    break;
                default:
                    bytes[random() % 8] = static_cast<uint8_t>(random() % 3);
                    break;
            }
        }
        EditorError error;
        auto document = MazzleLevelDocument::initWithData(bytes, &error);
        if (!document) {
            EXPECT_NE(std::find(std::begin(messages), std::end(messages), error.message), std::end(messages))
                << error.message;
            continue;
        }
        ++loadedCount;
        ASSERT_GE(document->count(), 1u);
        ASSERT_LE(document->count(), 99u);
        document->setLevel(document->count() - 1);
        // The tile 0 to 80 and the cell inside the 20 by 15 grid stay within setTile's checked
        // preconditions.
        document->setTile(static_cast<uint8_t>(random() % 81), random() % 20, random() % 15);
        if (random() % 2) document->duplicateLevel();
        if (random() % 2) document->removeLevel();
        // Whatever duplicate and remove did, the current level must still name a level in use.
        ASSERT_LT(document->level(), document->count());
        EXPECT_LE(document->tileAtColumn(random() % 20, random() % 15), 80);
        // A save either loads back or fails only for a missing pill or the author.
        const auto saved = document->serializedData(&error);
        if (saved) {
            EXPECT_NE(MazzleLevelDocument::initWithData(*saved, nullptr), nullptr);
        } else {
            EXPECT_TRUE(error.message.starts_with("Adicione uma pílula") ||
                        error.message == editor_messages::kAuthorNotMacRoman)
                << error.message;
        }
    }
    EXPECT_GT(loadedCount, 100);  // the damage left enough files whole to exercise the edits
}

}  // namespace
