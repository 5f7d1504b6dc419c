// Qt keys and classic key codes. The classic key code of a key is its
// position on the US keyboard the game knew; Qt reports what a key means
// instead, so one table maps each Qt key (shifted symbols included) to the
// position that makes it. The verification checks build their synthetic keys
// through the inverse of the same table.
#pragma once

#include <cstdint>

// The classic key code of a Qt key (Qt::Key), 0 when the table lacks it.
uint8_t classic_key_code(int qtKey);

// True when the table has the Qt key (key code 0 is the A key's own).
bool classic_key_known(int qtKey);

// The first Qt key of the table with that classic key code (the unshifted
// one), or 0 when none has it.
int qt_key_for_classic_code(uint8_t keyCode);

// Classic key codes of the keys the host treats specially.
inline constexpr uint8_t kClassicKeyLeft = 123;
inline constexpr uint8_t kClassicKeyRight = 124;
inline constexpr uint8_t kClassicKeyDown = 125;
inline constexpr uint8_t kClassicKeyUp = 126;
