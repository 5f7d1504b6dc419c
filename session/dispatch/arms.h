// Checks and services of the arms the dispatcher serves, by arm. Private to
// the dispatcher; the table (dispatch_table.cpp) names them in its rows. A
// check only reads and answers at once; a service runs after the TOC store
// (unless its row says otherwise) and leaves its result in r3, guest memory
// and the session.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"
#include "session/exploration_record.h"
#include "toolbox/files/catalog.h"
#include "toolbox/resources/resources.h"
#include "toolbox/files/volume_records.h"

namespace dispatch_arm {

// Start-up arms: QuickDraw, devices, sound and system queries.
uint32_t random(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);                 // 1
uint32_t sound_manager_version(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);  // 27
uint32_t check_output_volume(const Exploration& s, const GuestState& g, uint32_t stub);      // 28
uint32_t set_output_volume(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);      // 28
uint32_t check_trap(const Exploration& s, const GuestState& g, uint32_t stub);               // 29
uint32_t trap_address(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);           // 29
uint32_t gestalt(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);                // 53
uint32_t main_device(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);            // 54
uint32_t device_list(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);            // 55
uint32_t gamma_request(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);          // 56
uint32_t dispose_zone_a_ptr(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);     // 58
uint32_t set_rect(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);               // 59
uint32_t offset_rect(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);            // 60
uint32_t check_event_descriptor(const Exploration& s, const GuestState& g, uint32_t stub);   // 61
uint32_t event_descriptor(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);       // 61
uint32_t check_event_handler(const Exploration& s, const GuestState& g, uint32_t stub);      // 62
uint32_t event_handler(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);          // 62
uint32_t output_volume(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);          // 63
uint32_t fixed_clock(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);            // 75
uint32_t init_graf(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);              // 80
uint32_t after_init_graf(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);        // 81

// Start-up arms: the preferences file.
uint32_t preferences_resource_handle(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);  // 23
uint32_t preferences_folder(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);           // 64
uint32_t open_preferences(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);             // 69
uint32_t get_preferences(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);              // 70
uint32_t open_missing_preferences(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);     // 71
uint32_t create_preferences(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);           // 72
uint32_t resource_error(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);               // 73
uint32_t check_add_preferences(const Exploration& s, const GuestState& g, uint32_t stub);          // 76
uint32_t add_preferences(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);              // 76
uint32_t changed_preferences(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);          // 77
uint32_t check_preferences_ref(const Exploration& s, const GuestState& g, uint32_t stub);          // 78, 79
uint32_t update_preferences(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);           // 78
uint32_t close_preferences(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);            // 79

// Continuation, window and live arms: time.
uint32_t check_timer_descriptor(const Exploration& s, const GuestState& g, uint32_t stub);  // 2
uint32_t timer_descriptor(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);      // 2
uint32_t timer_task(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);            // 3
uint32_t date_string(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);           // 74

// Memory: free space, pointers in zones B and C, the game's lists.
uint32_t check_zones_consistent(const Exploration& s, const GuestState& g, uint32_t stub);  // 5
uint32_t free_memory(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);           // 5
uint32_t update_pointer(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);        // 6
uint32_t check_list_handle(const Exploration& s, const GuestState& g, uint32_t stub);       // 24
uint32_t resize_list(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);           // 24
uint32_t max_memory(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);            // 25
uint32_t music_mem_error(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);       // 30
uint32_t sound_buffer(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);          // 50
uint32_t dispose_zone_b_c_ptr(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);  // 57

// Handle locks: zone B handles, effect counts, 'vers' 1, the plug-in's code.
uint32_t zone_b_handle_call(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);    // 32
uint32_t lock_bookkeeping(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);      // 33
uint32_t check_version_lock(const Exploration& s, const GuestState& g, uint32_t stub);      // 38
uint32_t version_lock(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);          // 38
uint32_t version_unlock(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);        // 39
uint32_t plugin_code_unlock(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);    // 44
uint32_t check_plugin_code_lock(const Exploration& s, const GuestState& g, uint32_t stub);  // 45
uint32_t plugin_code_lock(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);      // 45

// Graphics: the main device, the window port, the palette.
uint32_t check_window_device(const Exploration& s, const GuestState& g, uint32_t stub);   // 4
uint32_t window_device(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);       // 4
uint32_t check_window_port(const Exploration& s, const GuestState& g, uint32_t stub);     // 7
uint32_t set_window_port(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);     // 7
uint32_t check_copy_to_window(const Exploration& s, const GuestState& g, uint32_t stub);  // 8
uint32_t copy_to_window(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);      // 8
uint32_t gworld_call(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);         // 12
uint32_t window_call(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);         // 37
uint32_t check_palette_table(const Exploration& s, const GuestState& g, uint32_t stub);   // 40
uint32_t set_palette(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);         // 40
uint32_t colour_table(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);        // 41

// Resources of the window stage and of the plug-in's file.
uint32_t text_resource(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);            // 31
uint32_t picture(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);                  // 34
uint32_t font_resource(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);            // 35
uint32_t release_zone_b_resource(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);  // 36
uint32_t plugin_resource(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);          // 66
uint32_t check_plugin_handle(const Exploration& s, const GuestState& g, uint32_t stub);        // 67
uint32_t detach_plugin_resource(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);   // 67

// Loading: the game's data files and the resources held while loading.
uint32_t check_loading_close(const Exploration& s, const GuestState& g, uint32_t stub);  // 9
uint32_t loading_close(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);      // 9
uint32_t check_loading_get(const Exploration& s, const GuestState& g, uint32_t stub);    // 10
uint32_t loading_get(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);        // 10
uint32_t held_follow_up(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);     // 11
uint32_t open_data_file(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);     // 42

// Volume, folders, catalogs and files.
uint32_t get_volume(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);        // 13
uint32_t set_no_volume(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);     // 14
uint32_t set_music_volume(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);  // 15
uint32_t set_volume(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);        // 16
uint32_t levels_file_info(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);  // 17
uint32_t catalog_info(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);      // 18
uint32_t game_fsspec(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);       // 19
uint32_t music_fsspec(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);      // 20
uint32_t plugs_fsspec(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);      // 21
uint32_t alias_or_info(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);     // 22
uint32_t file_call(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);         // 26

// The music plug-in: its call and its resource file.
uint32_t check_plugin_call(const Exploration& s, const GuestState& g, uint32_t stub);    // 43
uint32_t plugin_call(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);        // 43
uint32_t open_plugin_file(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);   // 65
uint32_t check_plugin_close(const Exploration& s, const GuestState& g, uint32_t stub);   // 68
uint32_t close_plugin_file(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);  // 68

// Sound.
uint32_t check_sound_command(const Exploration& s, const GuestState& g, uint32_t stub);   // 46
uint32_t sound_command(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);       // 46
uint32_t check_double_buffer(const Exploration& s, const GuestState& g, uint32_t stub);   // 47
uint32_t play_double_buffer(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);  // 47
uint32_t sound_descriptor(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);    // 48
uint32_t new_sound_channel(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);   // 49
uint32_t sound_gestalt(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);       // 51
uint32_t bit_test(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);            // 52

// ---- Helpers the arms share ----

// The Music (5) or Music Plugs (6) folder as a folder of its own, for one
// call: a copy of the game folder's node with that directory ID and its
// volume number as working directory, and a copy of the current directory
// over that node. Fill with folder_view; never stored.
struct FolderView {
    VolumeNode node;
    DirectoryState directory;
};
void folder_view(const Exploration& s, int32_t dirID, FolderView* view);

// The current directory with the Music folder standing for Levels: the file
// calls then open the Music folder's songs.
DirectoryState music_file_view(const Exploration& s);

// True while a live loaded resource belongs to the open file `refNum`.
bool file_has_loaded(const ClassicResources& resources, int16_t refNum);

// Reads the resource fork of the catalog's file `entry` in `folderFd` from
// its sidecar. The data file itself must open as a regular file, not through
// a link, and be the same object (device and inode) the catalog listed. The
// fork must hold 1 to `limit` bytes. 0 with *bytes (from std::malloc, the
// caller's) and *length; 2 on any refusal or host failure, nothing kept.
uint32_t read_host_fork(int folderFd, const CatalogEntry& entry, uint64_t limit, uint8_t** bytes,
                        uint64_t* length);

}  // namespace dispatch_arm

// BitTst in the Toolbox's bit order: bit 0 is the most significant bit of
// the byte at `address`, bit n the bit 7 - n % 8 of byte n / 8. r3 := 0 or
// 1 and 0; 1 for a missing register file or memory, a bit number above
// 0x7FFFFFFF, an address that would wrap, or a byte outside guest memory.
uint32_t ppc_bit_tst(GuestState* state, uint32_t address, uint32_t bit);
