// The synthetic game's code and data blocks: the start-up script, which runs
// from gameEntry through the body runs, and the data block's initial values.
#include "tests/kit/synthetic_game.h"

#include <string>

#include "session/dispatch/stubs.h"
#include "tests/kit/ppc_encoder.h"
#include "tests/kit/resource_fork_builder.h"
#include "tests/kit/synthetic_game_parts.h"
#include "tests/kit/synthetic_game_script.h"
#include "toolbox/quickdraw/gworld_bridge.h"

namespace synthetic_game {

namespace a = ppc_asm;
namespace st = dispatch_stubs;

namespace {

constexpr uint32_t kCodeLength = 0x1002A15Cu - kCodeBase;  // every run and the glue
constexpr uint32_t kGameEntry = 0x10027F78u;
constexpr uint32_t kNewCWindow = 0x1002A118u;
constexpr uint32_t kLoadingWaitSite = 0x100010B4u;
constexpr uint32_t kSoundBufferSite = 0x1001C8F8u;
constexpr uint32_t kAfterInitGraf[] = {0x10028228u, 0x10028240u, 0x10028258u,
                                       0x10028270u, 0x10028288u, 0x100282A0u};

// Private variables beyond the ones the header names.
constexpr uint32_t kRefNum = 0x1002A6A8u;       // s16 from FSOpen
constexpr uint32_t kFileLength = 0x1002A6ACu;   // GetEOF
constexpr uint32_t kReadCount = 0x1002A6B0u;    // FSRead's count
constexpr uint32_t kFileHandle = 0x1002A6B4u;   // the level file being read
constexpr uint32_t kEventVector = 0x1002A6B8u;  // the 'oapp' handler's transition vector
constexpr uint32_t kFileName = 0x1002A760u;     // PBGetFInfo's name buffer (64 bytes)
constexpr uint32_t kLevelsPath = 0x1002A7A0u;   // ":Levels:"
constexpr uint32_t kEmptyTitle = 0x1002A7C0u;   // the window's empty title
constexpr uint32_t kMusicBlock = 0x1002A800u;   // PBGetCatInfo's block for Music
constexpr uint32_t kPlugsBlock = 0x1002A860u;   // and for Music Plugs

// Body stretches, in the long runs far from every routine the game keys on
// or the kit places. The first two are short on purpose: the script hops
// between runs early.
const std::vector<CodeStretch> kBody = {{0x10011690u, 0x100116C4u},
                                        {0x1001171Cu, 0x100117BCu},
                                        {0x10013698u, 0x10014B80u},
                                        {0x10014C14u, 0x10015FECu}};

uint32_t type(const char (&code)[5]) {
    return fork_type(code);
}

// ---- Data block ----

class DataBlock {
  public:
    DataBlock() : bytes_(kDataLength, 0) {}
    void put32(uint32_t address, uint32_t value) {
        for (int i = 0; i < 4; ++i) put8(address + i, value >> (24 - 8 * i));
    }
    void put16(uint32_t address, uint32_t value) {
        put8(address, value >> 8);
        put8(address + 1, value);
    }
    void put8(uint32_t address, uint32_t value) { bytes_.at(address - kDataBase) = uint8_t(value); }
    void put(uint32_t address, const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) put8(address + uint32_t(i), bytes[i]);
    }
    std::vector<uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<uint8_t> bytes_;
};

// The kit's own records and tables, and the game variables whose first
// values the kit game takes from its data block.
void kit_variables(DataBlock& d) {
    namespace gg = game_globals;
    d.put16(gg::tileSize.address, kTile);
    d.put16(gg::originX.address, kOriginX);
    d.put16(gg::originY.address, kOriginY);
    d.put16(gg::boardBottom.address, kOriginY + kTile * kBoardRows);
    d.put16(gg::boardRight.address, kOriginX + kTile * kBoardColumns);
    d.put16(gg::pageCount.address, kHelpPages);
    d.put8(kNeedsDraw, 1);
    // The title menu: six items at x 320, nothing hovered.
    d.put32(gg::mainMenu.address, kTitleMenu);
    d.put16(kTitleMenu, 0xFFFFu);
    d.put16(kTitleMenu + 2, kTitleItems);
    const char* const texts[kTitleItems] = {"Start Game",   "Hall Of Fame", "Preferences",
                                            "Level Editor", "Help",         "Quit"};
    for (uint32_t i = 0; i < kTitleItems; ++i) {
        const uint32_t item = kTitleMenu + kTitleMenuHeaderSize + kTitleMenuItemSize * i;
        d.put16(item, 320);
        d.put16(item + 2, kItemY[i]);
        const std::string text = texts[i];
        d.put(item + kTitleMenuItemTextOffset, std::vector<uint8_t>(text.begin(), text.end()));
        d.put8(item + kTitleMenuItemEnabledOffset, 1);
    }
    // The actors' kinds and sprite sets; their places are set by each life.
    const uint32_t setOf[kActorCount] = {0, 1, 1, 1, 1, 2};
    const char* const kinds[kActorCount] = {"PLYR", "GHST", "GHST", "GHST", "GHST", "BONS"};
    for (uint32_t i = 0; i < kActorCount; ++i) {
        const uint32_t block = kActorBlocks + kActorBytes * i;
        const char* k = kinds[i];
        d.put32(block + actor::kKind, uint32_t(uint8_t(k[0])) << 24 | uint32_t(uint8_t(k[1])) << 16 |
                                          uint32_t(uint8_t(k[2])) << 8 | uint8_t(k[3]));
        d.put32(block + actor::kSpriteSet, kSpriteHandles + 4 * setOf[i]);
    }
    struct SpriteSet {
        uint32_t address;
        uint32_t base;
        int16_t count;
    };
    const SpriteSet sets[3] = {
        {kPlayerSprites, 3000, 48}, {kGhostSprites, 4000, 8}, {kBonusSprites, 10000, 4}};
    for (uint32_t k = 0; k < 3; ++k) {
        d.put32(kSpriteHandles + 4 * k, sets[k].address);
        d.put32(sets[k].address + 8, sets[k].base);
        d.put16(sets[k].address + 24, 2);
        d.put16(sets[k].address + 26, static_cast<uint16_t>(sets[k].count));
        // Picture i is code i; the dying player's eyes look around.
        for (int16_t i = 0; i < sets[k].count; ++i) {
            d.put16(sets[k].address + 28 + 4 * i, static_cast<uint16_t>(i));
            d.put16(sets[k].address + 30 + 4 * i,
                    static_cast<uint16_t>(i >= kDeathFirstFrame ? (i - kDeathFirstFrame) % 8 : 0));
        }
    }
    const int16_t steps[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, 1}, {0, -1}};
    const int16_t opposite[5] = {0, 2, 1, 4, 3};
    for (uint32_t i = 0; i < 5; ++i) {
        d.put16(kDirectionX + 2 * i, static_cast<uint16_t>(steps[i][0]));
        d.put16(kDirectionY + 2 * i, static_cast<uint16_t>(steps[i][1]));
        d.put16(kOppositeDirection + 2 * i, static_cast<uint16_t>(opposite[i]));
    }
    const uint8_t colours[kActorCount] = {colour::kYellow, colour::kRed,    colour::kPink,
                                          colour::kCyan,   colour::kOrange, colour::kGreen};
    const int16_t homes[kActorCount][2] = {
        {kStartColumn, kStartRow}, {14, 7}, {15, 7}, {16, 7}, {17, 7}, {1, 1}};
    for (uint32_t i = 0; i < kActorCount; ++i) {
        d.put8(kActorColours + i, colours[i]);
        d.put16(kGhostHomes + 4 * i, static_cast<uint16_t>(homes[i][0]));
        d.put16(kGhostHomes + 4 * i + 2, static_cast<uint16_t>(homes[i][1]));
    }
    const auto c_text = [](const std::string& text) {
        std::vector<uint8_t> bytes(text.begin(), text.end());
        bytes.push_back(0);
        return bytes;
    };
    d.put(kReadyMessage, c_text("Get ready!"));
    d.put(kGameOverMessage, c_text("Game over"));
    d.put(kCompletedMessage, c_text("Level completed"));
    d.put32(gg::readyText.address, kReadyMessage);
    d.put32(gg::gameOverText.address, kGameOverMessage);
    d.put32(gg::completedText.address, kCompletedMessage);
    d.put32(gg::mixer.address, kMixerRecord);
}

