/*
 * Builds the kit's HD geometry asset as JSON: a mask for each tile code, plus help pages and
 * titles. A code is either an item, drawn as a gate bar or a disc, or a wall, drawn as a band from
 * the cell's centre to each connected edge. kit_tile_connections gives a wall code's edges, and
 * wall_codes_by_connections inverts that by reading the drawn masks back. kit_maze_board turns the
 * text board into codes, then kit_shape_walls gives each wall the code that matches its wall
 * neighbours. kit_geometry_json base64-encodes the masks and escapes the texts itself.
 */
#include "tests/kit/hd_geometry_writer.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint8_t kNS = kKitNorth | kKitSouth;
constexpr uint8_t kEW = kKitEast | kKitWest;
constexpr uint8_t kAll = kNS | kEW;

// Codes 1 to 12 cover every shape once; later wall codes repeat the shapes
// with a thinner band, so the set holds walls of two weights.
constexpr uint8_t kShapes[12] = {
    kEW,                               // 1 straight across
    kNS,                               // 2 straight down
    kKitEast | kKitSouth,              // 3 corners
    kKitWest | kKitSouth,              // 4
    kKitNorth | kKitEast,              // 5
    kKitNorth | kKitWest,              // 6
    kKitEast | kKitSouth | kKitWest,   // 7 junctions
    kKitNorth | kKitEast | kKitWest,   // 8
    kKitNorth | kKitEast | kKitSouth,  // 9
    kKitNorth | kKitSouth | kKitWest,  // 10
    kAll,                              // 11 cross
    0,                                 // 12 pillar
};

// Codes 45 to 48 and 76 upward are items; every other code from 1 to kKitMaskCount is a wall.
bool is_item_code(uint8_t code) {
    return code == 45 || (code >= 46 && code <= 48) || code >= 76;
}

// The wall stubs: a wall that enters from one edge and ends in the cell.
uint8_t stub_connections(uint8_t code) {
    switch (code) {
        case 31:
            return kKitEast;
        case 32:
            return kKitWest;
        case 35:
            return kKitSouth;
        case 36:
            return kKitNorth;
        default:
            // 0xFF means "not a stub", because 0 is a real shape, the pillar.
            return 0xFF;
    }
}

// Fills the half-open rectangle [x0, x1) x [y0, y1).
void fill(uint8_t* mask, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) mask[y * kKitMaskSide + x] = 1;
}

// A band of 2h pixels centred on the cell's middle (between pixels 13 and
// 14), running from the middle to each connected edge.
void draw_wall(uint8_t* mask, uint8_t connections, int h) {
    // With h = 3, lo = 11 and hi = 17, which covers columns 11 to 16; h = 2 covers 12 to 15.
    const int lo = 14 - h, hi = 14 + h, side = static_cast<int>(kKitMaskSide);
    // The centre block is always drawn, so a pillar with no connections still shows.
    fill(mask, lo, lo, hi, hi);
    if (connections & kKitNorth) fill(mask, lo, 0, hi, hi);
    if (connections & kKitSouth) fill(mask, lo, lo, hi, side);
    if (connections & kKitWest) fill(mask, 0, lo, hi, hi);
    if (connections & kKitEast) fill(mask, lo, lo, side, hi);
}

void draw_item(uint8_t* mask, uint8_t code) {
    // Code 45 returns before r is used; the power item gets radius 7 and every other item radius
    // 3.
    const int r = code == 45 ? 12 : (code == kKitPowerCode ? 7 : 3);  // 45 a gate bar
    if (code == 45) {
        fill(mask, 2, 12, 26, 16);
        return;
    }
    for (int y = 0; y < static_cast<int>(kKitMaskSide); ++y)
        for (int x = 0; x < static_cast<int>(kKitMaskSide); ++x) {
            // dx and dy are twice the offset of the pixel's centre from the point (14, 14), which
            // keeps the test in integers; a pixel is set when its centre lies within r. For r = 3,
            // pixel (11, 14) has dx = -5 and dy = 1, and 26 <= 36, so it is set.
            const int dx = 2 * x + 1 - 28, dy = 2 * y + 1 - 28;
            if (dx * dx + dy * dy <= 4 * r * r) mask[y * kKitMaskSide + x] = 1;
        }
}

