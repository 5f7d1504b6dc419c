/*
 * Keeps the music plug-in's single program in a process-wide slot and describes its code layout to
 * the program builder. Loading first checks that the block fits guest memory, then builds the
 * program from the caller's bytes. Only after that does it copy the bytes into guest memory and
 * install the program. Both running and the program query go through the same slot.
 */
#include "guest/music/plugin_graph.h"

#include <cstring>

#include "guest/core/guest_memory.h"
#include "guest/core/program_slot.h"
#include "guest/music/plugin_address_map.h"

namespace {

// The plug-in's routines, one run each, ending with their only blr.
constexpr CodeRun kPluginRuns[] = {
    {0x10200000u, 0x10200094u}, {0x102000B4u, 0x102000E4u}, {0x10200108u, 0x1020014Cu},
    {0x10200170u, 0x102001A8u}, {0x102001CCu, 0x10200204u}, {0x10200230u, 0x10200848u},
    {0x10200874u, 0x102008A8u}, {0x102008CCu, 0x10201138u}, {0x10201160u, 0x10201228u},
    {0x10201254u, 0x10201BC0u}, {0x10201BE8u, 0x10201D24u}, {0x10201D4Cu, 0x10201D98u},
    {0x10201DBCu, 0x102020E0u}, {0x102020FCu, 0x1020216Cu}, {0x1020218Cu, 0x102021B4u},
    {0x102021D4u, 0x10202204u}, {0x10202220u, 0x10202294u}, {0x102022B8u, 0x102022E8u},
    {0x10202308u, 0x10202328u}, {0x10202348u, 0x10202348u}, {0x10202364u, 0x10202364u},
    {0x10202380u, 0x102023A0u},
};

ProgramSlot& plugin_slot() {
    // A function-local static, so the slot is created on first use; it holds an empty program
    // until a load installs one.
    static ProgramSlot slot{std::span<const uint32_t>{}};
    return slot;
}

}  // namespace

CodeSetLayout mod_plugin_code_set() {
    CodeSetLayout layout;
    layout.block_address = kPluginCodeAddress;
    layout.runs = kPluginRuns;
    layout.stub_first = kPluginStubFirst;
    layout.stub_stride = kPluginStubStride;
    layout.stub_count = kPluginStubCount;
    layout.extra_kinds = kExtraLoadHalfZeroIndexed;
    layout.float_carriers = false;
    return layout;
}

int mod_plugin_load_code(GuestState* state, const uint8_t* block, size_t size, std::string* error) {
    // A size that does not fit in 32 bits cannot be a guest range, so it goes straight to the
    // failure path.
    uint8_t* target =
        size <= 0xFFFFFFFFu ? guest_range(state, kPluginCodeAddress, static_cast<uint32_t>(size)) : nullptr;
    if (target == nullptr || block == nullptr) {
        if (error != nullptr) *error = "the plug-in's code block does not fit guest memory";
        return 1;
    }
    GuestProgramBuild build = guest_program_build(mod_plugin_code_set(), block, size);
    if (!build.program) {
        if (error != nullptr) *error = "the plug-in's code block: " + build.error;
        return 1;
    }
    // The build has already succeeded at this point, so a failed build leaves guest memory
    // unchanged; memmove also tolerates a block that overlaps the target.
    std::memmove(target, block, size);
    plugin_slot().install(std::move(build.program));
    return 0;
}

const GuestProgram* mod_relocated_graph_program() {
    return plugin_slot().program();
}

int mod_relocated_graph_run(GuestState* state, RunControl* control) {
    return plugin_slot().run(state, control);
}
