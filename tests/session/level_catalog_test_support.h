// A running game's level catalog as the game leaves it after start-up, built
// by hand in guest memory: the game's level files and its played table in
// zone C, the catalog block in zone A, the level menu (menu 3) as an inserted
// menu of its own. Zone B is made and empty, as publishing finds it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "guest/core/big_endian.h"
#include "guest/core/guest_memory.h"
#include "session/handle_disposals.h"
#include "session/level_catalog.h"
#include "session/level_catalog_internal.h"
#include "tests/kit/guest_memory_fixture.h"

namespace level_catalog_test {

// The guest words holding the catalog handle and the played table's address. The constructor fills
// both, and CatalogSnapshot::of reads them back to find the catalog on its own.
inline constexpr uint32_t kCatalogGlobal = 0x1002CC68u;
inline constexpr uint32_t kPlayedGlobal = 0x1002CC6Cu;
inline constexpr uint32_t kLevelMenuHandle = 0x10030FF0u;  // only needs to be non-zero

// Prints 0x and then at least eight upper-case, zero-padded hex digits, such as 0x1002CC68. The
// 24-byte buffer fits the widest 64-bit value: 2 + 16 digits + terminator.
inline std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

// A level file of `levels` levels and `extra` further 300-byte records, its
// bytes a pattern of `seed`.
inline std::vector<uint8_t> level_file(uint32_t levels, uint32_t extra = 0, uint8_t seed = 1) {
    // A 48-byte header plus 300 bytes per record: levels 2 and extra 1 give 48 + 900 = 948 bytes.
    // The pattern fills every byte first, then bytes 4 and 5 are overwritten with the level count,
    // big-endian and cut to 16 bits.
    std::vector<uint8_t> bytes(48 + 300 * (levels + extra));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
    bytes[4] = static_cast<uint8_t>(levels >> 8);
    bytes[5] = static_cast<uint8_t>(levels);
    return bytes;
}

// A length byte, then the characters, with no terminating zero. The length byte is the size cut to
// 8 bits.
inline std::vector<uint8_t> pascal(const std::string& text) {
    std::vector<uint8_t> bytes(1 + text.size());
    bytes[0] = static_cast<uint8_t>(text.size());
    std::memcpy(bytes.data() + 1, text.data(), text.size());
    return bytes;
}

// The length comes from the first byte, so the argument must point at a length byte followed by
// that many readable characters.
inline std::string text_of(const uint8_t* pascal_string) {
    return std::string(reinterpret_cast<const char*>(pascal_string + 1), pascal_string[0]);
}

// One of the game's own files.
struct GameFile {
    std::string name;
    uint32_t levels;
};

inline std::vector<GameFile> game_files(uint32_t count) {
    std::vector<GameFile> files;
    // Names run "Zub 1", "Zub 2", … and level counts cycle 1, 2, 3. The default three files
    // therefore hold 6 levels.
    for (uint32_t i = 0; i < count; ++i) files.push_back({"Zub " + std::to_string(i + 1), 1 + i % 3});
    return files;
}

// Adds the live flag of every handle and pointer block. The snapshot uses it to show whether zone
// B gained or lost blocks.
inline uint32_t live_blocks(const ClassicHeap& zone) {
    uint32_t count = 0;
    for (const HeapBlock& block : zone.handleBlocks) count += block.live;
    for (const HeapBlock& block : zone.pointerBlocks) count += block.live;
    return count;
}

inline bool same_registers(const GuestState& a, const GuestState& b) {
    // Only the general and floating registers, lr, ctr, cr and xer are compared; other GuestState
    // fields may differ.
    return std::memcmp(a.r, b.r, sizeof a.r) == 0 && a.lr == b.lr && a.ctr == b.ctr && a.cr == b.cr &&
           a.xer == b.xer && std::memcmp(a.fpr, b.fpr, sizeof a.fpr) == 0;
}

class CatalogGround {
  public:
    explicit CatalogGround(const std::vector<GameFile>& files = game_files(3)) {
        GuestState& s = state();
        // A distinct marker in each register, so that any register a call touches shows up in
        // same_registers.
        for (uint32_t i = 0; i < 32; ++i) s.r[i] = 0xB0000000u + i;
        s.lr = 0x100033FCu;
        session = std::make_unique<Exploration>();
        // Disposal watching is set up before the zones and blocks are made, in the same order the
        // session's own creation uses.
        session_watch_disposals(*session);  // as exploration_create does
        make_zone(&session->zoneA, 0x10030000u, 0x10000u);
        make_zone(&session->zoneB, 0x10400000u, 0x800000u);
        make_zone(&session->zoneC, 0x10080000u, 0x100000u);

        menu = std::make_unique<MenuModel>();
        menu->menuID = 3;
        menu->enableFlags = 0x80000005u;
        session->menus.handles[0] = MenuHandleSlot{kLevelMenuHandle, 3, 1, menu.get()};

        uint32_t total = 0;
        std::vector<uint32_t> handles;
        for (const GameFile& file : files) {
            const std::vector<uint8_t> bytes =
                level_file(file.levels, 0, static_cast<uint8_t>(handles.size()));
            handles.push_back(new_handle(&session->zoneC, bytes));
            total += file.levels;
            // Menu items are appended in file order, so item i names the file whose handle sits at
            // catalog offset 16 + 4 * i.
            MenuItem& item = menu->items[menu->itemCount++];
            std::memcpy(item.text, pascal(file.name).data(), 1 + file.name.size());
            item.mark = 0x12;
            item.icon = 9;
        }
        // Layout: 12 header bytes, a big-endian 16-bit level total at 12, a 16-bit file count at
        // 14, and one 32-bit handle per file from 16. Three default files give 28 bytes and a
        // total of 6.
        std::vector<uint8_t> catalog(16 + 4 * handles.size());
        for (uint32_t i = 0; i < 12; ++i) catalog[i] = static_cast<uint8_t>(0xA0 + i);  // the game's header
        write_be16(catalog.data() + 12, total);
        write_be16(catalog.data() + 14, static_cast<uint32_t>(handles.size()));
        for (size_t i = 0; i < handles.size(); ++i) write_be32(catalog.data() + 16 + 4 * i, handles[i]);
        catalogHandle = new_handle(&session->zoneA, catalog);

        // Two bytes per level: 6 levels give a 12-byte played table in zone C. Its address comes
        // back in r3.
        EXPECT_EQ(classic_new_ptr(&session->zoneC, &s, total * 2, 1), 0);
        playedTable = s.r[3];
        memory.write16(playedTable, 1);  // the first level was played
        memory.write32(kCatalogGlobal, catalogHandle);
        memory.write32(kPlayedGlobal, playedTable);
        // r3 goes back to its marker, because the allocations above left their results in it.
        s.r[3] = 0xB0000003u;
    }