// '#' marks a wall, '.' food, 'o' a power item and a space an empty cell.
constexpr const char* kBoardRows[15] = {
    "####################",  //
    "#........##........#",  //
    "#.##.###.##.###.##.#",  //
    "#o##.###.##.###.##o#",  //
    "#..................#",  //
    "#.##.#.######.#.##.#",  //
    "#....#...##...#....#",  //
    "####.###.##.###.####",  //
    "#....#........#....#",  //
    "#.##.#.##  ##.#.##.#",  //
    "#..#.....  .....#..#",  //
    "##.#.#.######.#.#.##",  //
    "#....#...##...#....#",  //
    "#o######.##.######o#",  //
    "####################",  //
};

}  // namespace

uint8_t kit_tile_connections(uint8_t code) {
    // Items, 0 and codes past the mask count have no wall edges. Code 14 takes shape (14 - 1) % 12
    // = 1, straight down, as the thin repeat of code 2.
    if (code == 0 || code > kKitMaskCount || is_item_code(code)) return 0;
    const uint8_t stub = stub_connections(code);
    if (stub != 0xFF) return stub;
    return kShapes[(code - 1) % 12];
}

namespace {

// Which cell edges a mask's wall reaches: any wall pixel on that edge's
// outermost row or column, so walls of neighbouring cells meet there.
uint8_t mask_connections(const uint8_t* mask) {
    constexpr size_t last = kKitMaskSide - 1;
    uint8_t edges = 0;
    for (size_t i = 0; i <= last; ++i) {
        if (mask[i]) edges |= kKitNorth;
        if (mask[last * kKitMaskSide + i]) edges |= kKitSouth;
        if (mask[i * kKitMaskSide]) edges |= kKitWest;
        if (mask[i * kKitMaskSide + last]) edges |= kKitEast;
    }
    return edges;
}

// The wall code for each set of edges, read off the masks themselves: the
// lowest wall code whose mask reaches exactly those edges, so the heavier
// band (codes 1 to 12 and the stubs) wins over its thin repeats.
const std::array<uint8_t, 16>& wall_codes_by_connections() {
    // The table is built once, on first use. Codes run from high to low so each lower code
    // overwrites the higher ones, leaving the lowest. An edge set that no wall mask reaches stays
    // 0, which kit_is_wall_code treats as no wall.
    static const std::array<uint8_t, 16> table = [] {
        std::array<uint8_t, 16> codes{};
        const std::vector<uint8_t> masks = kit_tile_masks();
        for (int code = static_cast<int>(kKitMaskCount); code >= 1; --code) {
            if (!kit_is_wall_code(static_cast<uint8_t>(code))) continue;
            codes[mask_connections(masks.data() + (code - 1) * kKitMaskSide * kKitMaskSide)] =
                static_cast<uint8_t>(code);
        }
        return codes;
    }();
    return table;
}

}  // namespace

bool kit_is_wall_code(uint8_t code) {
    return code != 0 && code <= kKitMaskCount && !is_item_code(code);
}

uint8_t kit_code_for_connections(uint8_t connections) {
    // Bits other than the four edges are dropped before the lookup.
    return wall_codes_by_connections()[connections & kAll];
}

void kit_shape_walls(std::span<uint8_t, kKitBoardCells> board) {
    // Neighbours are read from the board as given, not as rewritten so far.
    std::array<uint8_t, kKitBoardCells> before{};
    std::copy(board.begin(), board.end(), before.begin());
    // Cells off the board count as no wall, so border walls get no outward links.
    const auto wall = [&](int c, int r) {
        return c >= 0 && c < kKitBoardColumns && r >= 0 && r < kKitBoardRows &&
               kit_is_wall_code(before[static_cast<size_t>(r * kKitBoardColumns + c)]);
    };
    for (int r = 0; r < kKitBoardRows; ++r)
        for (int c = 0; c < kKitBoardColumns; ++c) {
            if (!wall(c, r)) continue;
            uint8_t links = 0;
            if (wall(c, r - 1)) links |= kKitNorth;
            if (wall(c + 1, r)) links |= kKitEast;
            if (wall(c, r + 1)) links |= kKitSouth;
            if (wall(c - 1, r)) links |= kKitWest;
            // A wall whose only wall neighbours are east and west becomes code 1, the
            // straight-across shape.
            board[static_cast<size_t>(r * kKitBoardColumns + c)] = kit_code_for_connections(links);
        }
}

