// The main graphics device block and the device calls on it.
#include "toolbox/quickdraw/device.h"

#include <cstring>

#include "guest/core/big_endian.h"
#include "guest/core/guest_memory.h"

namespace {

// Offsets inside `mainDeviceBlock`. The GDevice record starts at +8 and its
// PixMap at +70, so the master pointers point there.
constexpr uint32_t kDeviceMaster = 0;
constexpr uint32_t kPixMapMaster = 4;
constexpr uint32_t kDeviceRecord = 8;
constexpr uint32_t kGdPMap = 30;
constexpr uint32_t kGdRect = 42;
constexpr uint32_t kPixMapRecord = 70;
constexpr uint32_t kPixMapBounds = 76;
constexpr uint32_t kPixelSize = 102;
// Inside the GDevice record (from its master pointer).
constexpr uint32_t kGdFlagsInRecord = 20;
constexpr uint32_t kGdNextGdInRecord = 30;

// Driver parameter block fields.
constexpr uint32_t kParamBlockSize = 32;
constexpr uint32_t kIoResult = 16;
constexpr uint32_t kIoCRefNum = 24;
constexpr uint32_t kCsCode = 26;

bool usable_dimension(uint32_t value) {
    return value != 0 && value < 0x8000u;
}

// Reads the master pointer that a device handle names.
int device_record(const GuestState* state, uint32_t device, uint32_t* record) {
    if (state == nullptr) return 1;
    return ppc_load32_unaligned(state, device, record);
}

}  // namespace

int classic_qd_seed_device_metadata(GuestState* state, uint32_t block, uint32_t width, uint32_t height,
                                    uint32_t depth) {
    if (state == nullptr || (block & 1u) != 0 || block > 0xFFFFFFFFu - (kMainDeviceBlockSize - 1)) return 1;
    uint8_t* bytes = guest_range(state, block, kMainDeviceBlockSize);
    if (bytes == nullptr) return 1;
    if (!usable_dimension(width) || !usable_dimension(height)) return 1;
    if (static_cast<int16_t>(depth) != 8) return 1;

    std::memset(bytes, 0, kMainDeviceBlockSize);
    write_be32(bytes + kDeviceMaster, block + kDeviceRecord);
    write_be32(bytes + kPixMapMaster, block + kPixMapRecord);
    write_be32(bytes + kGdPMap, block + kPixMapMaster);  // the PixMap handle
    write_be16(bytes + kGdRect + 4, height);             // gdRect top and left stay 0
    write_be16(bytes + kGdRect + 6, width);
    write_be16(bytes + kPixMapBounds + 4, height);
    write_be16(bytes + kPixMapBounds + 6, width);
    write_be16(bytes + kPixelSize, depth);
    // baseAddr and rowBytes stay 0 until the window supplies its pixels;
    // gdRefNum 0 is the driver the gamma request must name.
    return 0;
}

int classic_qd_mark_device_list(GuestState* state, uint32_t block) {
    if (state == nullptr || state->bytes == nullptr) return 1;
    return ppc_store16(state, block + kMainDeviceFlagsOffset, kMainDeviceListFlags);
}

int classic_qd_device_attribute(const GuestState* state, uint32_t device, uint16_t attribute, uint32_t* bit) {
    if (bit == nullptr || attribute > 15) return 1;
    uint32_t record = 0;
    uint32_t flags = 0;
    if (device_record(state, device, &record) != 0) return 1;
    if (ppc_load16_signed(state, record + kGdFlagsInRecord, &flags) != 0) return 1;
    *bit = (flags >> attribute) & 1u;
    return 0;
}

int classic_qd_next_device(const GuestState* state, uint32_t device, uint32_t* next) {
    if (next == nullptr) return 1;
    uint32_t record = 0;
    if (device_record(state, device, &record) != 0) return 1;
    return ppc_load32_unaligned(state, record + kGdNextGdInRecord, next);
}

int classic_qd_reject_gamma_status(GuestState* state, uint32_t paramBlock, int16_t expectedRefNum) {
    if (state == nullptr || (paramBlock & 1u) != 0) return 1;
    if (guest_range(state, paramBlock, kParamBlockSize) == nullptr) return 1;
    uint32_t refNum = 0;
    uint32_t csCode = 0;
    if (ppc_load16_signed(state, paramBlock + kIoCRefNum, &refNum) != 0) return 1;
    if (ppc_load16_signed(state, paramBlock + kCsCode, &csCode) != 0) return 1;
    if (static_cast<int16_t>(refNum) != expectedRefNum ||
        static_cast<int16_t>(csCode) != kGetGammaStatusCode) {
        return 2;
    }
    // There is no gamma table to give: the classic statusErr.
    if (ppc_store16(state, paramBlock + kIoResult, static_cast<uint16_t>(kStatusErr)) != 0) return 1;
    state->r[3] = static_cast<uint32_t>(int32_t{kStatusErr});
    return 0;
}