    GuestState& state() { return memory.state(); }
    Exploration* get() { return session.get(); }

    // Allocation puts the handle in r3. Resolving it gives the block's address and size, and only
    // bytes.size() bytes are copied in.
    uint32_t new_handle(ClassicHeap* zone, const std::vector<uint8_t>& bytes) {
        EXPECT_EQ(classic_new_handle(zone, &state(), static_cast<uint32_t>(bytes.size()), 0), 0);
        const uint32_t handle = state().r[3];
        uint32_t block = 0;
        uint32_t size = 0;
        EXPECT_EQ(classic_heap_resolve(zone, &state(), handle, &block, &size), 0);
        std::memcpy(guest_range(&state(), block, size), bytes.data(), bytes.size());
        return handle;
    }

    // The current catalog block: address and size, from the global through the zones.
    LevelCatalogView catalog() {
        LevelCatalogView view{};
        EXPECT_EQ(session_catalog(session.get(), &state(), &view), 0);
        return view;
    }
    // Both re-resolve the catalog through the global on every call, so they follow the block if
    // publishing replaced or moved it.
    uint32_t total() { return memory.read16(catalog().block + 12); }
    uint32_t file_handle(uint32_t index) { return memory.read32(catalog().block + 16 + 4 * index); }

    // The name goes in as a Pascal string, and `index` receives whatever the publish call writes
    // there.
    int publish(const std::string& name, const std::vector<uint8_t>& data, uint32_t* index) {
        const std::vector<uint8_t> pascal_name = pascal(name);
        return exploration_session_publish_level(session.get(), &state(), pascal_name.data(), data.data(),
                                                 data.size(), index);
    }

