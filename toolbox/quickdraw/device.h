// The single main graphics device: a GDevice and its 8-bit PixMap built in
// guest memory behind two master pointers (`mainDeviceBlock`), the device
// attribute and next-device queries on it, and the refused gamma request.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"
#include "guest/game/address_map.h"

// `mainDeviceBlock` (kMainDeviceBlockSize bytes): its address is the device
// handle the game gets.
inline constexpr uint32_t kMainDeviceBlock = mainDeviceBlock;
// Offset of gdFlags in the block, and the flags of a screen device that is
// part of the device list (bits 15, 13, 11 and 0).
inline constexpr uint32_t kMainDeviceFlagsOffset = 28u;
inline constexpr uint16_t kMainDeviceListFlags = 0xA801u;
// The gamma request: get-gamma status code, and the answer statusErr.
inline constexpr int16_t kGetGammaStatusCode = 8;
inline constexpr int16_t kStatusErr = -18;

// Builds the device block: zeroes 120 bytes and writes the two master
// pointers (+0: block + 8, +4: block + 70), gdPMap, gdRect and the PixMap's
// bounds and pixelSize. 1 for an odd, wrapping or out-of-memory block, a
// width or height of 0 or 0x8000 and above, or a depth (as s16) other than 8.
int classic_qd_seed_device_metadata(GuestState* state, uint32_t block, uint32_t width, uint32_t height,
                                    uint32_t depth);

// Writes gdFlags = 0xA801 into a seeded block (the device-list stage). 1 on a fault.
int classic_qd_mark_device_list(GuestState* state, uint32_t block);

// TestDeviceAttribute: out = bit `attribute` of the device's gdFlags.
// 1 for an attribute above 15 or a fault.
int classic_qd_device_attribute(const GuestState* state, uint32_t device, uint16_t attribute, uint32_t* bit);

// GetNextDevice: out = the device's gdNextGD (0 for the only device). 1 on a fault.
int classic_qd_next_device(const GuestState* state, uint32_t device, uint32_t* next);

// The driver status request for the gamma table: only csCode 8 for the given
// driver reference number is accepted (else 2), and it is answered with
// ioResult = r3 = -18. 1 for an odd or out-of-memory block or a fault.
int classic_qd_reject_gamma_status(GuestState* state, uint32_t paramBlock, int16_t expectedRefNum);
