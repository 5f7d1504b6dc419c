// The music plug-in: the game's call of it, run to completion by the
// translated plug-in over the Music folder, and the plug-in's resource file
// read from its host resource fork as reference number 3.
#include <cstdlib>
#include <cstring>

#include "guest/core/guest_memory.h"
#include "guest/core/import_call.h"
#include "session/dispatch/arms.h"
#include "session/plugin_invoke.h"
#include "toolbox/files/catalog.h"
#include "toolbox/resources/resources.h"

namespace dispatch_arm {

namespace {

// FSSpec: vRefNum (s16) at 0, parID (u32) at 2, the name (Str63) at 6.
constexpr uint32_t kFSSpecBytes = 38;
constexpr uint32_t kFileSpecParID = 2;
constexpr uint32_t kFileSpecName = 6;
constexpr uint32_t kMaxFileName = 31;
// The plug-in's own file is small: at most 1 MiB of resources.
constexpr uint64_t kPluginForkLimit = 1024u * 1024u;

// The first file of Music Plugs with exactly this Mac Roman name (length
// byte first) that the Finder knows as a plug-in, or null.
const CatalogEntry* plugin_entry(const Catalog& catalog, const uint8_t* name) {
    for (uint64_t i = 0; catalog.entries != nullptr && i < catalog.entryCount; ++i) {
        const CatalogEntry& entry = catalog.entries[i];
        if (std::memcmp(entry.macName, name, name[0] + 1u) != 0) continue;
        const bool isPlugin = std::memcmp(entry.finderInfo, "IMPL", 4) == 0;
        return entry.isFolder == 0 && isPlugin ? &entry : nullptr;
    }
    return nullptr;
}

}  // namespace

uint32_t check_plugin_call(const Exploration& s, const GuestState& g, uint32_t) {
    // The code at r3 must be the plug-in image the session was given.
    const uint8_t* code = s.pluginImageLength <= 0xFFFFFFFFu
                              ? guest_range(&g, g.r[3], static_cast<uint32_t>(s.pluginImageLength))
                              : nullptr;
    if (code == nullptr || s.pluginImage == nullptr ||
        std::memcmp(code, s.pluginImage, static_cast<size_t>(s.pluginImageLength)) != 0) {
        return 2;
    }
    if (s.musicOpen == 0) return 2;
    // Before the live stage the game converts one song only.
    return s.pluginCalls != 0 && s.windowState.liveStage == 0 ? 2 : 0;
}

uint32_t plugin_call(Exploration& s, GuestState& g, uint32_t, uint32_t* pc) {
    const DirectoryState view = music_file_view(s);
    // Set before the call: a failure report then names this call's output
    // record, not the previous call's.
    s.pluginOutputSlot = g.r[7];
    const int status =
        mod_exploration_invoke(&s.zoneB, s.openFiles, &s.musicCatalog, &view, &g, pc, &s.pluginImports);
    if (status != 0) return static_cast<uint32_t>(status);
    ++s.pluginCalls;
    return 0;
}

uint32_t open_plugin_file(Exploration& s, GuestState& g, uint32_t, uint32_t*) {
    const uint8_t* fileSpec = guest_range(&g, g.r[3], kFSSpecBytes);
    uint32_t vRefNum = 0, parID = 0;
    if (fileSpec == nullptr || ppc_load16_signed(&g, g.r[3], &vRefNum) != 0 ||
        ppc_load32_unaligned(&g, g.r[3] + kFileSpecParID, &parID) != 0) {
        return 1;
    }
    const uint8_t* name = fileSpec + kFileSpecName;
    if (static_cast<int16_t>(vRefNum) != s.gameFolder.vRefNum ||
        parID != static_cast<uint32_t>(kMusicPlugsDirID) || name[0] > kMaxFileName ||
        s.pluginFork != nullptr) {
        return 2;
    }
    const CatalogEntry* entry = plugin_entry(s.pluginsCatalog, name);
    if (entry == nullptr) return 2;

    uint8_t* fork = nullptr;
    uint64_t length = 0;
    if (read_host_fork(s.pluginsFolderFd, *entry, kPluginForkLimit, &fork, &length) != 0) return 2;
    if (ppc_store_caller_toc(&g) != 0) {
        std::free(fork);
        return 1;
    }
    if (classic_res_open(&s.resources, fork, length, kResRefMusicPlugin) != 0) {
        std::free(fork);
        return 2;
    }
    s.pluginFork = fork;
    s.resError = 0;
    s.resErrorValid = 1;
    g.r[3] = static_cast<uint32_t>(kResRefMusicPlugin);
    return 0;
}

uint32_t check_plugin_close(const Exploration& s, const GuestState&, uint32_t) {
    // Only the newest file, the plug-in's, may close, and only once nothing of it is loaded.
    const ClassicResources& r = s.resources;
    if (r.fileCount < 2 || r.fileCount != r.currentFile + 1 ||
        r.files[r.currentFile].refNum != kResRefMusicPlugin)
        return 2;
    return file_has_loaded(r, kResRefMusicPlugin) ? 2 : 0;
}

uint32_t close_plugin_file(Exploration& s, GuestState&, uint32_t, uint32_t*) {
    if (classic_res_remove_file(&s.resources, kResRefMusicPlugin) != 0) return 2;
    std::free(s.pluginFork);
    s.pluginFork = nullptr;
    s.resError = 0;
    s.resErrorValid = 1;
    return 0;
}

}  // namespace dispatch_arm
