// The session interface the host drives: creation and destruction, the stage
// set-ups and switch setters, the frame copy-out, the read accessors and the
// hand-off of the double-buffer stream to the host's audio output.
//
// Everything here runs on the main thread. Statuses: 0 success, 1 guest
// memory fault or a heap zone that cannot be made, 2 refused, 3 a fixed table
// full or an allocation failed. Set-ups refuse a repeated call with 2 and
// keep the first call's state; read accessors answer 0 (or null) for a null
// session; setters ignore a null session.
//
// Start-up order, as the host runs it: exploration_create;
// exploration_configure_startup (then exploration_set_live_clock outside a
// verification run); the boot run up to the game's NewGWorld call;
// exploration_enable_mod_plugin; exploration_configure_continuation;
// exploration_enable_window_test; exploration_set_picture_preview;
// exploration_enable_loading_preview; exploration_set_title_preview;
// exploration_enable_gworld_test; the run up to the main-loop wait;
// exploration_set_live_input; level publishing; exploration_connect_audio.
#pragma once

#include <cstddef>
#include <cstdint>

#include "guest/core/guest_state.h"
#include "session/exploration_record.h"

// Exact byte lengths of the images the host hands over.
inline constexpr uint64_t kPluginImageLength = 10791;
inline constexpr uint64_t kPicturePreviewLength = 89496;   // picture 1000, 198 x 113 RGBA
inline constexpr uint64_t kLoadingPreviewLength = 171648;  // picture 1, 298 x 144 RGBA
inline constexpr uint64_t kTitlePreviewLength = 166656;    // picture 0, 372 x 112 RGBA

// The frame copy's row stride and smallest output: 479 full rows and one row of 640 pixels.
inline constexpr size_t kFrameRgbaStride = 2560;
inline constexpr size_t kFrameRgbaMinimumLength = 479 * kFrameRgbaStride + 640 * 4;

// ---- Lifecycle ----

// Makes the session over the game's resource fork (borrowed for the
// session's life) and the game-folder descriptor (borrowed as well). Null
// when memory runs out, zone A cannot be made or the fork is refused.
Exploration* exploration_create(GuestState* state, int32_t game_folder_fd, const uint8_t* fork,
                                uint64_t fork_length);
// Stops host audio, unbinds the stream, frees the GWorld, the owned forks,
// files, catalogs, folder descriptors, menus and preferences file, then the
// record. Borrowed descriptors and images stay untouched. Null is ignored.
void exploration_destroy(Exploration* session, GuestState* state);

// ---- Set-ups ----

// Makes zone B and records the music plug-in's code image (exactly 10,791 bytes).
int exploration_enable_mod_plugin(Exploration* session, GuestState* state, const uint8_t* image,
                                  uint64_t length);
// Attaches a 640 x 480 screen buffer in zone B to the main device and switches the window services on.
int exploration_enable_window_test(Exploration* session, GuestState* state);
// The RGBA images drawn for pictures 1000, 1 and 0; the loading picture also
// switches the live stage on, after giving zone B all its master pointers.
int exploration_set_picture_preview(Exploration* session, const uint8_t* image, uint64_t length);
int exploration_enable_loading_preview(Exploration* session, GuestState* state, const uint8_t* image,
                                       uint64_t length);
int exploration_set_title_preview(Exploration* session, const uint8_t* image, uint64_t length);
// Makes zone C, loads 'clut' 128 as the GWorld's colour table (the guest's r3
// is kept), sets up the current directory and switches the GWorld services on.
int exploration_enable_gworld_test(Exploration* session, GuestState* state);

// ---- Switch setters ----

// The DrawMenuBar hook the event test installs: draws nothing; 0 when both
// arguments are given, else 1.
int exploration_draw(void* context, MenuRuntime* runtime);

void exploration_enable_event_test(Exploration* session);
void exploration_enable_virtual_audio(Exploration* session);
void exploration_enable_sound_version_test(Exploration* session);
void exploration_enable_set_volume_test(Exploration* session);
void exploration_enable_traps_test(Exploration* session);
void exploration_enable_gestalt_test(Exploration* session);
void exploration_enable_device_test(Exploration* session);
void exploration_enable_set_rect(Exploration* session);
void exploration_enable_offset_rect(Exploration* session);
void exploration_enable_device_list_test(Exploration* session);
void exploration_enable_no_gamma_test(Exploration* session);
void exploration_enable_control_strip_test(Exploration* session);
// The data folder stands for the Preferences folder; the descriptor is borrowed.
void exploration_enable_preferences(Exploration* session, int32_t data_folder_fd);
void exploration_enable_missing_prefs(Exploration* session);
void exploration_enable_create_prefs(Exploration* session);
void exploration_enable_reopen_prefs(Exploration* session);
void exploration_enable_clock(Exploration* session);
void exploration_enable_add_resource(Exploration* session);
void exploration_enable_update_resource(Exploration* session);
void exploration_enable_close_resource(Exploration* session);
void exploration_enable_plugin_resources(Exploration* session);
void exploration_enable_sound_attributes(Exploration* session);
void exploration_enable_sound_channel(Exploration* session);
void exploration_enable_audio_stream(Exploration* session);
void exploration_enable_audio_restart(Exploration* session);
void exploration_enable_plugin_call(Exploration* session);
void exploration_enable_dialog_test(Exploration* session);
void exploration_set_live_input(Exploration* session);
// The only setter that clears a switch: GetDateTime then reads the host clock.
void exploration_set_live_clock(Exploration* session);

