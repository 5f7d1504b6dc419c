/*
 * Writes a KitHdFrame into guest memory and builds named frames for the HD renderer's tests.
 * kit_write_hd_frame stores each game variable the renderer reads. Texts, actor records, sprite
 * sets and the preferences record go at fixed scratch addresses, and the globals hold pointers to
 * them. kit_hd_gameplay and kit_hd_title_menu build base frames, and the death, bonus, pop-up,
 * Hall Of Fame and help builders start from one of them and change a few fields. Each entry of
 * kPresets pairs a base builder with an optional change function, and make() applies the change
 * after the base.
 */
#include "tests/kit/hd_guest_frame.h"

#include <cstring>
#include <stdexcept>

#include "guest/game/game_globals.h"
#include "guest/game/preferences_record.h"
#include "tests/kit/hd_geometry_writer.h"

namespace {

// Scratch areas of the kit's frames, far from the game's variables.
constexpr uint32_t kActorArea = 0x10300000u;      // six records, 0x100 apart
constexpr uint32_t kHandleArea = 0x10301000u;     // six sprite-set handles
// Each set uses at most 28 + 252 * 4 = 1036 bytes, because write_actor caps the frame table at
// 0x3F0 / 4 entries, so the 0x1000 spacing keeps the six sets apart.
constexpr uint32_t kSpriteSetArea = 0x10302000u;  // six sets, 0x1000 apart
constexpr uint32_t kTextArea = 0x10310000u;       // the three messages, 0x100 apart
// Two levels of indirection: the preferences global holds kPrefsHandle, kPrefsHandle holds
// kPrefsRecord, and the high-score entries lie inside that record.
constexpr uint32_t kPrefsHandle = 0x10320000u;
constexpr uint32_t kPrefsRecord = 0x10320100u;

// True when the whole range [address, address + length) lies in guest memory. The lower bound is
// checked first, so address - base cannot wrap, and the sum is taken in 64 bits so it cannot
// overflow. Example: an address 63 bytes before the end with length 92 reaches 29 bytes past it,
// so the result is false.
bool fits(const GuestMemoryFixture& m, uint32_t address, uint32_t length) {
    const GuestState& s = m.state();
    return address >= s.base && uint64_t{address - s.base} + length <= s.size;
}

// A zero-terminated text in an n-byte field (clipped, zero-filled).
void write_c_field(GuestMemoryFixture& m, uint32_t address, uint32_t field, const std::string& text) {
    std::vector<uint8_t> bytes(field, 0);
    std::memcpy(bytes.data(), text.data(), std::min<size_t>(text.size(), field));
    m.write_bytes(address, bytes);
}

// Byte 0 holds the length, clipped to field - 1, so the characters always fit after it. For
// example, "Kit Tune" in a 32-byte field becomes the byte 8, the eight characters, then 23 zero
// bytes.
void write_pascal_field(GuestMemoryFixture& m, uint32_t address, uint32_t field, const std::string& text) {
    std::vector<uint8_t> bytes(field, 0);
    const size_t length = std::min<size_t>(text.size(), field - 1);
    bytes[0] = static_cast<uint8_t>(length);
    std::memcpy(bytes.data() + 1, text.data(), length);
    m.write_bytes(address, bytes);
}

// Fills actor slot j. The actors table gets the record's address, the record gets its fields at
// offsets 8 to 54 and a handle at +88, the handle points to the sprite set, and the set holds
// spriteBase at +8, the count at +26 and (frame, eye) pairs from +28.
void write_actor(GuestMemoryFixture& m, uint32_t j, const KitHdActor& a) {
    const uint32_t record = a.pointer ? a.pointer : kActorArea + 0x100 * j;
    m.write32(game_globals::actors.address + 4 * j, record);
    // When the record does not fit, only the table pointer is written, so the renderer meets an
    // actor pointer outside guest memory.
    if (!fits(m, record, 92)) return;  // a record placed past the end on purpose
    m.write16(record + 8, static_cast<uint16_t>(a.x));
    m.write16(record + 10, static_cast<uint16_t>(a.y));
    m.write16(record + 38, static_cast<uint16_t>(a.frameIndex));
    m.write16(record + 44, static_cast<uint16_t>(a.direction));
    m.write16(record + 52, static_cast<uint16_t>(a.flag));
    m.write16(record + 54, static_cast<uint16_t>(a.dead));
    const uint32_t handle = kHandleArea + 8 * j, set = kSpriteSetArea + 0x1000 * j;
    m.write32(record + 88, handle);
    m.write32(handle, set);
    m.write32(set + 8, a.spriteBase);
    // A count of -1 stores frames.size(). Any other value is stored as given, even when it differs
    // from the number of entries written.
    m.write16(set + 26,
              static_cast<uint16_t>(a.count >= 0 ? a.count : static_cast<int16_t>(a.frames.size())));
    for (size_t i = 0; i < a.frames.size() && i < 0x3F0 / 4; ++i) {
        m.write16(set + 28 + 4 * static_cast<uint32_t>(i), static_cast<uint16_t>(a.frames[i].first));
        m.write16(set + 30 + 4 * static_cast<uint32_t>(i), static_cast<uint16_t>(a.frames[i].second));
    }
}

// Places a figure in the cell at (column, row) using the default origin (40, 30) and tile size 28.
// For example, column 1, row 1 gives (68, 58). The two table entries are frame and frame + 1, both
// with the same eye code.
KitHdActor figure(int column, int row, uint32_t spriteBase, int16_t frame, int16_t eye) {
    KitHdActor a;
    a.x = static_cast<int16_t>(40 + column * 28);
    a.y = static_cast<int16_t>(30 + row * 28);
    a.direction = 2;
    a.spriteBase = spriteBase;
    a.frames = {{frame, eye}, {static_cast<int16_t>(frame + 1), eye}};
    return a;
}

}  // namespace