std::vector<uint8_t> kit_tile_masks() {
    std::vector<uint8_t> masks(kKitMaskBytes, 0);
    for (int code = 1; code <= static_cast<int>(kKitMaskCount); ++code) {
        uint8_t* mask = masks.data() + (code - 1) * kKitMaskSide * kKitMaskSide;
        const auto c = static_cast<uint8_t>(code);
        if (is_item_code(c)) {
            draw_item(mask, c);
            continue;
        }
        draw_wall(mask, kit_tile_connections(c), code <= 12 || stub_connections(c) != 0xFF ? 3 : 2);
    }
    return masks;
}

std::array<uint8_t, kKitBoardCells> kit_maze_board() {
    // Any wall code works here, because kit_shape_walls only checks kit_is_wall_code and then
    // writes the shaped code.
    constexpr uint8_t kAnyWall = 1;
    std::array<uint8_t, kKitBoardCells> board{};
    for (int r = 0; r < kKitBoardRows; ++r)
        for (int c = 0; c < kKitBoardColumns; ++c) {
            const char cell = kBoardRows[r][c];
            board[static_cast<size_t>(r * kKitBoardColumns + c)] = cell == '#'   ? kAnyWall
                                                                   : cell == '.' ? kKitFoodCode
                                                                   : cell == 'o' ? kKitPowerCode
                                                                                 : 0;
        }
    kit_shape_walls(board);
    return board;
}

std::vector<std::string> kit_help_pages() {
    std::vector<std::string> pages = {
        "Guide the runner through the maze and eat every dot to finish the level.",
        "Arrow keys steer. The pause key stops the game; press it again to go on.",
        "Power items turn the chasers blue for a while: catch them for extra points.",
        "Bonus fruit appears twice a level. Take it before it fades for a bonus.",
        "",
        "Créditos: música e sons feitos para este jogo de teste.",
    };
    std::string long_page;
    for (int i = 0; i < 40; ++i)
        long_page += "This page is long on purpose, so the help box must shrink its text to fit. ";
    // The fifth page is replaced by 40 copies of the sentence.
    pages[4] = long_page;
    return pages;
}

std::vector<std::string> kit_help_titles() {
    return {"How to play", "Controls", "Power items", "Bonus fruit"};
}

std::string kit_base64(const uint8_t* bytes, size_t length) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every 3 input bytes become 4 characters, and the last group is padded with '='. One byte
    // 0x4D gives v = 0x4D0000 and indices 19 and 16, so the result is "TQ=="; empty input gives an
    // empty string.
    out.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3) {
        const uint32_t b0 = bytes[i];
        const uint32_t b1 = i + 1 < length ? bytes[i + 1] : 0;
        const uint32_t b2 = i + 2 < length ? bytes[i + 2] : 0;
        const uint32_t v = (b0 << 16) | (b1 << 8) | b2;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < length ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < length ? kAlphabet[v & 63] : '=';
    }
    return out;
}

std::string kit_json_string(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        const auto u = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (ch == '\n') {
            out += "\\n";
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

namespace {
// Each element goes on its own line, indented four spaces, with the closing bracket indented two;
// an empty list gives [].
std::string json_array(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (size_t i = 0; i < texts.size(); ++i) out += (i ? ",\n    " : "\n    ") + kit_json_string(texts[i]);
    return out + (texts.empty() ? "]" : "\n  ]");
}
}  // namespace

std::string kit_geometry_json(const std::vector<uint8_t>& masks, const std::vector<std::string>& pages,
                              const std::vector<std::string>& titles) {
    // The masks are base64 of one byte per pixel, for all codes in order.
    return "{\n  \"tile_masks\": \"" + kit_base64(masks.data(), masks.size()) +
           "\",\n  \"help_pages\": " + json_array(pages) + ",\n  \"help_titles\": " + json_array(titles) +
           "\n}\n";
}

std::string kit_geometry_json() {
    return kit_geometry_json(kit_tile_masks(), kit_help_pages(), kit_help_titles());
}
