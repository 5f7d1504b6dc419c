/*
 * Implements bounded access to the game's variables at their fixed guest addresses. describe turns
 * each typed descriptor into a GameVariable entry with its byte size and kind, and kVariables
 * collects them for game_variables. Every reader and writer first checks has_memory, then goes
 * through the ppc_load and ppc_store accessors, returning 0 or 1. The string readers build on byte
 * loads or guest_range, and game_handle_block follows a handle's master pointer to its block.
 */
#include "guest/game/game_globals.h"

#include <array>

#include "guest/core/guest_memory.h"

namespace {

namespace g = game_globals;

// The size follows from the descriptor type: 1, 2 or 4 bytes, 4 * count for words (timerVector
// gives 8 and actors gives 24), and the declared size for byte buffers.
constexpr GameVariable describe(const char* name, GameU8 v) {
    return {name, v.address, 1, GameVariableKind::kU8};
}
constexpr GameVariable describe(const char* name, GameS16 v) {
    return {name, v.address, 2, GameVariableKind::kS16};
}
constexpr GameVariable describe(const char* name, GameU32 v) {
    return {name, v.address, 4, GameVariableKind::kU32};
}
constexpr GameVariable describe(const char* name, GameWords v) {
    return {name, v.address, 4 * v.count, GameVariableKind::kWords};
}
constexpr GameVariable describe(const char* name, GameBytes v) {
    return {name, v.address, v.size, GameVariableKind::kBytes};
}

// #name stringizes the identifier, so each entry's name matches its game_globals constant exactly.
#define GAME_VARIABLE(name) describe(#name, g::name)
// Element type and count are deduced from the initializers. The entries are listed in ascending
// address order, from completedText at 0x1002AE08 to mixer at 0x1002D3A0.
constexpr std::array kVariables = {
    GAME_VARIABLE(completedText),
    GAME_VARIABLE(gameOverText),
    GAME_VARIABLE(readyText),
    GAME_VARIABLE(timerDescriptor),
    GAME_VARIABLE(levelNumber),
    GAME_VARIABLE(requestedDirection),
    GAME_VARIABLE(lastKeyChar),
    GAME_VARIABLE(lastKeyCode),
    GAME_VARIABLE(keyAvailable),
    GAME_VARIABLE(effectHandles),
    GAME_VARIABLE(timerVector),
    GAME_VARIABLE(doubleBackVectorB),
    GAME_VARIABLE(doubleBackVectorA),
    GAME_VARIABLE(gameRunning),
    GAME_VARIABLE(inPlay),
    GAME_VARIABLE(mainEvent),
    GAME_VARIABLE(appResFile),
    GAME_VARIABLE(prefsSpec),
    GAME_VARIABLE(preferencesHandle),
    GAME_VARIABLE(songList),
    GAME_VARIABLE(originY),
    GAME_VARIABLE(originX),
    GAME_VARIABLE(boardBottom),
    GAME_VARIABLE(boardRight),
    GAME_VARIABLE(tileSize),
    GAME_VARIABLE(levelCatalog),
    GAME_VARIABLE(levelPlayed),
    GAME_VARIABLE(board),
    GAME_VARIABLE(screen),
    GAME_VARIABLE(mainMenu),
    GAME_VARIABLE(musicPlaying),
    GAME_VARIABLE(songName),
    GAME_VARIABLE(playEnded),
    GAME_VARIABLE(page),
    GAME_VARIABLE(pageCount),
    GAME_VARIABLE(actors),
    GAME_VARIABLE(food),
    GAME_VARIABLE(lives),
    GAME_VARIABLE(score),
    GAME_VARIABLE(bestScore),
    GAME_VARIABLE(lastAwardScore),
    GAME_VARIABLE(extraLifeStep),
    GAME_VARIABLE(pauseFlag),
    GAME_VARIABLE(playFileIndex),
    GAME_VARIABLE(playLevelIndex),
    GAME_VARIABLE(framePeriod),
    GAME_VARIABLE(frameTimerTask),
    GAME_VARIABLE(frameTick),
    GAME_VARIABLE(playerName),
    GAME_VARIABLE(hudScore),
    GAME_VARIABLE(hudLives),
    GAME_VARIABLE(hudFood),
    GAME_VARIABLE(hudLevel),
    GAME_VARIABLE(mixer),
};
#undef GAME_VARIABLE

// Every reader and writer starts here: a register file whose memory is not
// there (not yet attached, or already released) is unreadable, like a fault.
bool has_memory(const GuestState* state) {
    return state != nullptr && state->bytes != nullptr;
}

}  // namespace

// The span views a namespace-scope constant array, so it stays valid for the whole program.
std::span<const GameVariable> game_variables() {
    return kVariables;
}