std::vector<uint8_t> data_block() {
    DataBlock d;
    d.put32(kTimerVector, kTimerRoutine);
    d.put32(kTimerVector + 4, kDataBase);
    d.put32(0x1002AF48u, 0x1001639Cu);  // doubleBackVectorB, never used here
    d.put32(0x1002AF4Cu, kDataBase);
    d.put32(kDoubleBackVectorA, kRefillRoutine);
    d.put32(kDoubleBackVectorA + 4, kDataBase);
    d.put32(kFramePeriod, kFramePeriodMs);
    d.put32(kEventVector, 0x1000392Cu);  // the handler is never called; its words only need to be set
    d.put32(kEventVector + 4, kDataBase);
    d.put(kBootPattern, boot_pattern());
    d.put(kRefillPattern, refill_pattern());
    d.put(kLevelsPath, pascal_bytes(":Levels:"));
    d.put(kPrefsName, pascal_bytes("Mazzle Data"));
    // PBGetFInfo's block: the name buffer, vRefNum 0; the index is set per call.
    d.put32(kFileBlock + 18, kFileName);
    // PBGetCatInfo's blocks: the first file of Music (5) and of Music Plugs (6).
    d.put32(kMusicBlock + 18, kSongName);
    d.put16(kMusicBlock + 22, 0xFFF7u);  // the volume, -9
    d.put16(kMusicBlock + 28, 1);
    d.put32(kMusicBlock + 48, 5);
    d.put32(kPlugsBlock + 18, kPluginName);
    d.put16(kPlugsBlock + 22, 0xFFF7u);
    d.put16(kPlugsBlock + 28, 1);
    d.put32(kPlugsBlock + 48, 6);
    // The stream's header: mono, 8 bits, no compression, 22,050 Hz; the
    // buffers and the routine descriptor are filled in by the game.
    d.put16(kHeader + 0, 1);
    d.put16(kHeader + 2, 8);
    d.put32(kHeader + 8, kSampleRate);
    kit_variables(d);
    return d.take();
}
// ---- The start-up script ----

