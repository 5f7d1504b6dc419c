// The music plug-in's own layout, beside the guest address map: the plug-in
// is a copy relocated to fixed addresses, so nothing in its blocks is
// relocated at run time.
#pragma once

#include <cstdint>

#include "guest/game/address_map.h"

inline constexpr uint32_t kPluginCodeAddress = kPluginBase;  // block 0: 22 routines and 16 import stubs
inline constexpr uint32_t kPluginEntry = pluginEntry;        // the first instruction of routine 13
inline constexpr uint32_t kPluginLastInstruction = 0x102023A0u;

inline constexpr uint32_t kPluginStubFirst = kPluginStubAreaStart;
inline constexpr uint32_t kPluginStubStride = 24;
inline constexpr uint32_t kPluginStubCount = 16;

inline constexpr uint32_t kPluginSentinel = kNestedRunSentinel;  // lr and stop of the plug-in's call
inline constexpr uint32_t kPluginImportLimit = 1000;             // imports served in one call

// The guest address of the plug-in's stub slot.
inline constexpr uint32_t plugin_stub(uint32_t slot) {
    return kPluginStubFirst + kPluginStubStride * slot;
}
