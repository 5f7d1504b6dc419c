// The game's resource loading: its three data files opened from their host
// resource forks, resources fetched at fixed call sites and held until the
// follow-up calls end them, and the sprites and sounds files closed again.
#include <cstdlib>
#include <cstring>

#include "guest/core/guest_memory.h"
#include "guest/core/import_call.h"
#include "session/dispatch/arms.h"
#include "session/dispatch/gates.h"
#include "session/dispatch/stubs.h"
#include "toolbox/resources/resources.h"

namespace dispatch_arm {

namespace {

namespace st = dispatch_stubs;
namespace site = dispatch_sites;

// What each loading call site fetches, and from which file.
struct LoadingSite {
    uint32_t lr;
    uint32_t type;
    uint32_t otherType;  // a second accepted type, or 0
    uint32_t firstID;    // IDs compared as unsigned 32-bit register values
    uint32_t lastID;
    int16_t refNum;
};
constexpr LoadingSite kLoadingSites[] = {
    {site::kLoadMaze, resource_type("Maze"), 0, 4000, 4079, kResRefZubSprites},
    {site::kLoadSprite, resource_type("Spra"), resource_type("Sprb"), 0, 0xFFFFFFFFu, kResRefZubSprites},
    {site::kLoadSheet, resource_type("XSht"), 0, 128, 201, kResRefZubSprites},
    {site::kLoadEffect, resource_type("snd "), 0, 128, 139, kResRefZubSounds},
};

// The files closed at each closing site.
struct ClosingSite {
    uint32_t lr;
    int16_t refNum;
};
constexpr ClosingSite kClosingSites[] = {{site::kCloseSprites, kResRefZubSprites},
                                         {site::kCloseSounds, kResRefZubSounds}};

// The game's three data files, their reference numbers and fork members.
struct DataFile {
    const char* name;
    int16_t refNum;
    uint8_t* Exploration::*fork;
};
constexpr DataFile kDataFiles[] = {
    {"Zub Sprites", kResRefZubSprites, &Exploration::spritesFork},
    {"Zub Titles", kResRefZubTitles, &Exploration::titlesFork},
    {"Zub Sounds", kResRefZubSounds, &Exploration::soundsFork},
};
// Game data forks are at most 8 MiB.
constexpr uint64_t kDataForkLimit = 8u * 1024u * 1024u;

const LoadingSite* loading_site(uint32_t lr) {
    for (const LoadingSite& entry : kLoadingSites)
        if (entry.lr == lr) return &entry;
    return nullptr;
}

int16_t closing_ref(uint32_t lr) {
    for (const ClosingSite& entry : kClosingSites)
        if (entry.lr == lr) return entry.refNum;
    return 0;
}

int16_t current_ref(const ClassicResources& r) {
    return r.fileCount > 0 && r.currentFile < r.fileCount ? r.files[r.currentFile].refNum : 0;
}

// The data file named by the Pascal string at `address`, or null (*fault on
// a name outside guest memory).
const DataFile* named_data_file(const GuestState& g, uint32_t address, bool* fault) {
    *fault = true;
    uint32_t length = 0;
    if (ppc_load8(&g, address, &length) != 0) return nullptr;
    const uint8_t* name = guest_range(&g, address, length + 1);
    if (name == nullptr) return nullptr;
    *fault = false;
    for (const DataFile& file : kDataFiles) {
        if (std::strlen(file.name) == length && std::memcmp(name + 1, file.name, length) == 0) return &file;
    }
    return nullptr;
}

// The game catalog's entry with this host name; the last one wins.
const CatalogEntry* game_entry(const Catalog& catalog, const char* hostName) {
    const CatalogEntry* found = nullptr;
    for (uint64_t i = 0; catalog.entries != nullptr && i < catalog.entryCount; ++i)
        if (std::strcmp(catalog.entries[i].hostName, hostName) == 0) found = &catalog.entries[i];
    return found;
}

}  // namespace

uint32_t check_loading_close(const Exploration& s, const GuestState& g, uint32_t) {
    const int16_t refNum = closing_ref(g.lr);
    if (refNum == 0 || dispatch_choose::low16(g.r[3]) != refNum) return 2;
    const int index = classic_res_file_index(&s.resources, refNum);
    if (index < 0 || static_cast<uint32_t>(index) == s.resources.currentFile) return 2;
    return file_has_loaded(s.resources, refNum) ? 2 : 0;
}

uint32_t loading_close(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    // The fork bytes stay with the session, so the file cannot be opened again.
    return classic_res_remove_file(&s.resources, dispatch_choose::low16(g.r[3])) == 0 ? 0 : 2;
}

uint32_t check_loading_get(const Exploration& s, const GuestState& g, uint32_t) {
    const LoadingSite* entry = loading_site(g.lr);
    if (entry == nullptr || s.heldResource != 0) return 2;
    const bool typeOk = g.r[3] == entry->type || (entry->otherType != 0 && g.r[3] == entry->otherType);
    const bool idOk = g.r[4] >= entry->firstID && g.r[4] <= entry->lastID;
    return typeOk && idOk && current_ref(s.resources) == entry->refNum ? 0 : 2;
}

uint32_t loading_get(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    const int status = classic_res_get(&s.resources, &s.zoneB, &g, g.r[3], dispatch_choose::low16(g.r[4]), 1);
    if (status != 0) return 2;  // a miss included: the loader cannot go on without it
    s.heldResource = g.r[3];
    return 0;
}

uint32_t held_follow_up(Exploration& s, GuestState& g, uint32_t stub, uint32_t*) {
    if (stub == st::MemError) {
        g.r[3] = static_cast<uint32_t>(static_cast<int32_t>(s.zoneB.memError));
        return 0;
    }
    uint32_t address = 0, size = 0;
    if (g.r[3] != s.heldResource || classic_heap_resolve(&s.zoneB, &g, g.r[3], &address, &size) != 0)
        return 2;
    if (stub == st::SetHandleSize) {
        // The loader only trims what it fetched; growing in place could collide.
        if (g.r[4] > size) return 2;
        return classic_set_handle_size_fixed(&s.zoneB, &g, g.r[3], g.r[4]) != 0 ? 2 : 0;
    }
    if (stub == st::DetachResource) return classic_res_detach(&s.resources, g.r[3]) != 0 ? 2 : 0;
    if (stub == st::HeldResourceEnd) {
        s.heldResource = 0;
        return 0;
    }
    return 2;
}

uint32_t open_data_file(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    bool fault = false;
    const DataFile* file = named_data_file(g, g.r[3], &fault);
    if (fault) return 1;
    if (file == nullptr || s.*file->fork != nullptr) return 2;
    const CatalogEntry* entry = game_entry(s.gameCatalog, file->name);
    if (entry == nullptr || entry->isFolder != 0) return 2;

    uint8_t* fork = nullptr;
    uint64_t length = 0;
    if (read_host_fork(s.gameFolder.dirFd, *entry, kDataForkLimit, &fork, &length) != 0) return 2;
    if (ppc_store_caller_toc(&g) != 0) {
        std::free(fork);
        return 1;
    }
    if (classic_res_open(&s.resources, fork, length, file->refNum) != 0) {
        std::free(fork);
        return 2;
    }
    s.*file->fork = fork;
    s.resError = 0;
    s.resErrorValid = 1;
    g.r[3] = static_cast<uint32_t>(static_cast<int32_t>(file->refNum));
    return 0;
}

}  // namespace dispatch_arm