// The start-up stage's twenty settings and the continuation stage's seven.
void exploration_configure_startup(Exploration* session, int32_t data_folder_fd);
void exploration_configure_continuation(Exploration* session);

// ---- Frame copy-out ----

// Writes the game window's 640 x 480 picture as RGBA through the display
// palette, rows kFrameRgbaStride bytes apart. 2 before the window exists or
// when its pixel block is no longer a valid zone B block; 1 when the output
// is shorter than kFrameRgbaMinimumLength; 2 when host memory runs out.
int exploration_frame_rgba(Exploration* session, GuestState* state, uint8_t* output, size_t output_length);

// The bytes the frame copy is made from: the display palette's 256 RGBA
// entries, then the window's 8-bit rows packed (at most 640 x 480).
inline constexpr size_t kFrameSourceLength = 256 * 4 + 640 * 480;

// Compares the frame copy's source (the display palette and the window's
// 8-bit pixels) with `last`, laid out as above, and leaves the current one
// there: 1 when they differed, 0 when the copy would give the same picture
// again. 2 before the window exists, when its pixel block is no longer a
// valid zone B block or when it does not fit `last_length`.
int exploration_frame_source_changed(Exploration* session, GuestState* state, uint8_t* last,
                                     size_t last_length);

// ---- Read accessors ----

uint32_t exploration_gworld_port(const Exploration* session);
uint32_t exploration_directory_id(const Exploration* session);
uint32_t exploration_catalog_count(const Exploration* session);
MenuRuntime* exploration_menu_runtime(Exploration* session);
uint32_t exploration_menu_count(const Exploration* session);
uint32_t exploration_submenu_count(const Exploration* session);
// 1 when an inserted menu with ID 3 and a model of its own has an item with
// exactly this text (Mac Roman bytes); 0 for a null text.
uint32_t exploration_level_menu_has(const Exploration* session, const char* text);
uint32_t exploration_event_count(const Exploration* session);
// which 0: the handler's event class, 1: its event ID, 2: its routine descriptor.
uint32_t exploration_event_field(const Exploration* session, uint32_t index, uint32_t which);
// 1 when the first open resource file with ref_num holds exactly these bytes.
uint32_t exploration_resource_matches(const Exploration* session, int16_t ref_num, const uint8_t* bytes,
                                      uint64_t length);
uint8_t exploration_display_palette_byte(const Exploration* session, uint32_t index);
uint32_t exploration_window_port(const Exploration* session);
uint32_t exploration_window_pixels(const Exploration* session);
uint32_t exploration_window_pictures(const Exploration* session);
uint32_t exploration_window_painted(const Exploration* session);
uint32_t exploration_loading_updates(const Exploration* session);
uint32_t exploration_completed_updates(const Exploration* session);
uint32_t exploration_mod_calls(const Exploration* session);
uint32_t exploration_mod_imports(const Exploration* session);
uint32_t exploration_mod_output_slot(const Exploration* session);
uint32_t exploration_audio_launches(const Exploration* session);
uint32_t exploration_effect_requests(const Exploration* session, uint32_t index);
DoubleBufferStream* exploration_current_audio_stream(Exploration* session);
// which 0: the sample rate (16.16 fixed point); 1: the channels; other: the sample size in bits.
uint32_t exploration_audio_format(const Exploration* session, uint32_t which);

// ---- Audio hand-off ----

// Connects host audio output to the running stream: 0, or 2 when an argument
// is missing, output is already connected, no stream is bound and active, a
// buffer is with the host, or the launch fails (then stop is called once and
// the stream record is put back exactly as it was; the hooks stay null).
int exploration_connect_audio(Exploration* session, GuestState* state, ExplorationAudioLaunch launch,
                              ExplorationAudioStop stop, void* context);
// Stops host audio output when connected and clears the hooks.
void exploration_disconnect_audio(Exploration* session);
// A playback start reported by SndPlayDoubleBuffer: 1 when the stream is not
// the session's running stream on its channel with both buffers ready; 2
// when host output cannot start on it; otherwise counted and 0.
int exploration_accept_audio(Exploration* session, GuestState* state, DoubleBufferStream* stream);
// exploration_accept_audio in the shape of the SndPlayDoubleBuffer service's
// acceptance hook, with the session as its context.
int exploration_accept_audio_hook(void* session, GuestState* state, DoubleBufferStream* stream);
// Takes one buffer through the host handshake by hand: hands the selected
// buffer out, copies its samples into `buffer`, counts the bytes that differ
// from silence, and gives it back (the refill run's control goes to
// `refill`). Consumed's status, or 2 when an argument is missing, the buffer
// is not ready or does not fit `capacity`.
int exploration_probe_audio(Exploration* session, GuestState* state, RunControl* refill, uint32_t* loud_bytes,
                            uint8_t* buffer, uint32_t capacity, uint32_t* length);
