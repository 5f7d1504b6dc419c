// Checks and services of the arms the dispatcher serves, by arm. Private to
// the dispatcher; the table (dispatch_table.cpp) names them in its rows. A
// check only reads and answers at once; a service runs after the TOC store
// (unless its row says otherwise) and leaves its result in r3, guest memory
// and the session.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"
#include "session/exploration_record.h"

namespace dispatch_arm {

// Start-up arms: QuickDraw, devices, sound and system queries.
uint32_t random(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);                 // 1
// Each service here has the ArmService shape: it takes the mutable session and guest state, the
// stub and the program-counter word, and the trailing number names the arm whose row uses it.
uint32_t sound_manager_version(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);  // 27
// A check has the ArmChecks shape: it gets only const views of the session and state and no
// program-counter word. A non-zero answer ends the call before the TOC store and changes nothing.
// Arms 28, 29, 61, 62 and 76 each pair a check with the service declared after it.
uint32_t check_output_volume(const Exploration& s, const GuestState& g, uint32_t stub);      // 28
uint32_t set_output_volume(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);      // 28
uint32_t check_trap(const Exploration& s, const GuestState& g, uint32_t stub);               // 29
uint32_t trap_address(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);           // 29
// Arms appear here by subject, not in table order, so a service's place in this list says nothing
// about when the walk tries it.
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
// Arms 80 and 81, like arm 7, use kBeforeServiceFaultIsTwo: a guest memory fault while storing the
// caller's TOC word answers 2, not 1, and neither service runs.
uint32_t init_graf(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);              // 80
uint32_t after_init_graf(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);        // 81

// Start-up arms: the preferences file.
uint32_t preferences_resource_handle(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);  // 23
// The preferences services follow the switch setters for the preferences stages, with the data
// folder given to exploration_enable_preferences standing for the Preferences folder.
uint32_t preferences_folder(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);           // 64
uint32_t open_preferences(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);             // 69
uint32_t get_preferences(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);              // 70
uint32_t open_missing_preferences(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);     // 71
uint32_t create_preferences(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);           // 72
uint32_t resource_error(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);               // 73
uint32_t check_add_preferences(const Exploration& s, const GuestState& g, uint32_t stub);          // 76
uint32_t add_preferences(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);              // 76
uint32_t changed_preferences(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);          // 77
// One check serves two rows. Arms 78 and 79 both run it before their service, so changing it
// changes whether update_preferences and close_preferences are reached.
uint32_t check_preferences_ref(const Exploration& s, const GuestState& g, uint32_t stub);          // 78, 79
uint32_t update_preferences(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);           // 78
uint32_t close_preferences(Exploration& s, GuestState& g, uint32_t stub, uint32_t* pc);            // 79

}  // namespace dispatch_arm