void kit_write_hd_frame(GuestMemoryFixture& m, const KitHdFrame& f) {
    namespace g = game_globals;
    m.write16(g::screen.address, static_cast<uint16_t>(f.screen));
    m.write16(g::levelNumber.address, static_cast<uint16_t>(f.levelNumber));
    m.write16(g::page.address, static_cast<uint16_t>(f.page));
    m.write8(g::musicPlaying.address, f.musicPlaying);
    write_pascal_field(m, g::songName.address, g::songName.size, f.songName);
    m.write8(g::inPlay.address, f.inPlay);
    m.write8(g::playEnded.address, f.playStarted);
    m.write16(g::lives.address, static_cast<uint16_t>(f.lives));
    m.write16(g::food.address, static_cast<uint16_t>(f.food));
    m.write16(g::pauseFlag.address, static_cast<uint16_t>(f.pauseFlag));
    // Each message global holds a pointer to its text. The three texts sit 0x100 apart in
    // kTextArea and are clipped to kMaxOverlayText bytes.
    const std::pair<GameU32, const std::string*> messages[] = {{g::completedText, &f.completedText},
                                                               {g::gameOverText, &f.gameOverText},
                                                               {g::readyText, &f.readyText}};
    for (uint32_t k = 0; k < 3; ++k) {
        m.write32(messages[k].first.address, kTextArea + 0x100 * k);
        write_c_field(m, kTextArea + 0x100 * k, kMaxOverlayText, *messages[k].second);
    }
    write_c_field(m, g::playerName.address, g::playerName.size, f.playerName);
    m.write16(g::tileSize.address, static_cast<uint16_t>(f.tileSize));
    m.write16(g::originX.address, static_cast<uint16_t>(f.originX));
    m.write16(g::originY.address, static_cast<uint16_t>(f.originY));
    m.write_bytes(g::board.address, std::vector<uint8_t>(f.board.begin(), f.board.end()));
    write_c_field(m, g::hudLevel.address, g::hudLevel.size, f.hudLevel);
    write_c_field(m, g::hudFood.address, g::hudFood.size, f.hudFood);
    write_c_field(m, g::hudLives.address, g::hudLives.size, f.hudLives);
    write_c_field(m, g::hudScore.address, g::hudScore.size, f.hudScore);
    // When actorsCreated is false, all six table pointers are zero and no records or sprite sets
    // are written.
    for (uint32_t j = 0; j < kActorCount; ++j) {
        if (f.actorsCreated)
            write_actor(m, j, f.actors[j]);
        else
            m.write32(g::actors.address + 4 * j, 0);
    }
    m.write32(g::score.address, f.score);
    // The preferences record is written for every frame, not only the Hall Of Fame. Entries past
    // highScores get a default HighScoreRecord, so every kHighScoreCount slot is written.
    m.write32(g::preferencesHandle.address, kPrefsHandle);
    m.write32(kPrefsHandle, kPrefsRecord);
    for (uint32_t k = 0; k < kHighScoreCount; ++k) {
        const HighScoreRecord none;
        const HighScoreRecord& h = k < f.highScores.size() ? f.highScores[k] : none;
        // Entry layout: the name field from +0, the score at +32, levels at +36, the date at +38
        // and the mode at +42.
        const uint32_t entry = kPrefsRecord + kHighScoresOffset + kHighScoreRecordSize * k;
        write_c_field(m, entry, kHighScoreNameSize, h.name);
        m.write32(entry + 32, h.score);
        m.write16(entry + 36, static_cast<uint16_t>(h.levels));
        m.write32(entry + 38, h.date);
        m.write16(entry + 42, static_cast<uint16_t>(h.mode));
    }
}

