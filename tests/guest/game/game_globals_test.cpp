// The game's variables: their layout inside the game's data, the bounded
// readers, the record views and the play states.
#include "guest/game/game_globals.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "guest/game/address_map.h"
#include "guest/game/game_records.h"
#include "guest/game/live_play.h"
#include "guest/game/preferences_guest.h"
#include "tests/guest/game/synthetic_game.h"
#include "tests/kit/guest_memory_fixture.h"

namespace {

namespace g = game_globals;

// Each variable needs a unique name and a nonzero size, and must lie in [kGameDataStart,
// kQuickDrawGlobals). Each is compared only with the entry listed before it, so the no-overlap
// check also requires the list to be sorted by address.
TEST(GameVariablesLayout, InsideTheDataNoOverlapAlignedForTheirAccessor) {
    const auto variables = game_variables();
    ASSERT_FALSE(variables.empty());
    std::set<std::string> names;
    for (size_t i = 0; i < variables.size(); ++i) {
        const GameVariable& v = variables[i];
        SCOPED_TRACE(std::string(v.name) + " at " + hex32(v.address));
        EXPECT_TRUE(names.insert(v.name).second) << "listed twice";
        EXPECT_GT(v.size, 0u);
        EXPECT_GE(v.address, kGameDataStart);
        // The sum is widened to 64 bits so an address near 2^32 cannot wrap and pass the bound by
        // accident.
        EXPECT_LE(uint64_t{v.address} + v.size, uint64_t{kQuickDrawGlobals})
            << "inside the game's own variables";
        if (i > 0) {
            const GameVariable& previous = variables[i - 1];
            EXPECT_LE(uint64_t{previous.address} + previous.size, v.address) << "overlaps " << previous.name;
        }
        // The required alignment follows the accessor used for the kind: even for 16-bit, a
        // multiple of 4 for words, none for bytes.
        switch (v.kind) {
            case GameVariableKind::kS16:
                EXPECT_EQ(v.address % 2, 0u) << "read with the 16-bit accessor";
                break;
            case GameVariableKind::kU32:
            case GameVariableKind::kWords:
                EXPECT_EQ(v.address % 4, 0u) << "read with the aligned word accessor";
                break;
            case GameVariableKind::kU8:
            case GameVariableKind::kBytes:
                break;
        }
    }
}

TEST(GameVariableReaders, ScalarsAreBigEndianAndUnreadableOutsideMemory) {
    GuestMemoryFixture memory;
    // The stored bytes are big-endian: 0xFFFE reads back as int16 -2, and 0x0001E240 is 123456.
    memory.write16(g::levelNumber.address, 0xFFFE);
    memory.write32(g::score.address, 0x0001E240u);
    memory.write8(g::inPlay.address, 1);
    // Actor pointer entry 5 sits at byte 20 of the table, because each entry is 4 bytes wide (5 ×
    // 4).
    memory.write32(g::actors.address + 20, 0x10030000u);
    int16_t level = 0;
    uint32_t score = 0;
    uint8_t in_play = 0;
    uint32_t actor5 = 0;
    EXPECT_EQ(game_read(&memory.state(), g::levelNumber, &level), 0);
    EXPECT_EQ(level, -2);
    EXPECT_EQ(game_read(&memory.state(), g::score, &score), 0);
    EXPECT_EQ(score, 123456u);
    EXPECT_EQ(game_read(&memory.state(), g::inPlay, &in_play), 0);
    EXPECT_EQ(in_play, 1);
    EXPECT_EQ(game_read(&memory.state(), g::actors, 5, &actor5), 0);
    EXPECT_EQ(actor5, 0x10030000u);
    // Index 6 is refused with 1, so the highest index the table accepts is 5.
    EXPECT_EQ(game_read(&memory.state(), g::actors, 6, &actor5), 1) << "past the pointer table";

    EXPECT_EQ(game_write(&memory.state(), g::framePeriod, 25u), 0);
    EXPECT_EQ(memory.read32(g::framePeriod.address), 25u);
    // -1 is stored as its two's-complement pattern 0xFFFF.
    EXPECT_EQ(game_write(&memory.state(), g::playFileIndex, int16_t{-1}), 0);
    EXPECT_EQ(memory.read16(g::playFileIndex.address), 0xFFFFu);

    // This memory ends 2 bytes into score, so both the 4-byte read and the 4-byte write fail with
    // 1.
    GuestMemoryFixture short_memory(kGuestBase, g::score.address - kGuestBase + 2);
    score = 0xCAFEu;
    EXPECT_EQ(game_read(&short_memory.state(), g::score, &score), 1);
    EXPECT_EQ(score, 0xCAFEu) << "out is unchanged on a fault";
    EXPECT_EQ(game_write(&short_memory.state(), g::score, 7u), 1);
}

TEST(GameVariableReaders, StringsAreBoundedByTheirFieldsAndByMemory) {
    GuestMemoryFixture memory;
    std::string text;
    // A Pascal songName whose length byte claims more than the field holds.
    memory.write8(g::songName.address, 200);
    for (uint32_t i = 1; i < 64; ++i) memory.write8(g::songName.address + i, 'a' + i % 26);
    // The length byte says 200, but the result is clamped to the field. The first character comes
    // from offset 1, which holds 'a' + 1 % 26 = 'b'.
    ASSERT_EQ(game_read_pascal_string(&memory.state(), g::songName.address, g::songName.size, &text), 0);
    EXPECT_EQ(text.size(), 31u);
    EXPECT_EQ(text[0], 'b');

    // A C string buffer without a terminator stops at the buffer's end.
    for (uint32_t i = 0; i < g::hudLives.size; ++i) memory.write8(g::hudLives.address + i, 'L');
    ASSERT_EQ(game_read_c_string(&memory.state(), g::hudLives, &text), 0);
    // With no terminator, the read returns all 32 bytes of the buffer rather than running past it.
    EXPECT_EQ(text, std::string(32, 'L'));

    // An overlay text through its pointer, at most 80 bytes.
    const uint32_t text_at = 0x10030000u;
    memory.write32(g::readyText.address, text_at);
    const char ready[] = "Get ready";
    for (uint32_t i = 0; i < sizeof ready; ++i) memory.write8(text_at + i, static_cast<uint8_t>(ready[i]));
    // The pointer stored in readyText is followed first, and the text is read at that address.
    ASSERT_EQ(game_read_pointed_c_string(&memory.state(), g::readyText, kMaxOverlayText, &text), 0);
    EXPECT_EQ(text, "Get ready");

    // A string running into the end of guest memory is unreadable, not cut short.
    const uint32_t end = kGuestBase + kGuestSize;
    for (uint32_t a = end - 4; a < end; ++a) memory.write8(a, 'x');
    // A bound of 80 reaches past the end of memory, so the read fails and clears text. A bound of
    // exactly 4 succeeds and returns all four bytes without a terminator.
    EXPECT_EQ(game_read_c_string(&memory.state(), end - 4, 80, &text), 1);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(game_read_c_string(&memory.state(), end - 4, 4, &text), 0);
    EXPECT_EQ(text, "xxxx");
    // The Pascal reader also fails when its 32-byte field would run past the end of memory.
    EXPECT_EQ(game_read_pascal_string(&memory.state(), end - 4, 32, &text), 1);

    // A text buffer counts as a whole block: memory that ends inside it makes
    // it unreadable even when its text is terminated before that end.
    GuestMemoryFixture short_memory(kGuestBase, g::hudLives.address + 16 - kGuestBase);
    short_memory.write8(g::hudLives.address, '0');
    short_memory.write8(g::hudLives.address + 1, '5');
    text = "stale";
    // On this failure text is cleared, so "stale" does not survive. The scalar readers instead
    // leave their out value unchanged.
    EXPECT_EQ(game_read_c_string(&short_memory.state(), g::hudLives, &text), 1);
    EXPECT_TRUE(text.empty());
    // The gameOverText pointer was never written in this fixture, so it reads as null and the read
    // fails.
    EXPECT_EQ(game_read_pointed_c_string(&memory.state(), g::gameOverText, 80, &text), 1)
        << "null text pointer";
}

// A register file whose memory is not there yet (or already gone) reads as
// unreadable through every reader, rather than through a null pointer.
TEST(GameVariableReaders, RegisterFileWithoutMemoryIsUnreadable) {
    GuestState state{};
    state.base = kGuestBase;
    state.size = kGuestSize;  // a size, but no bytes
    // Each entry pairs a reader with the code it must return for memory it cannot reach. Most
    // return 1; the quit hook returns kHookUnreadable and the preferences lookup returns
    // kPreferencesUnreachable.
    const struct {
        const char* what;
        std::function<int()> read;
        int unreadable;
    } readers[] = {
        {"u8",
         [&] {
             uint8_t v;
             return game_read(&state, g::inPlay, &v);
         },
         1},
        {"s16",
         [&] {
             int16_t v;
             return game_read(&state, g::levelNumber, &v);
         },
         1},
        {"u32",
         [&] {
             uint32_t v;
             return game_read(&state, g::score, &v);
         },
         1},
        {"word",
         [&] {
             uint32_t v;
             return game_read(&state, g::actors, 0, &v);
         },
         1},
        {"write u8", [&] { return game_write(&state, g::inPlay, 1); }, 1},
        {"write s16", [&] { return game_write(&state, g::playFileIndex, int16_t{1}); }, 1},
        {"write u32", [&] { return game_write(&state, g::framePeriod, 1u); }, 1},
        {"C string",
         [&] {
             std::string t;
             return game_read_c_string(&state, g::readyText.address, 8, &t);
         },
         1},
        {"pointed C string",
         [&] {
             std::string t;
             return game_read_pointed_c_string(&state, g::readyText, 8, &t);
         },
         1},
        {"C string buffer",
         [&] {
             std::string t;
             return game_read_c_string(&state, g::hudLives, &t);
         },
         1},
        {"Pascal string",
         [&] {
             std::string t;
             return game_read_pascal_string(&state, g::songName.address, 32, &t);
         },
         1},
        {"handle block",
         [&] {
             uint32_t b;
             return game_handle_block(&state, 0x10030010u, 4, &b);
         },
         1},
        {"quit hook", [&] { return game_check_quit_hook(&state); }, kHookUnreadable},
        {"play state",
         [&] {
             PlayState p;
             return game_read_play_state(&state, &p);
         },
         1},
        {"actor",
         [&] {
             GuestActor a;
             return game_read_actor(&state, 0, &a);
         },
         1},
        {"preferences record address",
         [&] {
             uint32_t a;
             return preferences_record_address(&state, &a);
         },
         kPreferencesUnreachable},
    };
    for (const auto& reader : readers) EXPECT_EQ(reader.read(), reader.unreadable) << reader.what;
}

// The handle is a master pointer: the block address is the 32-bit word stored at the handle. A
// zero word fails and leaves block untouched. A block 16 bytes before the end fits a size of 16
// but not 20.
TEST(GameVariableReaders, HandleBlocksMustBeNonNullAndFit) {
    GuestMemoryFixture memory;
    const uint32_t handle = 0x10030010u;
    uint32_t block = 0x1234u;
    EXPECT_EQ(game_handle_block(&memory.state(), handle, 20, &block), 1) << "empty master pointer";
    EXPECT_EQ(block, 0x1234u);
    memory.write32(handle, kGuestBase + kGuestSize - 16);
    EXPECT_EQ(game_handle_block(&memory.state(), handle, 20, &block), 1) << "block past the end of memory";
    EXPECT_EQ(game_handle_block(&memory.state(), handle, 16, &block), 0);
    EXPECT_EQ(block, kGuestBase + kGuestSize - 16);
    EXPECT_EQ(game_handle_block(&memory.state(), 0, 16, &block), 1) << "null handle";
}

TEST(GameRecords, ActorFieldsAtTheirOffsets) {
    GuestMemoryFixture memory;
    const uint32_t actor = 0x10030100u;
    // The actor address is stored in pointer table entry 2, at byte offset 8.
    memory.write32(g::actors.address + 4 * 2, actor);
    memory.write32(actor, 0x47485354u);  // 'GHST'
    const std::pair<uint32_t, uint32_t> halves[] = {
        {8, 40 + 28 * 3}, {10, 30 + 28 * 4}, {24, 3}, {26, 4}, {38, 7}, {44, 2}, {52, 1}, {54, 0xFFFF}};
    for (const auto& [offset, value] : halves) memory.write16(actor + offset, value);
    memory.write32(actor + 88, 0x10030800u);
    GuestActor a;
    ASSERT_EQ(game_read_actor(&memory.state(), 2, &a), 0);
    EXPECT_EQ(a.kind, 0x47485354u);
    EXPECT_EQ(a.x, 124);
    EXPECT_EQ(a.y, 142);
    EXPECT_EQ(a.column, 3);
    EXPECT_EQ(a.row, 4);
    EXPECT_EQ(a.frameIndex, 7);
    EXPECT_EQ(a.direction, 2);
    EXPECT_EQ(a.flag, 1);
    EXPECT_EQ(a.dead, -1);
    EXPECT_EQ(a.spriteSet, 0x10030800u);
    // An index past the table returns 2, which is kept apart from 1 for a null or unreadable
    // actor. An actor 64 bytes before the end fails because its fields reach offset 88 + 4.
    EXPECT_EQ(game_read_actor(&memory.state(), 6, &a), 2);
    EXPECT_EQ(game_read_actor(&memory.state(), 0, &a), 1) << "null actor pointer";
    memory.write32(g::actors.address, kGuestBase + kGuestSize - 64);
    EXPECT_EQ(game_read_actor(&memory.state(), 0, &a), 1) << "fields past the end of memory";
}

// The set layout used here is: 32-bit base at offset 8, rate at 24, count at 26, and then 4-byte
// frame/eye pairs starting at 28.
TEST(GameRecords, SpriteFramesOnlyInsideTheSetsCount) {
    GuestMemoryFixture memory;
    const uint32_t handle = 0x10030000u;
    const uint32_t set = 0x10030100u;
    memory.write32(handle, set);
    memory.write32(set + 8, 3000);
    memory.write16(set + 24, 6);
    memory.write16(set + 26, 3);
    for (uint32_t k = 0; k < 3; ++k) {
        memory.write16(set + 28 + 4 * k, 3000 + k);
        memory.write16(set + 30 + 4 * k, 3100 + k);
    }
    GuestSpriteSet info;
    ASSERT_EQ(game_read_sprite_set(&memory.state(), handle, &info), 0);
    EXPECT_EQ(info.base, 3000u);
    EXPECT_EQ(info.rate, 6);
    EXPECT_EQ(info.count, 3);
    struct Case {
        int32_t index;
        int16_t frame;
        int16_t eye;
    };
    // An index outside [0, count) is not an error. It returns 0 and sets both frame and eye to -1.
    for (const Case& c : {Case{0, 3000, 3100}, Case{2, 3002, 3102}, Case{3, -1, -1}, Case{-1, -1, -1}}) {
        int16_t frame = 0;
        int16_t eye = 0;
        EXPECT_EQ(game_sprite_frame(&memory.state(), handle, c.index, &frame, &eye), 0) << c.index;
        EXPECT_EQ(frame, c.frame) << c.index;
        EXPECT_EQ(eye, c.eye) << c.index;
    }
    // An oversized count puts every index out of range, so even index 0 gives -1.
    memory.write16(set + 26, 512);  // more pictures than any set may have
    int16_t frame = 0;
    int16_t eye = 0;
    EXPECT_EQ(game_sprite_frame(&memory.state(), handle, 0, &frame, &eye), 0);
    EXPECT_EQ(frame, -1);
    // The master pointer at 0x10030004 was never written, so the handle is empty and the call
    // fails with 1.
    EXPECT_EQ(game_sprite_frame(&memory.state(), 0x10030004u, 0, &frame, &eye), 1) << "empty handle";
    EXPECT_EQ(frame, -1);
}

// The header holds hoveredItem at offset 0 and itemCount at offset 2. Item 3's fields are x at
// 820, y at 822, the two drawing words at 824 and 828, text at 832 and the enabled byte at 1088.
TEST(GameRecords, TitleMenuItemsAtTheirOffsets) {
    GuestMemoryFixture memory;
    const uint32_t record = 0x10030000u;
    memory.write16(record, 0xFFFF);
    memory.write16(record + 2, 6);
    // Item 3, the level editor's, at record offsets 820, 822 and 1088.
    memory.write16(record + 820, 250);
    memory.write16(record + 822, 300);
    memory.write32(record + 824, 0x11111111u);
    memory.write32(record + 828, 0x22222222u);
    const char text[] = "Editor";
    for (uint32_t i = 0; i < sizeof text; ++i)
        memory.write8(record + 820 + 12 + i, static_cast<uint8_t>(text[i]));
    memory.write8(record + 1088, 1);

    TitleMenuHeader header;
    ASSERT_EQ(game_read_title_menu_header(&memory.state(), record, &header), 0);
    EXPECT_EQ(header.hoveredItem, -1);
    EXPECT_EQ(header.itemCount, 6);
    TitleMenuItem item;
    ASSERT_EQ(game_read_title_menu_item(&memory.state(), record, 3, &item), 0);
    EXPECT_EQ(item.x, 250);
    EXPECT_EQ(item.y, 300);
    EXPECT_EQ(item.drawingValue1, 0x11111111u);
    EXPECT_EQ(item.drawingValue2, 0x22222222u);
    EXPECT_EQ(item.text, "Editor");
    EXPECT_EQ(item.itemEnabled, 1);
    // Both index 6 and index -1 fall outside itemCount 6, so each returns 2.
    EXPECT_EQ(game_read_title_menu_item(&memory.state(), record, 6, &item), 2);
    EXPECT_EQ(game_read_title_menu_item(&memory.state(), record, -1, &item), 2);
    EXPECT_EQ(game_read_title_menu_header(&memory.state(), 0, &header), 1) << "between two screens";
}

// The field order in PlayVariables is inPlay, playEnded, pauseFlag, lives, food. While in play, a
// nonzero pause means paused; otherwise playEnded picks running (1) or level start (0). Out of
// play with zero lives, playEnded picks game over (1) or name entry (0). Out of play with lives
// left and playEnded set, zero food means completed, and anything else means not playing.
TEST(GamePlayStates, VariablesCombineIntoTheObservableStates) {
    struct Case {
        PlayVariables v;
        PlayState state;
    };
    const Case cases[] = {
        {{1, 1, 0, 3, 50}, PlayState::kRunning},   {{1, 0, 0, 3, 50}, PlayState::kLevelStart},
        {{1, 0, 1, 3, 50}, PlayState::kPaused},    {{1, 1, 1, 3, 50}, PlayState::kPaused},
        {{0, 0, 0, 0, 50}, PlayState::kNameEntry}, {{0, 1, 0, 0, 50}, PlayState::kGameOver},
        {{0, 1, 0, 2, 0}, PlayState::kCompleted},  {{0, 1, 0, 2, 10}, PlayState::kNotPlaying},
    };
    for (const Case& c : cases)
        EXPECT_EQ(game_play_state(c.v), c.state)
            << "inPlay " << int{c.v.inPlay} << " playEnded " << int{c.v.playEnded} << " pause "
            << c.v.pauseFlag << " lives " << c.v.lives << " food " << c.v.food;

    // Only playEnded and lives are written. The expected kCompleted requires inPlay, pauseFlag and
    // food to read as zero in this fixture.
    GuestMemoryFixture memory;
    memory.write8(g::playEnded.address, 1);
    memory.write16(g::lives.address, 2);
    PlayState state = PlayState::kRunning;
    ASSERT_EQ(game_read_play_state(&memory.state(), &state), 0);
    EXPECT_EQ(state, PlayState::kCompleted);
}

}  // namespace