// Phase 1: the Toolbox initialisation, the machine queries, the Apple events,
// the preferences file of a first run and the clock.
void phase1(Script& s) {
    s.set(3, kThePort).call(st::InitGraf);
    for (uint32_t stub : kAfterInitGraf) s.call(stub);
    s.call(st::Random);
    s.address(3, kSoundVersion).call(st::SndSoundManagerVersion);
    s.set(3, 0x00800080u).call(st::SetDefaultOutputVolume);
    s.set(3, 0xA1ADu).emit(a::li(4, 1)).call(st::NGetTrapAddress).store(3, kTrapAnswer);
    s.set(3, type("sysv")).address(4, kSystemVersion).call(st::Gestalt);
    s.call(st::GetMainDevice).store(3, kMainDevice);
    s.address(3, kBoundsRect).emit(a::li(4, 0)).emit(a::li(5, 0)).emit(a::li(6, 640)).emit(a::li(7, 480));
    s.call(st::SetRect);
    s.address(3, kEventVector).emit(a::li(4, 0xFE0)).emit(a::li(5, 1)).call(st::NewRoutineDescriptor);
    s.set(3, type("aevt")).set(4, type("oapp")).address(5, kEventVector).emit(a::li(6, 0)).emit(a::li(7, 0));
    s.call(st::AEInstallEventHandler);
    s.call(st::DrawMenuBar);
    // The preferences: read back from the file, or made with a new file.
    s.routine(kLoadPreferencesRoutine);
    s.address(3, kRandSeed).call(st::GetDateTime);
}

// NewGWorld(&gworld, 8, bounds, 0, 0, 0): the call phase 1 stops at.
void offscreen_world(Script& s) {
    s.address(3, kGWorld).emit(a::li(4, 8)).address(5, kBoundsRect);
    s.emit(a::li(6, 0)).emit(a::li(7, 0)).emit(a::li(8, 0)).call(kNewGWorld);
}

