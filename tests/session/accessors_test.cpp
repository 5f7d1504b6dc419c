// The read accessors: each answers 0 (or null) for a null session, and reads
// the member it names otherwise, with its index bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "session/exploration.h"
#include "tests/session/session_test_support.h"

namespace {

using session_test::hex;
using session_test::SessionGround;

// One accessor under test: read calls it on a session or on null, and expected is what read must
// return once store has run.
struct Reader {
    const char* name;
    std::function<uint64_t(Exploration*)> read;
    std::function<void(Exploration&)> store;  // gives the member a recognisable value
    uint64_t expected;
};

// The effect_requests[12] row stores into index 11 and expects 0, so each index reads its own slot
// and not a neighbour. The palette row reads flat byte 1023 as component 3 of entry 255, that is
// 255 * 4 + 3.
std::vector<Reader> readers() {
    return {
        {"gworld_port", [](Exploration* s) { return exploration_gworld_port(s); },
         [](Exploration& s) { s.gworld.port = 0x10090010u; }, 0x10090010u},
        {"directory_id", [](Exploration* s) { return exploration_directory_id(s); },
         [](Exploration& s) { s.currentDirectory.currentDirID = 5; }, 5},
        {"catalog_count", [](Exploration* s) { return exploration_catalog_count(s); },
         [](Exploration& s) { s.levelsCatalog.entryCount = 3; }, 3},
        {"event_count", [](Exploration* s) { return exploration_event_count(s); },
         [](Exploration& s) { s.appleEvents.handlerCount = 3; }, 3},
        {"window_port", [](Exploration* s) { return exploration_window_port(s); },
         [](Exploration& s) { s.windowState.windowPort = 0x10400100u; }, 0x10400100u},
        {"window_pixels", [](Exploration* s) { return exploration_window_pixels(s); },
         [](Exploration& s) { s.windowState.windowPixels.address = 0x10410000u; }, 0x10410000u},
        {"window_pictures", [](Exploration* s) { return exploration_window_pictures(s); },
         [](Exploration& s) { s.windowState.pictureCount = 7; }, 7},
        {"window_painted", [](Exploration* s) { return exploration_window_painted(s); },
         [](Exploration& s) { s.windowState.paintedCount = 11; }, 11},
        {"loading_updates", [](Exploration* s) { return exploration_loading_updates(s); },
         [](Exploration& s) { s.windowState.loadingUpdates = 489; }, 489},
        {"completed_updates", [](Exploration* s) { return exploration_completed_updates(s); },
         [](Exploration& s) { s.windowState.completedUpdates = 13; }, 13},
        {"mod_calls", [](Exploration* s) { return exploration_mod_calls(s); },
         [](Exploration& s) { s.pluginCalls = 2; }, 2},
        {"mod_imports", [](Exploration* s) { return exploration_mod_imports(s); },
         [](Exploration& s) { s.pluginImports = 999; }, 999},
        {"mod_output_slot", [](Exploration* s) { return exploration_mod_output_slot(s); },
         [](Exploration& s) { s.pluginOutputSlot = 0x10500000u; }, 0x10500000u},
        {"audio_launches", [](Exploration* s) { return exploration_audio_launches(s); },
         [](Exploration& s) { s.audioLaunches = 4; }, 4},
        {"effect_requests[11]", [](Exploration* s) { return exploration_effect_requests(s, 11); },
         [](Exploration& s) { s.effectRequests[11] = 6; }, 6},
        {"effect_requests[12]", [](Exploration* s) { return exploration_effect_requests(s, 12); },
         [](Exploration& s) { s.effectRequests[11] = 6; }, 0},
        {"audio_format rate", [](Exploration* s) { return exploration_audio_format(s, 0); },
         [](Exploration& s) { s.stream.sampleRate = 0xAC440000u; }, 0xAC440000u},
        {"audio_format channels", [](Exploration* s) { return exploration_audio_format(s, 1); },
         [](Exploration& s) { s.stream.channels = 2; }, 2},
        {"audio_format sample size", [](Exploration* s) { return exploration_audio_format(s, 2); },
         [](Exploration& s) { s.stream.sampleSize = 16; }, 16},
        {"menu_count", [](Exploration* s) { return exploration_menu_count(s); },
         [](Exploration& s) { s.menus.currentBar.menuCount = 5; }, 5},
        {"palette byte 1023", [](Exploration* s) { return exploration_display_palette_byte(s, 1023); },
         [](Exploration& s) { s.displayPalette.rgba[255][3] = 0xA7; }, 0xA7},
    };
}

// Rows run in order on one session, so earlier stores stay in place; each row checks its null read
// before storing its own value.
TEST(AccessorsTest, EachReadsItsMemberAndNullGivesZero) {
    SessionGround ground;
    Exploration* session = ground.create();
    ASSERT_NE(session, nullptr);
    for (const Reader& reader : readers()) {
        EXPECT_EQ(reader.read(nullptr), 0u) << reader.name;
        reader.store(*session);
        EXPECT_EQ(reader.read(session), reader.expected)
            << reader.name << " read " << hex(reader.read(session));
    }
    EXPECT_EQ(exploration_menu_runtime(nullptr), nullptr);
    // The pointer accessors return the address of the member inside the session itself.
    EXPECT_EQ(exploration_menu_runtime(session), &session->menus);
    EXPECT_EQ(exploration_current_audio_stream(nullptr), nullptr);
    EXPECT_EQ(exploration_current_audio_stream(session), &session->stream);
    // These accessors take extra arguments, so only their null-session answer is checked here; the
    // tests below cover their behaviour with a real session.
    EXPECT_EQ(exploration_level_menu_has(nullptr, "Level 1"), 0u);
    EXPECT_EQ(exploration_submenu_count(nullptr), 0u);
    EXPECT_EQ(exploration_event_field(nullptr, 0, 0), 0u);
    EXPECT_EQ(exploration_resource_matches(nullptr, 1, ground.forkBytes.data(), ground.forkBytes.size()), 0u);
}

// Only the first handlerCount entries count as installed: with the count at 2, entries 2 and 3
// read 0 although their arrays are filled. which selects class (0), ID (1) or handler address (2),
// any other value gives 0, and an out-of-range index of 0xFFFFFFFF also gives 0.
TEST(AccessorsTest, EventFieldsReadOnlyInstalledHandlers) {
    SessionGround ground;
    Exploration* session = ground.create();
    ASSERT_NE(session, nullptr);
    AppleEventTable& table = session->appleEvents;
    table.handlerCount = 2;
    for (uint32_t i = 0; i < 4; ++i) {
        table.eventClass[i] = 0x61657674u + i;  // 'aevt' + i
        table.eventID[i] = 0x6F617070u + i;     // 'oapp' + i
        // Handler addresses step by 4, so index 1 reads 0x10030104.
        table.handlers[i] = 0x10030100u + 4 * i;
    }
    struct Case {
        uint32_t index, which, expected;
    };
    const Case cases[] = {
        {0, 0, 0x61657674u}, {0, 1, 0x6F617070u}, {0, 2, 0x10030100u}, {1, 2, 0x10030104u}, {0, 3, 0},
        {1, 3, 0},           {2, 0, 0},           {3, 2, 0},           {0xFFFFFFFFu, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exploration_event_field(session, c.index, c.which), c.expected)
            << "index " << c.index << " which " << c.which;
    }
}

// ground.forkBytes is the fork content open as file 1. A match needs the same length and the same
// content, so one byte shorter or one flipped bit in the last byte gives 0, as do a file number
// with nothing open and null data.
TEST(AccessorsTest, ResourceMatchesComparesTheWholeFork) {
    SessionGround ground;
    Exploration* session = ground.create();
    ASSERT_NE(session, nullptr);
    std::vector<uint8_t> same = ground.forkBytes;
    EXPECT_EQ(exploration_resource_matches(session, 1, same.data(), same.size()), 1u);
    EXPECT_EQ(exploration_resource_matches(session, 1, same.data(), same.size() - 1), 0u) << "shorter";
    same.back() ^= 1;
    EXPECT_EQ(exploration_resource_matches(session, 1, same.data(), same.size()), 0u) << "last byte differs";
    EXPECT_EQ(exploration_resource_matches(session, 2, ground.forkBytes.data(), ground.forkBytes.size()), 0u)
        << "no file 2 open";
    EXPECT_EQ(exploration_resource_matches(session, 1, nullptr, ground.forkBytes.size()), 0u);
}

// Fixture that loads the level menu into a handle but leaves it uninserted, so each test decides
// whether and how it is inserted.
class LevelMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(ground.create(), nullptr);
        // GetMenu of the level menu, then InsertMenu as a submenu.
        Exploration* s = ground.session;
        ASSERT_EQ(classic_menu_load_handle(&s->menus, &s->resources, &s->zoneA, &ground.state(), 3), 0);
        // The loader leaves the new handle in state().r[3]; zero there means no menu was made.
        handle = ground.state().r[3];
        ASSERT_NE(handle, 0u);
    }
    Exploration* session() { return ground.session; }

    SessionGround ground;
    uint32_t handle = 0;
};

