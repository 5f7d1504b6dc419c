// The session's single offscreen graphics world (`GWorldState`) and the shape
// its first three members share with the window's record: a CGrafPort, its
// PixMap handle and its 8-bit pixel block.
#pragma once

#include <cstdint>

#include "toolbox/quickdraw/pixels_block.h"

// A port with its PixMap and pixels, as `classic_gworld_create` builds it.
struct PortWithPixels {
    uint32_t port;          // guest address of the CGrafPort; 0 while there is none
    uint32_t pixMapHandle;  // guest handle of its PixMap
    PixelBlock pixels;      // its pixel block
};

struct GWorldState : PortWithPixels {
    uint32_t colorTable;     // handle of 'clut' 128 in zone C; NewGWorld is refused while 0
    uint32_t windowPort;     // a second port SetGWorld accepts; nothing changes it
    uint32_t windowDevice;   // the device that goes with it; likewise always 0
    uint32_t currentPort;    // what GetGWorld and GetPort answer
    uint32_t currentDevice;  // what GetGWorld answers
};

// Guest record sizes.
inline constexpr uint32_t kCGrafPortSize = 108u;
inline constexpr uint32_t kPixMapSize = 50u;
