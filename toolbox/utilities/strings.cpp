// NumToString, c2pstr, p2cstr and EqualString over guest memory.
#include "toolbox/utilities/strings.h"

#include <cstdio>
#include <cstring>

#include "guest/core/guest_memory.h"

namespace {

constexpr uint32_t kMaxPascalLength = 255;

// A Pascal string's text, once its length byte and whole extent are known to
// lie in guest memory.
struct PascalText {
    const uint8_t* bytes;
    uint32_t length;
};

// 0 with the text, 2 when the length byte is outside guest memory, 1 when the
// text runs past its end.
int pascal_text(const GuestState* state, uint32_t address, PascalText* out) {
    const uint8_t* head = guest_range(state, address, 1);
    if (head == nullptr) return 2;
    const uint32_t length = *head;
    const uint8_t* whole = guest_range(state, address, length + 1);
    if (whole == nullptr) return 1;
    *out = PascalText{whole + 1, length};
    return 0;
}

bool has_high_bit(const PascalText& text) {
    for (uint32_t i = 0; i < text.length; ++i) {
        if ((text.bytes[i] & 0x80u) != 0) return true;
    }
    return false;
}

uint8_t fold_case(uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') ? static_cast<uint8_t>(byte + 0x20) : byte;
}

bool is_flag(uint32_t value) {
    return value == 0 || value == 1;
}

}  // namespace

int ppc_num_to_string(GuestState* state, int32_t value, uint32_t destination) {
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%d", value);
    if (length <= 0) return 1;
    uint8_t* out = guest_range(state, destination, static_cast<uint32_t>(length) + 1);
    if (out == nullptr) return 1;
    out[0] = static_cast<uint8_t>(length);
    std::memcpy(out + 1, text, static_cast<size_t>(length));
    return 0;
}

int ppc_c2pstr(GuestState* state, uint32_t address) {
    if (guest_range(state, address, 1) == nullptr) return 1;
    // Bytes available from the address to the end of guest memory, at most 256.
    const uint32_t available = state->size - (address - state->base);
    const uint32_t scan = available < kMaxPascalLength + 1 ? available : kMaxPascalLength + 1;
    uint8_t* text = guest_range(state, address, scan);
    const void* nul = std::memchr(text, 0, scan);
    if (nul == nullptr) return 1;
    const uint32_t length = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - text);
    std::memmove(text + 1, text, length);
    text[0] = static_cast<uint8_t>(length);
    return 0;
}

int ppc_p2cstr(GuestState* state, uint32_t address) {
    uint32_t length = 0;
    if (guest_range(state, address, 1) == nullptr || ppc_load8(state, address, &length) != 0) return 1;
    uint8_t* text = guest_range(state, address, length + 1);
    if (text == nullptr) return 1;
    std::memmove(text, text + 1, length);
    text[length] = 0;
    return 0;
}

int ppc_equal_string(GuestState* state, uint32_t first, uint32_t second, uint32_t caseSens,
                     uint32_t diacSens) {
    if (state == nullptr || state->bytes == nullptr || !is_flag(caseSens) || !is_flag(diacSens)) return 2;
    if (guest_range(state, first, 1) == nullptr || guest_range(state, second, 1) == nullptr) return 2;
    PascalText a{};
    PascalText b{};
    if (pascal_text(state, first, &a) != 0 || pascal_text(state, second, &b) != 0) return 1;

    // Folding and diacritical insensitivity are only defined here for 7-bit
    // text, where ignoring diacriticals changes nothing.
    const bool insensitive = caseSens == 0 || diacSens == 0;
    if (insensitive && (has_high_bit(a) || has_high_bit(b))) return 2;

    uint32_t equal = a.length == b.length ? 1u : 0u;
    for (uint32_t i = 0; equal == 1 && i < a.length; ++i) {
        const uint8_t x = caseSens == 0 ? fold_case(a.bytes[i]) : a.bytes[i];
        const uint8_t y = caseSens == 0 ? fold_case(b.bytes[i]) : b.bytes[i];
        if (x != y) equal = 0;
    }
    state->r[3] = equal;
    return 0;
}
