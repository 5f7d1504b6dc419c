/*
 * Maps Qt keys to classic key codes through one constant table that all three lookups scan from
 * the top, so the first matching row wins in each direction. The forward lookups search by Qt key
 * and the inverse searches by key code. Shifted symbols reuse the key codes of their unshifted
 * keys and come after them, so the inverse returns the unshifted key: code 18 yields Key_1, not
 * Key_Exclam.
 */
#include "app/view/probe_key_table.h"

#include <Qt>

namespace {

// One row of the table: a Qt::Key value and the classic key code of the key that makes it. Several
// rows may share one key code.
struct KeyRow {
    int qtKey;
    uint8_t keyCode;
};

// Unshifted keys first, so the inverse finds them; then the symbols the
// same keys give with Shift on a US layout.
constexpr KeyRow kKeyTable[] = {
    {Qt::Key_A, 0},
    {Qt::Key_S, 1},
    {Qt::Key_D, 2},
    {Qt::Key_F, 3},
    {Qt::Key_H, 4},
    {Qt::Key_G, 5},
    {Qt::Key_Z, 6},
    {Qt::Key_X, 7},
    {Qt::Key_C, 8},
    {Qt::Key_V, 9},
    {Qt::Key_B, 11},
    {Qt::Key_Q, 12},
    {Qt::Key_W, 13},
    {Qt::Key_E, 14},
    {Qt::Key_R, 15},
    {Qt::Key_Y, 16},
    {Qt::Key_T, 17},
    {Qt::Key_1, 18},
    {Qt::Key_2, 19},
    {Qt::Key_3, 20},
    {Qt::Key_4, 21},
    {Qt::Key_6, 22},
    {Qt::Key_5, 23},
    {Qt::Key_Equal, 24},
    {Qt::Key_9, 25},
    {Qt::Key_7, 26},
    {Qt::Key_Minus, 27},
    {Qt::Key_8, 28},
    {Qt::Key_0, 29},
    {Qt::Key_BracketRight, 30},
    {Qt::Key_O, 31},
    {Qt::Key_U, 32},
    {Qt::Key_BracketLeft, 33},
    {Qt::Key_I, 34},
    {Qt::Key_P, 35},
    {Qt::Key_Return, 36},
    {Qt::Key_L, 37},
    {Qt::Key_J, 38},
    {Qt::Key_Apostrophe, 39},
    {Qt::Key_K, 40},
    {Qt::Key_Semicolon, 41},
    {Qt::Key_Backslash, 42},
    {Qt::Key_Comma, 43},
    {Qt::Key_Slash, 44},
    {Qt::Key_N, 45},
    {Qt::Key_M, 46},
    {Qt::Key_Period, 47},
    {Qt::Key_Tab, 48},
    {Qt::Key_Space, 49},
    {Qt::Key_QuoteLeft, 50},
    {Qt::Key_Backspace, 51},
    {Qt::Key_Escape, 53},
    {Qt::Key_Enter, 76},
    {Qt::Key_Left, 123},
    {Qt::Key_Right, 124},
    {Qt::Key_Down, 125},
    {Qt::Key_Up, 126},
    // Shifted symbols of the keys above.
    {Qt::Key_Exclam, 18},
    {Qt::Key_At, 19},
    {Qt::Key_NumberSign, 20},
    {Qt::Key_Dollar, 21},
    {Qt::Key_AsciiCircum, 22},
    {Qt::Key_Percent, 23},
    {Qt::Key_Plus, 24},
    {Qt::Key_ParenLeft, 25},
    {Qt::Key_Ampersand, 26},
    {Qt::Key_Underscore, 27},
    {Qt::Key_Asterisk, 28},
    {Qt::Key_ParenRight, 29},
    {Qt::Key_BraceRight, 30},
    {Qt::Key_BraceLeft, 33},
    {Qt::Key_QuoteDbl, 39},
    {Qt::Key_Colon, 41},
    {Qt::Key_Bar, 42},
    {Qt::Key_Less, 43},
    {Qt::Key_Question, 44},
    {Qt::Key_Greater, 47},
    {Qt::Key_AsciiTilde, 50},
    {Qt::Key_Backtab, 48},
};

}  // namespace

// A result of 0 is also the A key's own code, so a caller that must tell an unknown key from A
// asks classic_key_known instead.
uint8_t classic_key_code(int qtKey) {
    for (const KeyRow& row : kKeyTable)
        if (row.qtKey == qtKey) return row.keyCode;
    return 0;
}

// Same scan as classic_key_code, but it answers whether a row exists, which a returned code of 0
// cannot show.
bool classic_key_known(int qtKey) {
    for (const KeyRow& row : kKeyTable)
        if (row.qtKey == qtKey) return true;
    return false;
}

// Backtab shares code 48 with Tab but sits after it, so code 48 gives back Key_Tab. Codes no row
// has, such as 10 or 52, give 0.
int qt_key_for_classic_code(uint8_t keyCode) {
    for (const KeyRow& row : kKeyTable)
        if (row.keyCode == keyCode) return row.qtKey;
    return 0;
}