// The full-screen window, then 'clut' 128 as the display palette.
void window_and_palette(Script& s) {
    s.emit(a::li(3, 0)).address(4, kBoundsRect).address(5, kEmptyTitle).emit(a::li(6, 1));
    s.emit(a::li(7, 2)).emit(a::li(8, -1)).emit(a::li(9, 0)).emit(a::li(10, 0));
    s.call(kNewCWindow).store(3, kWindow);
    s.emit(a::li(3, 128)).call(st::GetCTable).store(3, kColorTable);
    s.emit(a::lwz(5, 0, 3)).emit(a::addi(5, 5, 8));  // ctTable of the colour table
    s.emit(a::li(3, -1)).emit(a::li(4, 255)).call(st::SetEntries);
}

// One level file, index i (1-based) of the Levels folder: its name, its
// bytes into a new handle, its slot in the catalog, its level count into the
// total, its item in the level menu.
void level_file_step(Script& s, int16_t i) {
    s.emit(a::li(0, i)).store_half(0, kFileBlock + 28);
    s.address(3, kFileBlock).call(st::PBGetFInfo);
    s.address(3, kFileName).emit(a::li(4, 0)).address(5, kRefNum).call(st::FSOpen);
    s.load_half(3, kRefNum).address(4, kFileLength).call(st::GetEOF);
    s.load(3, kFileLength).call(st::NewHandleClear).store(3, kFileHandle);
    s.load(0, kFileLength).store(0, kReadCount);
    s.load_half(3, kRefNum).address(4, kReadCount).load(5, kFileHandle).emit(a::lwz(5, 0, 5));
    s.call(st::FSRead);
    s.load_half(3, kRefNum).call(st::FSClose);
    s.load(3, kLevelCatalog).emit(a::li(4, 16 + 4 * i)).call(st::SetHandleSize);
    // catalog[16 + 4 (i - 1)] := the file; total += its count; files := i.
    s.load(5, kLevelCatalog).emit(a::lwz(5, 0, 5)).load(6, kFileHandle);
    s.emit(a::stw(6, 16 + 4 * (i - 1), 5));
    s.emit(a::lwz(7, 0, 6)).emit(a::lhz(8, 4, 7));
    s.emit(a::lha(9, 12, 5)).emit(a::add(9, 9, 8)).emit(a::sth(9, 12, 5));
    s.emit(a::li(9, i)).emit(a::sth(9, 14, 5));
    s.load(3, kLevelMenu).address(4, kFileName).call(st::AppendMenu);
}

// The Levels folder listed by index until fnfErr, the catalog, the level
// menu and the played table.
void levels(Script& s) {
    s.address(3, kLevelsPath).emit(a::li(4, -42)).emit(a::li(5, 3)).call(st::HSetVol);
    s.emit(a::li(3, 16)).call(st::NewHandleClear).store(3, kLevelCatalog);
    s.emit(a::li(3, 3)).call(st::GetMenu).store(3, kLevelMenu);
    s.emit(a::li(4, -1)).call(st::InsertMenu);
    for (int16_t i = 1; i <= static_cast<int16_t>(kLevelFileCount); ++i) level_file_step(s, i);
    s.emit(a::li(0, kLevelFileCount + 1)).store_half(0, kFileBlock + 28);
    s.address(3, kFileBlock).call(st::PBGetFInfo).store(3, kListingEnd);
    s.emit(a::li(3, 0)).emit(a::li(4, -42)).emit(a::li(5, 3)).call(st::HSetVol);
    s.load(5, kLevelCatalog).emit(a::lwz(5, 0, 5)).emit(a::lha(3, 12, 5)).emit(a::add(3, 3, 3));
    s.call(st::NewPtrClear).store(3, kLevelPlayed);
}

// The music: the first song of Music and the first plug-in of Music Plugs.
void music(Script& s) {
    s.address(3, kMusicBlock).call(st::PBGetCatInfo);
    s.address(3, kPlugsBlock).call(st::PBGetCatInfo);
}