// Matching needs the menu inserted as a submenu and compares whole item text exactly and
// case-sensitively. A prefix, a longer name, another case and empty text all answer 0, and null
// text is refused.
TEST_F(LevelMenuTest, FindsItemsOnlyOnceTheMenuIsInserted) {
    EXPECT_EQ(exploration_level_menu_has(session(), "Level 1"), 0u) << "not inserted yet";
    EXPECT_EQ(exploration_submenu_count(session()), 0u);
    // Inserting with -1 as the position makes it a submenu, and the submenu count goes from 0 to
    // 1.
    ASSERT_EQ(classic_menu_insert_submenu(&session()->menus, handle, -1), 0);
    EXPECT_EQ(exploration_submenu_count(session()), 1u);
    struct Case {
        const char* text;
        uint32_t expected;
    };
    const Case cases[] = {
        {"Level 1", 1}, {"Zub Gardens", 1}, {"Level", 0}, {"Level 10", 0}, {"level 1", 0}, {"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exploration_level_menu_has(session(), c.text), c.expected) << '"' << c.text << '"';
    }
    EXPECT_EQ(exploration_level_menu_has(session(), nullptr), 0u);
}

// Empty text is not a wildcard: it fails against the loaded items and matches only after a
// value-initialised MenuItem, whose text is empty, is appended to the model directly.
TEST_F(LevelMenuTest, EmptyTextMatchesOnlyAnEmptyItem) {
    ASSERT_EQ(classic_menu_insert_submenu(&session()->menus, handle, -1), 0);
    EXPECT_EQ(exploration_level_menu_has(session(), ""), 0u);
    // handles[0] is the handle loaded in SetUp; the ASSERT_LT keeps the appended item inside the
    // items array.
    MenuModel* menu = session()->menus.handles[0].ownModel;
    ASSERT_NE(menu, nullptr);
    ASSERT_LT(menu->itemCount, kMenuMaxItems);
    menu->items[menu->itemCount++] = MenuItem{};
    EXPECT_EQ(exploration_level_menu_has(session(), ""), 1u);
}

// Changing the inserted handle's menu ID to 4 makes its items unreachable, so the level menu is
// recognised by its ID and not just by being a submenu.
TEST_F(LevelMenuTest, AnotherMenuIDIsNotTheLevelMenu) {
    ASSERT_EQ(classic_menu_insert_submenu(&session()->menus, handle, -1), 0);
    session()->menus.handles[0].menuID = 4;
    EXPECT_EQ(exploration_level_menu_has(session(), "Level 1"), 0u);
}

}  // namespace