    GuestMemoryFixture memory;
    std::unique_ptr<Exploration> session;
    std::unique_ptr<MenuModel> menu;
    uint32_t catalogHandle = 0;
    uint32_t playedTable = 0;

  private:
    void make_zone(ClassicHeap* zone, uint32_t base, uint32_t length) {
        // Each call adds master pointers until masterCount reaches kHeapMaxMasters.
        EXPECT_EQ(classic_heap_init(zone, &state(), base, length), 0);
        while (zone->masterCount < kHeapMaxMasters) classic_more_masters(zone, &state());
    }
};

// What the game can see of its catalog, and zone B's live blocks: a refusal
// must leave all of it as it was.
struct CatalogSnapshot {
    uint32_t catalogGlobal = 0;
    uint32_t playedGlobal = 0;
    std::vector<uint8_t> catalogBytes;
    std::vector<uint8_t> playedBytes;
    std::vector<uint8_t> menuBytes;
    uint32_t zoneBLive = 0;
    // The whole register state is kept, but only the fields same_registers checks count as
    // differences.
    GuestState registers{};

    static CatalogSnapshot of(CatalogGround& ground) {
        CatalogSnapshot s;
        GuestMemoryFixture& m = ground.memory;
        s.catalogGlobal = m.read32(kCatalogGlobal);
        s.playedGlobal = m.read32(kPlayedGlobal);
        // The catalog block through the zone records, independently of the code under test.
        for (const ClassicHeap* zone :
             {&ground.session->zoneA, &ground.session->zoneB, &ground.session->zoneC}) {
            uint32_t block = 0;
            uint32_t size = 0;
            // The first zone that resolves the handle supplies the catalog bytes. If no zone
            // resolves it, catalogBytes and playedBytes stay empty.
            if (classic_heap_resolve(zone, &ground.state(), s.catalogGlobal, &block, &size) == 0) {
                const uint8_t* bytes = guest_range(&ground.state(), block, size);
                s.catalogBytes.assign(bytes, bytes + size);
                // The level total is read big-endian from bytes 12 and 13: bytes 0x00 0x06 give 6
                // levels, so 12 played-table bytes.
                const uint32_t total = (uint32_t{bytes[12]} << 8) | bytes[13];
                const uint8_t* played = guest_range(&ground.state(), s.playedGlobal, total * 2);
                // If the played range is not in guest memory, playedBytes stays empty.
                if (played != nullptr) s.playedBytes.assign(played, played + total * 2);
                break;
            }
        }
        const auto* menu = reinterpret_cast<const uint8_t*>(ground.menu.get());
        // The menu is compared as the raw bytes of the whole MenuModel, items and flags included.
        s.menuBytes.assign(menu, menu + sizeof(MenuModel));
        s.zoneBLive = live_blocks(ground.session->zoneB);
        s.registers = ground.state();
        return s;
    }

    // Empty when equal, else the differences.
    std::string differences(const CatalogSnapshot& other) const {
        // Each differing part adds a phrase with a leading space. Equal snapshots give "", and a
        // changed catalog global gives " levelCatalog 0x1002... -> 0x...".
        std::string text;
        if (catalogGlobal != other.catalogGlobal) {
            text += " levelCatalog " + hex(catalogGlobal) + " -> " + hex(other.catalogGlobal);
        }
        if (playedGlobal != other.playedGlobal) {
            text += " levelPlayed " + hex(playedGlobal) + " -> " + hex(other.playedGlobal);
        }
        if (catalogBytes != other.catalogBytes) text += " catalog bytes";
        if (playedBytes != other.playedBytes) text += " played table bytes";
        if (menuBytes != other.menuBytes) text += " level menu";
        if (zoneBLive != other.zoneBLive) {
            text +=
                " zone B live blocks " + std::to_string(zoneBLive) + " -> " + std::to_string(other.zoneBLive);
        }
        if (!same_registers(registers, other.registers)) text += " registers";
        return text;
    }
};

}  // namespace level_catalog_test