// The food count covers both food and power codes, so hudFood matches the board. The player is at
// cell (1, 1) with sprite base 3000. Ghost k (1 to 4) is at column 8 + k, row 10, with sprite base
// 4000 + 1000k and direction 1 + k % 4, which gives 2, 3, 4, 1.
KitHdFrame kit_hd_gameplay() {
    KitHdFrame f;
    f.board = kit_maze_board();
    f.food = 0;
    for (const uint8_t code : f.board)
        f.food = static_cast<int16_t>(f.food + (code == kKitFoodCode || code == kKitPowerCode));
    f.hudFood = "Food " + std::to_string(f.food);
    f.score = 1230;
    f.hudScore = "Score 1230";
    f.actors[0] = figure(1, 1, 3000, 4, 0);
    for (int ghost = 1; ghost <= 4; ++ghost) {
        f.actors[ghost] = figure(8 + ghost, 10, 4000 + 1000 * ghost, 12, 2);
        f.actors[ghost].direction = static_cast<int16_t>(1 + ghost % 4);
    }
    f.actors[2].flag = 1;  // one ghost is blue
    // The bonus slot exists but shows nothing.
    f.actors[5] = figure(9, 8, 10000, 0, 0);
    // A frame index of -1 leaves the slot's figure undrawn.
    f.actors[5].frameIndex = -1;
    return f;
}

// The table holds codes 0 through 32 + deathFrame, each with eyeCode, and frameIndex selects the
// last one. For example, deathFrame 6 gives 39 entries with frameIndex 38, and deathFrame -1
// selects code 31.
KitHdFrame kit_hd_death(int deathFrame, int16_t eyeCode) {
    KitHdFrame f = kit_hd_gameplay();
    KitHdActor& player = f.actors[0];
    player.dead = 1;
    player.frames.clear();
    for (int code = 0; code <= 32 + deathFrame; ++code)
        player.frames.push_back({static_cast<int16_t>(code), eyeCode});
    player.frameIndex = static_cast<int16_t>(32 + deathFrame);
    return f;
}

KitHdFrame kit_hd_bonus(int kind, int16_t frame) {
    KitHdFrame f = kit_hd_gameplay();
    // The sprite base encodes the kind; for example, kind 2 gives 12000.
    f.actors[5] = figure(9, 8, static_cast<uint32_t>(10000 + 1000 * kind), frame, 0);
    return f;
}

KitHdFrame kit_hd_score_popup(int16_t code) {
    KitHdFrame f = kit_hd_gameplay();
    f.actors[5] = figure(9, 8, 128, code, 0);
    return f;
}

KitHdFrame kit_hd_title_menu() {
    KitHdFrame f;
    f.screen = 1;
    f.actorsCreated = false;
    f.musicPlaying = 1;
    f.songName = "Kit Tune";
    return f;
}

// The first nine entries score 90000 down to 18000 in steps of 9000, with levels 12 down to 4.
// Entry 9 has an empty name and zeros. Dates rise by one per entry, and the mode alternates 0, 1.
KitHdFrame kit_hd_hall_of_fame() {
    KitHdFrame f = kit_hd_title_menu();
    f.screen = 3;
    const char* names[] = {"Ana",       "Bruno", "Cec\x92lia", "Davi", "Elisa",
                           "F\x87tima", "Gil",   "Helena",     "Igor", ""};
    for (uint32_t k = 0; k < kHighScoreCount; ++k)
        f.highScores.push_back(HighScoreRecord{names[k], k < 9 ? 90000u - 9000u * k : 0u,
                                               static_cast<int16_t>(k < 9 ? 12 - k : 0), 3'900'000'000u + k,
                                               static_cast<int16_t>(k % 2 ? 1 : 0)});
    return f;
}

