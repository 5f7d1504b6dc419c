// Reading level files: the size and count rule, unknown tiles, the author.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "panels/macos_level_editor/level_document.h"
#include "tests/panels/level_document_fixture.h"

namespace {

struct LoadRow {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
    const char* message;  // null when accepted
};

// Returns a copy with one byte replaced; at() throws when the offset lies outside the file.
std::vector<uint8_t> with(std::vector<uint8_t> bytes, size_t offset, uint8_t value) {
    bytes.at(offset) = value;
    return bytes;
}

// Cell 150 of slot 1 is spare in the two-slot files below, while kLevelTile is cell 150 of slot 0,
// the level in use.
constexpr size_t kSpareTile = level_file::slot_offset(1) + 150;
constexpr size_t kLevelTile = level_file::slot_offset(0) + 150;

TEST(LevelDocumentLoad, RefusalsInTheirOrder) {
    using namespace editor_messages;
    // 348 bytes are the 48-byte header plus one 300-byte slot, and 60,048 are the header plus 200
    // slots. A length between slots, a count of 0, a count above the slots, a count of 100 and a
    // 201st slot are all invalid. An unknown tile counts only in a level in use, and the
    // 255-plus-length-33 row shows that tiles are checked before the author.
    const LoadRow rows[] = {
        {"347 bytes",
         [] {
             auto b = make_level_file(1, 1);
             b.pop_back();
             return b;
         },
         kInvalidFile},
        {"349 bytes",
         [] {
             auto b = make_level_file(1, 1);
             b.push_back(0);
             return b;
         },
         kInvalidFile},
        {"348 bytes, count 1", [] { return make_level_file(1, 1); }, nullptr},
        {"348 bytes, count 2", [] { return make_level_file(1, 2); }, kInvalidFile},
        {"348 bytes, count 0", [] { return make_level_file(1, 0); }, kInvalidFile},
        {"60,048 bytes, count 99", [] { return make_level_file(200, 99); }, nullptr},
        {"60,048 bytes, count 100", [] { return make_level_file(200, 100); }, kInvalidFile},
        {"60,348 bytes", [] { return make_level_file(201, 99); }, kInvalidFile},
        {"tile 81 in a spare slot", [] { return with(make_level_file(2, 1), kSpareTile, 81); }, nullptr},
        {"tile 81 in a level in use", [] { return with(make_level_file(2, 1), kLevelTile, 81); },
         kUnknownPiece},
        {"tile 255 and author length 33",
         [] { return with(with(make_level_file(2, 1), kLevelTile, 255), 6, 33); }, kUnknownPiece},
        {"author length 33", [] { return with(make_level_file(2, 1), 6, 33); }, kInvalidAuthor},
        {"author length 32", [] { return with(make_level_file(2, 1), 6, 32); }, nullptr},
    };
    for (const LoadRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<uint8_t> bytes = row.make();
        // Filled with "untouched" so it can be seen that an accepted load leaves the error alone.
        EditorError error{"untouched", 0, "untouched"};
        auto document = MazzleLevelDocument::initWithData(bytes, &error);
        if (row.message == nullptr) {
            ASSERT_NE(document, nullptr) << error.message;
            EXPECT_EQ(document->data(), bytes);
            EXPECT_EQ(document->level(), 0u);
            // The document's count matches the big-endian word at offset 4 that the fixture wrote.
            EXPECT_EQ(document->count(), documentWord(bytes.data(), 4));
            EXPECT_EQ(error.message, "untouched");
        } else {
            EXPECT_EQ(document, nullptr);
            EXPECT_EQ(error.domain, "MazzleLevelEditor");
            // Every refusal shares the domain and code 1; only the message differs.
            EXPECT_EQ(error.code, 1);
            EXPECT_EQ(error.message, row.message);
            // A caller without an error slot gets the bare refusal.
            EXPECT_EQ(MazzleLevelDocument::initWithData(bytes, nullptr), nullptr);
        }
    }
}

TEST(LevelDocumentLoad, NoBufferIsAnInvalidFile) {
    EditorError error;
    // An empty buffer is refused like any wrong size.
    EXPECT_EQ(MazzleLevelDocument::initWithData({}, &error), nullptr);
    EXPECT_EQ(error.message, editor_messages::kInvalidFile);
}

TEST(LevelDocumentLoad, KeepsAPrivateCopyAndDecodesTheAuthor) {
    std::vector<uint8_t> bytes = make_level_file(1, 1);
    const uint8_t author[] = {'J', 'o', 0x8E, '!'};  // 0x8E is é
    bytes[6] = 3;                                    // the '!' lies past the length
    std::copy(std::begin(author), std::end(author), bytes.begin() + 7);
    auto document = MazzleLevelDocument::initWithData(bytes, nullptr);
    ASSERT_NE(document, nullptr);
    // Mac Roman 0x8E decodes to é, which is C3 A9 in UTF-8.
    EXPECT_EQ(document->author(), "Jo\xC3\xA9");
    // Changing the caller's bytes after the load does not reach the document, so cell 0 of slot 0
    // still reads the fixture's 0.
    bytes[level_file::slot_offset(0)] = 9;
    EXPECT_EQ(document->tileAtColumn(0, 0), 0);
}

TEST(LevelDocumentTiles, CellsOfTheCurrentLevelAreRowMajor) {
    auto document = MazzleLevelDocument::initWithData(make_level_file(3, 3), nullptr);
    ASSERT_NE(document, nullptr);
    document->setLevel(2);
    // The cells are row-major with 20 columns: (19, 14) is cell 14 × 20 + 19 = 299, and (3, 1) is
    // cell 23.
    document->setTile(80, 19, 14);
    document->setTile(7, 3, 1);
    EXPECT_EQ(document->data()[level_file::slot_offset(2) + 299], 80);
    EXPECT_EQ(document->data()[level_file::slot_offset(2) + 23], 7);
    EXPECT_EQ(document->tileAtColumn(3, 1), 7);
    EXPECT_EQ(document->tileAtColumn(0, 0), 2);  // the fixture's slot number
    document->setLevel(1);
    // Level 1's cell (3, 1) was never written.
    EXPECT_EQ(document->tileAtColumn(3, 1), 0);
}

using LevelDocumentDeathTest = ::testing::Test;

TEST_F(LevelDocumentDeathTest, BrokenPreconditionsStopNamingTheSource) {
    // The threadsafe style runs each death statement in a freshly started copy of the test binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto document = MazzleLevelDocument::initWithData(make_level_file(2, 1), nullptr);
    ASSERT_NE(document, nullptr);
    // The death message must name the source path and the broken condition; the dots are escaped
    // for the regex.
    const char* readCondition = "macos_level_editor.*x<20 && y<15 && self\\.level<self\\.count";
    const char* writeCondition = "macos_level_editor.*x<20 && y<15 && tile<=80 && self\\.level<self\\.count";
    // Column 20 and row 15 each lie one past the grid.
    EXPECT_DEATH(document->tileAtColumn(20, 0), readCondition);
    EXPECT_DEATH(document->tileAtColumn(0, 15), readCondition);
    EXPECT_DEATH(document->setTile(81, 0, 0), writeCondition);
    EXPECT_DEATH(document->setTile(1, 20, 0), writeCondition);
    document->setLevel(1);  // a spare slot is no level in use
    EXPECT_DEATH(document->tileAtColumn(0, 0), readCondition);
    EXPECT_DEATH(document->setTile(1, 0, 0), writeCondition);
}

}  // namespace
