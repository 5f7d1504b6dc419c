/*
 * Decodes guest records into host structs. Each reader first finds the record: through the actor
 * pointer table, through a handle's master pointer, or from an address it is given. It checks with
 * guest_range that every byte it will read lies in guest memory, then reads big-endian fields at
 * fixed offsets. game_sprite_frame reads the sprite set's header, then checks a larger range
 * covering the picture entries. game_read_title_menu_item bounds its index with the header reader.
 * game_play_state is a pure function of five variables, which game_read_play_state reads from
 * guest memory.
 */
#include "guest/game/game_records.h"

#include "guest/core/big_endian.h"
#include "guest/core/guest_memory.h"
#include "guest/game/game_globals.h"

namespace {

// The sprite set's block, with its header and `frames` picture entries in memory.
const uint8_t* sprite_set_bytes(const GuestState* state, uint32_t handle, uint32_t frames) {
    uint32_t block = 0;
    // The header is 28 bytes and each picture entry 4, so 3 frames need 40 bytes.
    // game_handle_block checks that range, and guest_range then yields the host pointer.
    if (game_handle_block(state, handle, 28 + 4 * frames, &block) != 0) return nullptr;
    return guest_range(state, block, 28 + 4 * frames);
}

}  // namespace

int game_read_actor(const GuestState* state, uint32_t index, GuestActor* out) {
    // The index is checked before any memory is touched, so an out-of-range index gives 2 even
    // when there is no guest memory.
    if (index >= kActorCount || out == nullptr) return 2;
    uint32_t pointer = 0;
    if (game_read(state, game_globals::actors, index, &pointer) != 0) return 1;
    return game_read_actor_at(state, pointer, out);
}

int game_read_actor_at(const GuestState* state, uint32_t pointer, GuestActor* out) {
    if (out == nullptr) return 1;
    const uint8_t* p = guest_range(state, pointer, kGuestActorFieldsEnd);
    // A pointer of 0 is refused even when address 0 lies in guest memory.
    if (pointer == 0 || p == nullptr) return 1;
    // Each offset matches the field comments in GuestActor, and every field read ends before
    // kGuestActorFieldsEnd.
    out->kind = read_be32(p);
    out->x = read_be16_signed(p + 8);
    out->y = read_be16_signed(p + 10);
    out->column = read_be16_signed(p + 24);
    out->row = read_be16_signed(p + 26);
    out->frameIndex = read_be16_signed(p + 38);
    out->direction = read_be16_signed(p + 44);
    out->flag = read_be16_signed(p + 52);
    out->dead = read_be16_signed(p + 54);
    out->spriteSet = read_be32(p + 88);
    return 0;
}

int game_read_sprite_set(const GuestState* state, uint32_t handle, GuestSpriteSet* out) {
    if (out == nullptr) return 1;
    // Zero frames: only the 28-byte header is needed for these fields.
    const uint8_t* p = sprite_set_bytes(state, handle, 0);
    if (p == nullptr) return 1;
    out->base = read_be32(p + 8);
    out->rate = read_be16_signed(p + 24);
    out->count = read_be16_signed(p + 26);
    return 0;
}

int game_sprite_frame(const GuestState* state, uint32_t handle, int32_t frame_index, int16_t* frame,
                      int16_t* eye_frame) {
    // Both outputs are set to -1 first, so every later return, failure or not, leaves -1 unless a
    // picture is read.
    if (frame == nullptr || eye_frame == nullptr) return 1;
    *frame = -1;
    *eye_frame = -1;
    GuestSpriteSet set;
    if (game_read_sprite_set(state, handle, &set) != 0) return 1;
    // An out-of-range index, or a count above 511, is not a failure: the answer is 0 with both
    // outputs left at -1.
    if (frame_index < 0 || frame_index >= set.count || set.count > kMaxSpriteFrames) return 0;
    // Only the entries up to frame_index are checked. For frame_index 2 that is 28 + 12 = 40
    // bytes, with the picture ID at 36 and the eye ID at 38.
    const uint8_t* p = sprite_set_bytes(state, handle, static_cast<uint32_t>(frame_index) + 1);
    if (p == nullptr) return 1;
    *frame = read_be16_signed(p + 28 + 4 * frame_index);
    *eye_frame = read_be16_signed(p + 30 + 4 * frame_index);
    return 0;
}

int game_read_title_menu_header(const GuestState* state, uint32_t record, TitleMenuHeader* out) {
    // A record address of 0 is refused before guest_range is asked.
    if (out == nullptr || record == 0) return 1;
    const uint8_t* p = guest_range(state, record, kTitleMenuHeaderSize);
    if (p == nullptr) return 1;
    out->hoveredItem = read_be16_signed(p);
    out->itemCount = read_be16_signed(p + 2);
    return 0;
}

int game_read_title_menu_item(const GuestState* state, uint32_t record, int32_t index, TitleMenuItem* out) {
    TitleMenuHeader header;
    if (out == nullptr || game_read_title_menu_header(state, record, &header) != 0) return 1;
    // A bad index gives 2, kept apart from an unreadable record (1). A negative itemCount makes
    // every index give 2.
    if (index < 0 || index >= header.itemCount) return 2;
    // Items follow the 4-byte header at 272-byte steps, so index 2 lies at record + 548. A result
    // below record means the sum wrapped, and the item is refused.
    const uint32_t item = record + kTitleMenuHeaderSize + kTitleMenuItemSize * static_cast<uint32_t>(index);
    const uint8_t* p = item < record ? nullptr : guest_range(state, item, kTitleMenuItemSize);
    if (p == nullptr) return 1;
    out->x = read_be16_signed(p);
    out->y = read_be16_signed(p + 2);
    out->drawingValue1 = read_be32(p + 4);
    out->drawingValue2 = read_be32(p + 8);
    const uint8_t* text = p + kTitleMenuItemTextOffset;
    uint32_t length = 0;
    while (length < kTitleMenuItemTextSize && text[length] != 0) ++length;
    out->text.assign(reinterpret_cast<const char*>(text), length);
    // The enabled byte lies just past the 256-byte text field.
    out->itemEnabled = p[kTitleMenuItemEnabledOffset];
    return 0;
}

PlayState game_play_state(const PlayVariables& v) {
    // In play, the state depends only on pauseFlag and playEnded; lives and food are not
    // consulted.
    if (v.inPlay != 0) {
        // The pause message also clears playEnded, so the pause flag decides first.
        if (v.pauseFlag != 0) return PlayState::kPaused;
        return v.playEnded == 0 ? PlayState::kLevelStart : PlayState::kRunning;
    }
    // Out of play, the tests run in order, so playEnded 0 gives name entry whatever lives and food
    // hold.
    if (v.playEnded == 0) return PlayState::kNameEntry;
    if (v.lives == 0) return PlayState::kGameOver;
    // Negative lives with no food left falls through to kNotPlaying.
    if (v.food == 0 && v.lives > 0) return PlayState::kCompleted;
    return PlayState::kNotPlaying;
}

int game_read_play_state(const GuestState* state, PlayState* out) {
    PlayVariables v;
    // The first variable that cannot be read fails the whole call, and *out is left unchanged.
    if (out == nullptr || game_read(state, game_globals::inPlay, &v.inPlay) != 0 ||
        game_read(state, game_globals::playEnded, &v.playEnded) != 0 ||
        game_read(state, game_globals::pauseFlag, &v.pauseFlag) != 0 ||
        game_read(state, game_globals::lives, &v.lives) != 0 ||
        game_read(state, game_globals::food, &v.food) != 0)
        return 1;
    *out = game_play_state(v);
    return 0;
}
