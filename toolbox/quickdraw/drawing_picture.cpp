// DrawPicture: the game's pictures are drawn from the host's RGBA images of
// the same pictures, each pixel mapped to the nearest display palette entry.
#include "toolbox/windows/handlers.h"

namespace {

constexpr uint32_t kPictType = 0x50494354u;  // 'PICT'

struct PictureImage {
    int16_t id;
    uint32_t width;
    uint32_t height;
    const uint8_t* ClassicWindowState::*pixels;
    uint64_t ClassicWindowState::*length;
};

// The pictures the host supplies as images.
constexpr PictureImage kPictures[] = {
    {1000, 198, 113, &ClassicWindowState::picturePreview, &ClassicWindowState::picturePreviewLength},
    {1, 298, 144, &ClassicWindowState::loadingPreview, &ClassicWindowState::loadingPreviewLength},
    {0, 372, 112, &ClassicWindowState::titlePreview, &ClassicWindowState::titlePreviewLength},
};
constexpr int16_t kTitlePictureId = 0;

// The resource ID of a loaded picture handle; the last matching entry wins.
int32_t picture_id(const ClassicResources& resources, uint32_t handle) {
    int32_t id = -1;
    for (const LoadedResource& entry : resources.loaded) {
        if (entry.live != 0 && entry.type == kPictType && entry.handle == handle) id = entry.id;
    }
    return id;
}

const PictureImage* image_for(int32_t id) {
    for (const PictureImage& image : kPictures) {
        if (image.id == id) return &image;
    }
    return nullptr;
}

// The nearest palette entry by squared distance (alpha ignored); the lowest
// index wins a tie, and an exact match ends the search.
uint8_t nearest_index(const DisplayPalette& palette, const uint8_t* rgba) {
    uint32_t best = 0;
    uint32_t best_distance = 0xFFFFFFFFu;
    for (uint32_t index = 0; index < 256; ++index) {
        const int32_t dr = int32_t{rgba[0]} - palette.rgba[index][0];
        const int32_t dg = int32_t{rgba[1]} - palette.rgba[index][1];
        const int32_t db = int32_t{rgba[2]} - palette.rgba[index][2];
        const uint32_t distance = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
        if (distance < best_distance) {
            best = index;
            best_distance = distance;
            if (distance == 0) break;
        }
    }
    return static_cast<uint8_t>(best);
}

}  // namespace

int drawing_draw_picture(WindowCall& call) {
    ClassicWindowState* window = call.window;
    const int32_t id = picture_id(*call.resources, call.state->r[3]);
    const PictureImage* image = image_for(id);

    // The title picture goes into the GWorld, everything else into the window.
    const PixelBlock* target = nullptr;
    if (id == kTitlePictureId) {
        if (call.gworld->port == 0 || call.gworld->currentPort != call.gworld->port) return 2;
        target = &call.gworld->pixels;
    } else {
        if (!window_port_current(call)) return 2;
        target = &window->windowPixels;
    }

    if (image == nullptr) return 2;
    const uint8_t* rgba = window->*(image->pixels);
    if (rgba == nullptr || window->*(image->length) != uint64_t{image->width} * image->height * 4) return 2;
    QdRect rect{};
    if (classic_qd_read_rect(call.state, call.state->r[4], &rect) != 0) return 2;
    if (rect.top < 0 || rect.left < 0 || rect.bottom - rect.top != static_cast<int32_t>(image->height) ||
        rect.right - rect.left != static_cast<int32_t>(image->width) || rect.bottom > kWindowHeight ||
        rect.right > kWindowWidth) {
        return 2;
    }
    PixelView view{};
    if (classic_gworld_pixels_view(target, call.zone, call.state, &view) != 0) return 2;
    // The target block must hold the whole rectangle (the GWorld is smaller than the screen).
    if (static_cast<uint32_t>(rect.bottom) > view.height || static_cast<uint32_t>(rect.right) > view.width)
        return 2;

    for (uint32_t y = 0; y < image->height; ++y) {
        uint8_t* row = view.pixels + static_cast<size_t>(rect.top + y) * view.rowBytes + rect.left;
        for (uint32_t x = 0; x < image->width; ++x) {
            const uint8_t* pixel = rgba + (static_cast<size_t>(y) * image->width + x) * 4;
            if (pixel[3] != 255) return 2;  // the pixels written so far stay
            row[x] = nearest_index(*call.palette, pixel);
        }
    }
    window->pictureCount += 1;
    return 0;
}