// One sound buffer from the sound set-up's call site, filled with the boot
// pattern and marked ready, then named in the header.
void sound_buffer(Script& s, uint32_t variable, uint32_t header_slot) {
    s.set(3, kSoundBufferSize).call_from(kSoundBufferSite, st::NewPtrClear).store(3, variable);
    s.emit(a::mr(31, 3)).store(3, header_slot);
    s.address(3, kBootPattern).emit(a::addi(4, 31, 16)).emit(a::li(5, kPatternLength)).call(st::BlockMove);
    s.emit(a::li(0, kPatternLength)).emit(a::stw(0, 0, 31)).emit(a::li(0, 1)).emit(a::stw(0, 4, 31));
}

// The channel, the double-back descriptor, both buffers, then playback.
void sound(Script& s) {
    s.address(3, kChannel).emit(a::li(4, 5)).emit(a::li(5, 0x80)).emit(a::li(6, 0)).call(st::SndNewChannel);
    s.address(3, kDoubleBackVectorA).emit(a::li(4, 0x3C0)).emit(a::li(5, 1)).call(st::NewRoutineDescriptor);
    s.store(3, kDoubleBack).store(3, kHeader + 20);
    sound_buffer(s, kBuffer0, kHeader + 12);
    sound_buffer(s, kBuffer1, kHeader + 16);
    s.load(3, kChannel).address(4, kHeader).emit(a::li(5, 0)).call(st::SndPlayDoubleBuffer);
}

// The loading screen's waits between steps.
void loading_waits(Script& s) {
    for (uint32_t i = 0; i < kLoadingWaits; ++i) {
        s.set(3, 0xFFD5u).address(4, kLoadingEvent).emit(a::li(5, kLoadingSleep)).emit(a::li(6, 0));
        s.call_from(kLoadingWaitSite, kWaitNextEvent);
    }
}

// The GWorld's PixMap and pixels, which the kit game paints directly.
void offscreen_pixels(Script& s) {
    s.load(3, kGWorld).call(kStubGetGWorldPixMap).store(3, kPixMapHandle);
    s.load(3, kPixMapHandle).call(kStubLockPixels);
    s.load(3, kPixMapHandle).call(kStubGetPixBaseAddr).store(3, kPixBase);
    s.load(4, kPixMapHandle).emit(a::lwz(4, 0, 4)).emit(a::lhz(5, 4, 4)).emit(a::andi_dot(5, 5, 0x3FFF));
    s.store(5, kRowBytes);
}

// The twelve sound effects: 'TEXT' 128 to 139 of the game's own file stand
// in for the real game's sounds; the effect player only locks their handles.
void effects(Script& s) {
    for (uint32_t k = 0; k < kEffectCount; ++k) {
        s.set(3, type("TEXT")).emit(a::li(4, static_cast<int32_t>(128 + k))).call(st::Get1Resource);
        s.store(3, kEffectTable + 4 * k);
    }
    s.address(3, kEffectTable).store(3, kEffectHandles);
}

}  // namespace

Image build() {
    a::ProgramImage code(kCodeBase, kCodeLength);
    // Every word a harmless instruction, so no stray zero word hides a fault.
    for (uint32_t at = kCodeBase; at < kCodeBase + kCodeLength; at += 4) code.put(at, a::addi(0, 0, 0));

    Image image;
    Script s(code, kBody, kDataBase);
    code.put(kGameEntry, a::b(kGameEntry, kBody[0].first));
    phase1(s);
    offscreen_world(s);
    image.phase1Calls = s.calls() - 1 + kFirstRunPreferenceCalls;
    offscreen_pixels(s);
    window_and_palette(s);
    effects(s);
    levels(s);
    music(s);
    sound(s);
    loading_waits(s);
    s.emit(a::li(0, 1)).store_byte(0, kGameRunning).store_half(0, game_globals::screen.address);
    s.jump(kGameMain);
    image.phase2Calls = s.calls() - (image.phase1Calls - kFirstRunPreferenceCalls);

    GuestAssembler g(code, kDataBase);
    Routines routines(g);
    place_routines(g, routines);

    image.code = code.bytes();
    image.data = data_block();
    image.fork = game_fork();
    return image;
}

}  // namespace synthetic_game