KitHdFrame kit_hd_help_page(int16_t page) {
    KitHdFrame f = kit_hd_title_menu();
    f.screen = 5;
    f.page = page;
    return f;
}

namespace {

using F = KitHdFrame&;

// Each entry gives the name, a base builder, an optional change and the presentation state the
// renderer should report. In board-code-81, cell 137 (row 6, column 17) gets a code past the 80
// masks. In actor-past-end, the record starts 63 bytes before the end, so fits() rejects it.
const KitHdPreset kPresets[] = {
    {"title-menu", kit_hd_title_menu, nullptr, "menu"},
    {"hall-of-fame", kit_hd_hall_of_fame, nullptr, "menu"},
    {"help-first", [] { return kit_hd_help_page(0); }, nullptr, "menu"},
    {"help-long", [] { return kit_hd_help_page(4); }, nullptr, "menu"},
    {"gameplay", kit_hd_gameplay, nullptr, "gameplay"},
    {"ready", kit_hd_gameplay, [](F f) { f.playStarted = 0; }, "ready"},
    {"ready-paused", kit_hd_gameplay, [](F f) { f.playStarted = 0, f.pauseFlag = 1; }, "ready"},
    {"paused", kit_hd_gameplay, [](F f) { f.pauseFlag = 1; }, "paused"},
    {"game-over", kit_hd_gameplay, [](F f) { f.inPlay = 0, f.lives = 0; }, "game-over"},
    {"name-entry", kit_hd_gameplay, [](F f) { f.inPlay = 0, f.playStarted = 0, f.playerName = "Jo\x8bo"; },
     "name-entry"},
    {"completed", kit_hd_gameplay, [](F f) { f.inPlay = 0, f.food = 0; }, "completed"},
    {"death-last-alive", [] { return kit_hd_death(-1, 0); }, nullptr, "gameplay"},
    {"death-start", [] { return kit_hd_death(0, 32); }, nullptr, "death"},
    {"death-grey", [] { return kit_hd_death(6, 40); }, nullptr, "death"},
    {"death-dissolve", [] { return kit_hd_death(14, 48); }, nullptr, "death"},
    {"score-popup", [] { return kit_hd_score_popup(3); }, nullptr, "gameplay"},
    {"bonus-grapes", [] { return kit_hd_bonus(0, 0); }, nullptr, "gameplay"},
    {"bonus-melon", [] { return kit_hd_bonus(1, 0); }, nullptr, "gameplay"},
    {"bonus-apple", [] { return kit_hd_bonus(2, 5); }, nullptr, "gameplay"},
    {"bonus-berry", [] { return kit_hd_bonus(3, 11); }, nullptr, "gameplay"},
    {"no-screen-yet", kit_hd_gameplay, [](F f) { f.screen = 0; }, "unsupported"},
    {"game-ended", kit_hd_gameplay, [](F f) { f.screen = 4; }, "unsupported"},
    {"tile-too-small", kit_hd_gameplay, [](F f) { f.tileSize = 7; }, "unsupported"},
    {"tile-too-large", kit_hd_gameplay, [](F f) { f.tileSize = 29, f.originX = 0, f.originY = 0; },
     "unsupported"},
    {"board-too-wide", kit_hd_gameplay, [](F f) { f.originX = 81; }, "unsupported"},
    {"negative-origin", kit_hd_gameplay, [](F f) { f.originY = -1; }, "unsupported"},
    {"board-code-81", kit_hd_gameplay, [](F f) { f.board[137] = 81; }, "unsupported"},
    {"actors-not-created", kit_hd_gameplay, [](F f) { f.actorsCreated = false; }, "unsupported"},
    {"actor-past-end", kit_hd_gameplay, [](F f) { f.actors[3].pointer = kGuestBase + kGuestSize - 63; },
     "unsupported"},
};

}  // namespace

KitHdFrame KitHdPreset::make() const {
    KitHdFrame frame = base();
    if (change) change(frame);
    return frame;
}

std::span<const KitHdPreset> kit_hd_presets() {
    return kPresets;
}

KitHdFrame kit_hd_preset(const char* name) {
    for (const KitHdPreset& preset : kPresets)
        if (std::strcmp(preset.name, name) == 0) return preset.make();
    // An unknown name is a test error rather than a default frame.
    throw std::invalid_argument(std::string("no HD preset named ") + name);
}