int game_read(const GuestState* state, GameU8 variable, uint8_t* out) {
    // The load writes into a 32-bit temporary, and *out is set only after it succeeds, so a fault
    // leaves *out as it was.
    uint32_t value = 0;
    if (!has_memory(state) || out == nullptr || ppc_load8(state, variable.address, &value) != 0) return 1;
    *out = static_cast<uint8_t>(value);
    return 0;
}

int game_read(const GuestState* state, GameS16 variable, int16_t* out) {
    uint32_t value = 0;
    // The cast keeps the low 16 bits, so the stored int16_t is the same whether or not the load
    // extended the sign.
    if (!has_memory(state) || out == nullptr || ppc_load16_signed(state, variable.address, &value) != 0)
        return 1;
    *out = static_cast<int16_t>(value);
    return 0;
}

int game_read(const GuestState* state, GameU32 variable, uint32_t* out) {
    if (!has_memory(state) || out == nullptr) return 1;
    // The accessor's own result code is returned as it is.
    return ppc_load32(state, variable.address, out);
}

int game_read(const GuestState* state, GameWords variable, uint32_t index, uint32_t* out) {
    // The index is bounded before any address is formed, so actors index 6 gives 1. Word i lies at
    // address + 4i; actors index 2 is at 0x1002CF74.
    if (!has_memory(state) || out == nullptr || index >= variable.count) return 1;
    return ppc_load32(state, variable.address + 4 * index, out);
}

int game_write(GuestState* state, GameU8 variable, uint8_t value) {
    return !has_memory(state) ? 1 : ppc_store8(state, variable.address, value);
}

int game_write(GuestState* state, GameS16 variable, int16_t value) {
    // The cast keeps the bit pattern: -1 is stored as 0xFFFF.
    return !has_memory(state) ? 1 : ppc_store16(state, variable.address, static_cast<uint16_t>(value));
}

int game_write(GuestState* state, GameU32 variable, uint32_t value) {
    return !has_memory(state) ? 1 : ppc_store32(state, variable.address, value);
}

int game_read_c_string(const GuestState* state, uint32_t address, uint32_t max_bytes, std::string* out) {
    if (out == nullptr) return 1;
    // out is cleared before any memory check, so every failure after this point leaves an empty
    // string.
    out->clear();
    if (!has_memory(state)) return 1;
    // The text is built locally and published only after the last byte is read, so a fault partway
    // through leaves out empty, not partial.
    std::string text;
    for (uint32_t i = 0; i < max_bytes; ++i) {
        uint32_t byte = 0;
        // The second test refuses a string that would wrap past 0xFFFFFFFF back to low addresses.
        if (ppc_load8(state, address + i, &byte) != 0 || address + i < address) return 1;
        // With no zero byte within max_bytes, exactly max_bytes characters are kept. A max_bytes
        // of 0 gives an empty string and 0.
        if (byte == 0) break;
        text.push_back(static_cast<char>(byte));
    }
    *out = std::move(text);
    return 0;
}

int game_read_pointed_c_string(const GuestState* state, GameU32 pointer, uint32_t max_bytes,
                               std::string* out) {
    uint32_t address = 0;
    if (game_read(state, pointer, &address) != 0) {
        // Clearing here matches the empty result of game_read_c_string's own failures.
        if (out != nullptr) out->clear();
        return 1;
    }
    return game_read_c_string(state, address, max_bytes, out);
}

int game_read_c_string(const GuestState* state, GameBytes buffer, std::string* out) {
    // A text buffer is read as a whole block: it must lie in guest memory
    // entirely, even when its text ends early.
    if (guest_range(state, buffer.address, buffer.size) == nullptr) {
        if (out != nullptr) out->clear();
        return 1;
    }
    // The buffer size is the bound, so hudScore gives at most 64 characters even with no
    // terminator inside it.
    return game_read_c_string(state, buffer.address, buffer.size, out);
}

int game_read_pascal_string(const GuestState* state, uint32_t address, uint32_t field_size,
                            std::string* out) {
    if (out == nullptr) return 1;
    out->clear();
    // A zero-size field has no room for its length byte.
    if (field_size == 0) return 1;
    const uint8_t* field = guest_range(state, address, field_size);
    if (field == nullptr) return 1;
    // The length byte is clipped to the room after it: songName's 32-byte field with a length byte
    // of 40 gives 31 characters, while a length byte of 5 gives 5.
    const uint32_t length = field[0] < field_size - 1 ? field[0] : field_size - 1;
    out->assign(reinterpret_cast<const char*>(field + 1), length);
    return 0;
}

int game_handle_block(const GuestState* state, uint32_t handle, uint32_t length, uint32_t* block) {
    uint32_t address = 0;
    // The master pointer is read with the unaligned loader.
    if (!has_memory(state) || block == nullptr || ppc_load32_unaligned(state, handle, &address) != 0)
        return 1;
    // A zero master pointer is refused, and so is a block whose `length` bytes are not all in
    // guest memory. *block is written only after both checks pass.
    if (address == 0 || guest_range(state, address, length) == nullptr) return 1;
    *block = address;
    return 0;
}
