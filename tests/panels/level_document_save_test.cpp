// Saving level files: the header rewritten, the author through the codec,
// the pill rule and the time stamp.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "panels/macos_level_editor/level_document.h"
#include "tests/panels/level_document_fixture.h"

namespace {

// A file whose header carries junk in every byte the save rewrites or
// ignores, two levels in use and a spare slot holding an unknown tile.
std::vector<uint8_t> junk_header_file() {
    // Three slots, with levels 0 and 1 in use.
    std::vector<uint8_t> bytes = make_level_file(3, 2);
    for (size_t i = 0; i < level_file::kHeaderLength; ++i) {
        // Bytes 4 and 5 keep the level count so that the file still loads.
        if (i != 4 && i != 5) bytes[i] = static_cast<uint8_t>(0xA0 + i);
    }
    // An author length of 5 over junk letters, which setAuthor below replaces on save.
    bytes[6] = 5;
    // Tile 81 is unknown, but it sits in a spare slot, which neither load nor save checks.
    bytes[level_file::slot_offset(2) + 7] = 81;
    return bytes;
}

std::unique_ptr<MazzleLevelDocument> load(const std::vector<uint8_t>& bytes) {
    EditorError error;
    auto document = MazzleLevelDocument::initWithData(bytes, &error);
    EXPECT_NE(document, nullptr) << error.message;
    // A clock fixed at 0 Unix seconds makes the saved stamp predictable.
    if (document) document->setClock([] { return 0.0; });
    return document;
}

TEST(LevelDocumentSave, RewritesOnlyTheHeaderFields) {
    const std::vector<uint8_t> loaded = junk_header_file();
    auto document = load(loaded);
    ASSERT_NE(document, nullptr);
    document->setAuthor("Ana");
    EditorError error;
    const auto saved = document->serializedData(&error);
    ASSERT_TRUE(saved.has_value()) << error.message;
    ASSERT_EQ(saved->size(), loaded.size());
    // 1970 is 2,082,844,800 seconds after 1904.
    EXPECT_EQ(std::vector<uint8_t>(saved->begin(), saved->begin() + 4),
              (std::vector<uint8_t>{0x7C, 0x25, 0xB0, 0x80}));
    // The count word is copied unchanged.
    EXPECT_EQ((*saved)[4], loaded[4]);
    EXPECT_EQ((*saved)[5], loaded[5]);
    // The length byte 3 at offset 6, followed by the letters from offset 7.
    const std::vector<uint8_t> author = {3, 'A', 'n', 'a'};
    EXPECT_TRUE(std::equal(author.begin(), author.end(), saved->begin() + 6));
    // The rest of the 32-byte author field and byte 39 are zeroed, replacing the junk.
    for (size_t i = 10; i < 40; ++i) EXPECT_EQ((*saved)[i], 0) << "byte " << i;
    // A fixed four-letter tag at 40..43, followed by zeros to the end of the 48-byte header.
    EXPECT_EQ(std::string(saved->begin() + 40, saved->begin() + 44), "Cust");
    for (size_t i = 44; i < 48; ++i) EXPECT_EQ((*saved)[i], 0) << "byte " << i;
    // Every slot after the header is copied unchanged, including the spare slot's tile 81.
    EXPECT_TRUE(std::equal(saved->begin() + 48, saved->end(), loaded.begin() + 48));
    EXPECT_EQ(document->data(), loaded);  // the document's own bytes stay
}

TEST(LevelDocumentSave, AuthorGoesThroughTheCodec) {
    struct Row {
        const char* name;
        std::string author;
        std::vector<uint8_t> bytes;  // the author field's bytes when saved
        bool refused;
    };
    // 31 'a' followed by 0x8E: after composition the decomposed e is one Mac Roman byte, which
    // reaches exactly 32.
    std::vector<uint8_t> composedAtTheEnd(31, 'a');
    composedAtTheEnd.push_back(0x8E);
    // The empty author gives length 0, and e with a combining acute composes to é, 0x8E. 32
    // letters fit but 33 do not, and the arrow has no Mac Roman byte.
    const Row rows[] = {
        {"empty", "", {}, false},
        {"e with a combining acute", "e\xCC\x81", {0x8E}, false},
        {"32 letters", std::string(32, 'a'), std::vector<uint8_t>(32, 'a'), false},
        {"33 letters", std::string(33, 'a'), {}, true},
        {"31 letters and a decomposed e", std::string(31, 'a') + "e\xCC\x81", composedAtTheEnd, false},
        {"a rightwards arrow", "a\xE2\x86\x92", {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto document = load(junk_header_file());
        ASSERT_NE(document, nullptr);
        document->setAuthor(row.author);
        EditorError error;
        const auto saved = document->serializedData(&error);
        if (row.refused) {
            EXPECT_FALSE(saved.has_value());
            // Length and unsupported characters share one message.
            EXPECT_EQ(error.message, "O autor deve ter até 32 caracteres compatíveis com MacRoman.");
            EXPECT_EQ(error.domain, "MazzleLevelEditor");
            continue;
        }
        ASSERT_TRUE(saved.has_value()) << error.message;
        std::vector<uint8_t> expected = row.bytes;
        EXPECT_EQ((*saved)[6], expected.size());
        std::vector<uint8_t> field(saved->begin() + 7, saved->begin() + 39);
        // The field is 32 bytes from offset 7, zero-padded past the length.
        expected.resize(32, 0);
        EXPECT_EQ(field, expected);
    }
}

TEST(LevelDocumentSave, EveryLevelInUseNeedsAPill) {
    std::vector<uint8_t> bytes = make_level_file(4, 3);
    // Level 3 loses its pill; the spare slot behind it is never looked at.
    bytes[level_file::slot_offset(2) + 299] = 45;
    bytes[level_file::slot_offset(3) + 299] = 0;
    auto document = load(bytes);
    ASSERT_NE(document, nullptr);
    EditorError error;
    EXPECT_FALSE(document->serializedData(&error).has_value());
    // Level index 2 is named as 3, because levels are numbered from 1.
    EXPECT_EQ(error.message, "Adicione uma pílula ao labirinto 3 antes de salvar.");
    EXPECT_EQ(error.code, 1);

    // The first level without a pill is the one named.
    document->setLevel(0);
    // Once level 0 also lacks a pill, the error names it, because the scan reports the first level
    // without one.
    document->setTile(0, 19, 14);
    EXPECT_FALSE(document->serializedData(&error).has_value());
    EXPECT_EQ(error.message, "Adicione uma pílula ao labirinto 1 antes de salvar.");

    // Every pill code counts, tile 80 among them.
    for (uint8_t pill : level_file::kPillTiles) {
        document->setLevel(0);
        document->setTile(pill, 5, 5);
        document->setLevel(2);
        document->setTile(pill, 0, 14);
        EXPECT_TRUE(document->serializedData(nullptr).has_value()) << int{pill};
        document->setTile(0, 0, 14);
    }
}

TEST(LevelDocumentSave, TimeStampTruncatesAndSaturates) {
    struct Row {
        double unixSeconds;
        uint32_t stamp;
    };
    // classicSeconds adds 2,082,844,800 and drops the fraction: 1.9 adds 1, and 2,212,122,494.5
    // gives 0xFFFFFFFE. It clamps to 0xFFFFFFFF above and to 0 below, and NaN gives 0.
    const Row rows[] = {
        {0.0, 2082844800u},
        {1.9, 2082844801u},
        {2212122495.0, 0xFFFFFFFFu},  // 2040-02-06 06:28:15, the last second that fits
        {2212122496.0, 0xFFFFFFFFu},
        {1e12, 0xFFFFFFFFu},
        {2212122494.5, 0xFFFFFFFEu},
        {-2082844800.0, 0u},
        {-1e12, 0u},
        {std::nan(""), 0u},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(MazzleLevelDocument::classicSeconds(row.unixSeconds), row.stamp) << row.unixSeconds;
    }
    auto document = load(make_level_file(1, 1));
    ASSERT_NE(document, nullptr);
    document->setClock([] { return 1700000000.75; });
    const auto saved = document->serializedData(nullptr);
    ASSERT_TRUE(saved.has_value());
    // The stamp is big-endian at bytes 0..3, and the clock's .75 second is dropped.
    const uint32_t stamp = (uint32_t{(*saved)[0]} << 24) | (uint32_t{(*saved)[1]} << 16) |
                           (uint32_t{(*saved)[2]} << 8) | (*saved)[3];
    EXPECT_EQ(stamp, 1700000000u + 2082844800u);
}

TEST(LevelDocumentSave, ABufferWithoutItsLevelsIsNotSaved) {
    auto document = load(make_level_file(2, 2));
    ASSERT_NE(document, nullptr);
    // setData takes the one-slot buffer claiming two levels as it is, but save, duplicate and
    // remove refuse it.
    document->setData(make_level_file(1, 2));
    EditorError error;
    EXPECT_FALSE(document->serializedData(&error).has_value());
    EXPECT_EQ(error.message, "Arquivo de níveis inválido.");
    EXPECT_FALSE(document->duplicateLevel());
    EXPECT_FALSE(document->removeLevel());
}

}  // namespace
