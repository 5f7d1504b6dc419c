#include "session/plugin_invoke.h"

#include <cstdio>

#include "guest/core/guest_memory.h"
#include "guest/core/import_call.h"
#include "guest/game/address_map.h"
#include "guest/music/plugin_address_map.h"
#include "guest/music/plugin_graph.h"
#include "toolbox/memory/block_move.h"
#include "toolbox/utilities/strings.h"

namespace {

enum class PluginImport : uint8_t {
    kCToPascal,
    kPascalToC,
    kFile,  // served by the game's file glue, as the game's stub
    kNewPtr,
    kNewPtrClear,
    kDisposePtr,
    kBlockMove,
};

struct PluginStubRow {
    uint32_t slot;
    PluginImport import;
    uint32_t game_stub;  // the game's stub of a file call
};

// Slots 12 to 15 (file creation and writing, reached only by 'EXPL') are not
// served: a call to them fails the plug-in call.
constexpr PluginStubRow kPluginImports[] = {
    {0, PluginImport::kCToPascal, 0},   {1, PluginImport::kFile, kStubFSOpen},
    {2, PluginImport::kPascalToC, 0},   {3, PluginImport::kFile, kStubGetEOF},
    {4, PluginImport::kNewPtr, 0},      {5, PluginImport::kNewPtr, 0},
    {6, PluginImport::kDisposePtr, 0},  {7, PluginImport::kFile, kStubFSRead},
    {8, PluginImport::kNewPtrClear, 0}, {9, PluginImport::kNewPtrClear, 0},
    {10, PluginImport::kBlockMove, 0},  {11, PluginImport::kFile, kStubFSClose},
};

const PluginStubRow* import_at(uint32_t stub) {
    for (const PluginStubRow& row : kPluginImports)
        if (plugin_stub(row.slot) == stub) return &row;
    return nullptr;
}

// A memory or string import, after its TOC store.
int serve_memory_import(const PluginStubRow& row, ClassicHeap* zone, GuestState* plugin) {
    const uint32_t* r = plugin->r;
    switch (row.import) {
        case PluginImport::kCToPascal:
            return ppc_c2pstr(plugin, r[3]);
        case PluginImport::kPascalToC:
            return ppc_p2cstr(plugin, r[3]);
        case PluginImport::kNewPtr:
            return classic_new_ptr(zone, plugin, r[3], 0);
        case PluginImport::kNewPtrClear:
            return classic_new_ptr(zone, plugin, r[3], 1);
        case PluginImport::kDisposePtr: {
            const int status = classic_dispose_ptr(zone, plugin, r[3]);
            return status != 0 ? status : (zone->memError != 0 ? 2 : 0);
        }
        case PluginImport::kBlockMove:
            return ppc_block_move(plugin, r[3], r[4], r[5]);
        case PluginImport::kFile:
            break;
    }
    return 2;
}

}  // namespace

int mod_exploration_invoke(ClassicHeap* zone, OpenFileSlot* open_files, const Catalog* music_catalog,
                           const DirectoryState* directory, GuestState* game, uint32_t* pc,
                           uint32_t* import_count) {
    if (zone == nullptr || open_files == nullptr || music_catalog == nullptr || directory == nullptr ||
        game == nullptr || pc == nullptr || import_count == nullptr)
        return 2;
    if (*pc != game_stubs::PluginCall || game->r[4] != kPluginCallSelector ||
        game->r[5] != kPluginMessageImport || directory->currentDirID != kMusicDirID)
        return 2;

    // The plug-in runs on the game's stack, below the game's frame, with its
    // own TOC and five arguments from the game's r5..r9.
    GuestState plugin = *game;
    for (int i = 0; i < 5; ++i) plugin.r[3 + i] = game->r[5 + i];
    plugin.r[2] = kPluginToc;
    plugin.lr = kPluginSentinel;

    if (ppc_store_caller_toc(game) != 0) return 1;
    RunControl control{kPluginEntry, kPluginSentinel, kPluginBudget, 0};
    *import_count = 0;

    for (;;) {
        const int result = mod_relocated_graph_run(&plugin, &control);
        if (result == kRunStopped) {
            game->r[3] = plugin.r[3];
            ppc_return_to_caller(game, pc);
            return 0;
        }
        if (result != kRunImportStub) {
            std::fprintf(stderr, "MOD graph stop %d pc=%08x steps=%u\n", result, control.pc, control.steps);
            return 2;
        }
        if (++*import_count > kPluginImportLimit) {
            std::fprintf(stderr, "MOD graph stop %d pc=%08x steps=%u\n", result, control.pc, control.steps);
            return 2;
        }

        const uint32_t stub = control.pc;
        const PluginStubRow* row = import_at(stub);
        if (row != nullptr && row->import == PluginImport::kFile) {
            // The file glue serves the call as the game's own stub and completes it.
            control.pc = row->game_stub;
            const int status =
                classic_level_file_bridge(open_files, music_catalog, directory, &plugin, &control.pc);
            if (status != 0) {
                std::fprintf(stderr, "MOD file bridge failed %d at %08x\n", status, row->game_stub);
                return status;
            }
            continue;
        }

        // Every other stop stores the plug-in's TOC first; that store failing
        // ends the call without a message.
        if (ppc_store_caller_toc(&plugin) != 0) return 1;
        if (row == nullptr) {
            std::fprintf(stderr, "MOD unsupported import %08x\n", stub);
            return 2;
        }
        const int status = serve_memory_import(*row, zone, &plugin);
        if (status != 0) {
            std::fprintf(stderr, "MOD import %08x failed %d\n", stub, status);
            return status;
        }
        ppc_return_to_caller(&plugin, &control.pc);
    }
}
