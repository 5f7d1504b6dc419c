// Where the MOD music plug-in lives in guest memory and how it is entered.
// The plug-in is a copy relocated to these fixed addresses: nothing in its
// blocks is relocated at run time.
#pragma once

#include <cstdint>

inline constexpr uint32_t kPluginCodeAddress = 0x10200000u;  // block 0: 22 routines and 16 import stubs
inline constexpr uint32_t kPluginToc = 0x10202600u;          // block 1, the plug-in's r2
inline constexpr uint32_t kPluginBlock2Address = 0x10202840u;
inline constexpr uint32_t kPluginEntry = 0x10201DBCu;        // pluginEntry, the first instruction of routine 13
inline constexpr uint32_t kPluginLastInstruction = 0x102023A0u;

inline constexpr uint32_t kPluginStubFirst = 0x102023C0u;
inline constexpr uint32_t kPluginStubStride = 24;
inline constexpr uint32_t kPluginStubCount = 16;
inline constexpr uint32_t kPluginStubLast = kPluginStubFirst + kPluginStubStride * (kPluginStubCount - 1);  // 0x10202528

inline constexpr uint32_t kPluginSentinel = 0xFFFFFFFCu;  // lr and stop of the plug-in's call
inline constexpr uint32_t kPluginBudget = 5000000;        // steps for one whole call, across its imports
inline constexpr uint32_t kPluginImportLimit = 1000;      // imports served in one call

// The plug-in's stub slots, by what they import.
inline constexpr uint32_t plugin_stub(uint32_t slot) { return kPluginStubFirst + kPluginStubStride * slot; }
