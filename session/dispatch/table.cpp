// The service table, in the order the dispatcher tries it. Every row has its
// service; the services live in dispatch_arms_*.cpp, grouped by what they do.
#include "session/dispatch/table.h"

#include "session/dispatch/arms.h"
#include "session/dispatch/gates.h"
#include "toolbox/windows/bridge.h"
#include "toolbox/quickdraw/gworld_bridge.h"

namespace {

namespace st = dispatch_stubs;
namespace ws = window_stubs;
namespace gate = dispatch_gate;
namespace pick = dispatch_choose;
namespace arm = dispatch_arm;
using E = Exploration;

// Builds kDispatchArms, the ordered service table, and kWindowStubs, the grouped list that the
// window_group gate reads. Each row pairs a number and a name with the stubs it serves, a gate and
// an optional select test, an optional check and a service from dispatch_arm, plus a TOC store
// mode and a status policy. Several stubs have more than one row, told apart by gate and select:
// HSetVol rows 14 and 15 test their arguments ahead of row 16, which has no select test. kStubs
// turns a pack of stub numbers into a constexpr std::array sized by sizeof...(Stubs).
template <uint32_t... Stubs>
constexpr std::array<uint32_t, sizeof...(Stubs)> kStubs = {Stubs...};

// Row 3 serves these three timer stubs whenever the exploration's timerRoutine field is set, with
// no select test, and stores TOC after the service.
constexpr auto kTimerTask = kStubs<st::InsTime, st::PrimeTime, st::RmvTime>;
// Row 11's stubs. The gate needs heldResource and held_follow_up accepts only the twelve
// kFollowUpSites return addresses, so a MemError or SetHandleSize from any other site must match a
// later row that lists it, such as row 24 or row 30.
constexpr auto kHeldFollowUps =
    kStubs<st::MemError, st::SetHandleSize, st::DetachResource, st::HeldResourceEnd>;
// Row 12's stubs come from the GWorld bridge's own kStub constants, not from dispatch_stubs. The
// row has no select test and uses kOwn, so once gworldEnabled is set, every listed call is matched
// by this row.
constexpr auto kGWorldCalls =
    kStubs<kStubNewGWorld, kStubGetGWorld, kStubSetGWorld, kStubGetGWorldPixMap, kStubPixMapNotice,
           kStubLockPixels, kStubGetPixBaseAddr, kStubDisposeGWorld, kStubCopyBitsInGWorld>;
// Row 22 serves both stubs through one service, alias_or_info, under the gworldEnabled gate, with
// no select test.
constexpr auto kAliasAndInfo = kStubs<st::ResolveAliasFile, st::FSpGetFInfo>;
// Row 23 takes these only when r[3] is the loaded 'Pref' resource at kResRefPreferences.
// SetHandleSize on any other handle can still match row 24, which runs check_list_handle, and
// DetachResource can match row 67.
constexpr auto kPreferencesHandle = kStubs<st::SetHandleSize, st::DetachResource>;
// Row 26 covers the whole open, size, seek, read and close sequence with one service, file_call,
// and uses kOwn rather than a before-service TOC store.
constexpr auto kFileCalls = kStubs<st::FSOpen, st::GetEOF, st::SetFPos, st::FSRead, st::FSClose>;
// Row 32: HandToHand passes the address of the handle variable, so zone_b_handle_call loads it
// from guest memory first and may return kFault; the other two stubs pass the handle directly.
constexpr auto kZoneBHandleCalls = kStubs<st::HandToHand, st::GetHandleSize, st::DisposeHandle>;
// Row 33 takes these only for a handle that resolves in zone B. It stands ahead of rows 38, 39, 44
// and 45, which also serve HLock or HUnlock for the 'vers' resource and the plug-in code.
constexpr auto kLockCalls = kStubs<st::HLock, st::HUnlock, st::LockedHandleCall>;
// Row 55 serves these three device-list stubs with the kAs1 status policy, once deviceListEnabled
// is set.
constexpr auto kDeviceList = kStubs<st::GetDeviceList, st::GetNextDevice, st::TestDeviceAttribute>;
// Row 63 answers both output-volume queries under the virtualAudioEnabled gate, with no select
// test.
constexpr auto kOutputVolumes = kStubs<st::GetDefaultOutputVolume, st::SecondOutputVolume>;
// Row 64 is the only row that serves FindFolder. FSMakeFSSpec also appears in rows 19 to 21 under
// gworldEnabled, so row 64's select takes an FSMakeFSSpec only when its volume and directory name
// the recorded preferences folder.
constexpr auto kPreferencesFolder = kStubs<st::FindFolder, st::FSMakeFSSpec>;
// Row 67, gated by plugin_fork_open, runs check_plugin_handle and stores TOC after the service
// with status kAs2.
constexpr auto kPluginDetach = kStubs<st::DetachResource, st::PluginHandleCall>;
// Row 74 serves both date and time strings through date_string while live_input admits them.
constexpr auto kDateStrings = kStubs<st::IUDateString, st::IUTimeString>;
// Six stub numbers with no names. Row 81 takes them, like the InitGraf row 80 before it, with no
// gate and no select test, and uses the same kTocIsTwo mode.
constexpr auto kAfterInitGraf =
    kStubs<0x10028228u, 0x10028240u, 0x10028258u, 0x10028270u, 0x10028288u, 0x100282A0u>;

// Returns a one-entry StubList that points into kStubs<Stub>, a constexpr variable with static
// storage, so the pointer stays valid for as long as the table exists; an array local to this
// function would leave the row pointing at a destroyed object.
template <uint32_t Stub>
constexpr StubList one() {
    // Each distinct Stub value instantiates one kStubs array, so rows naming the same stub, such
    // as the three HSetVol rows, point at the same storage.
    return StubList{&kStubs<Stub>[0], 1};
}

// kToc, the before-service mode, is the default that most rows use.
constexpr TocStore kToc = TocStore::kBeforeService;
// Used by rows 7, 80 and 81 only.
constexpr TocStore kTocIsTwo = TocStore::kBeforeServiceFaultIsTwo;
// Used by rows 3, 5, 8, 40, 46 and 67.
constexpr TocStore kTocAfter = TocStore::kAfterService;
// Used by rows 17, 18, 25, 33, 42 and 65.
constexpr TocStore kTocInside = TocStore::kInsideService;
// Used by rows 12, 26, 32, 37, 43, 47 and 48, whose services handle their own completion.
constexpr TocStore kOwn = TocStore::kOwnCompletion;
// kPass is the status policy most rows use.
constexpr StatusPolicy kPass = StatusPolicy::kPass;
// Used by rows 1, 2, 5, 25, 27, 54, 55, 57, 59 and 60.
constexpr StatusPolicy kAs1 = StatusPolicy::kAsOne;
// Used by rows 6, 8, 10, 11, 31, 34, 35, 36, 40, 41, 50, 58, 66, 67 and 80.
constexpr StatusPolicy kAs2 = StatusPolicy::kAsTwo;

}  // namespace

// window_group works out each stub's conditions from its index here, so the three groups must stay
// contiguous and in order, and kWindowGroup2, kWindowGroup3 and kWindowStubCount must match any
// edit. Row 37 serves the whole list through window_call. Because this is a std::array, supplying
// fewer names than kWindowStubCount leaves zero entries at the end, and supplying more fails to
// compile.
const std::array<uint32_t, kWindowStubCount> kWindowStubs = {
    // Group 1: windowEnabled alone.
    ws::kNewCWindow,
    // Group 2: also windowCreated.
    ws::kLMGetMBarHeight, ws::kLMSetMBarHeight, ws::kGetPort, ws::kSetPort, ws::kNewRgn, ws::kCopyRgn,
    ws::kRectRgn, ws::kSetRectRgn, ws::kSetClip, ws::kDisposeRgn, ws::kGetGrayRgn, ws::kUnionRgn,
    ws::kPaintRect, ws::kHideCursor, ws::kShowCursor, ws::kDrawPicture, ws::kTextFont, ws::kTextSize,
    // Group 3: also the live stage.
    ws::kDelay, ws::kNewControl, ws::kGetControlValue, ws::kGetControlMaximum, ws::kSetControlValue,
    ws::kDisposeControl, ws::kTickCount, ws::kGetDblTime, ws::kWaitNextEvent, ws::kInvalRect,
    ws::kBeginUpdate, ws::kEndUpdate, ws::kFindWindow, ws::kPtInRect, ws::kAcceptsZero, ws::kNoteDrawn,
    ws::kFlushEvents, ws::kEventAvail, ws::kGetNextEvent, ws::kSectRgn, ws::kPaintRgn, ws::kGetMouse,
    ws::kSectRect};

// clang-format off
const std::array<DispatchArm, kDispatchArmCount> kDispatchArms = {{
//  #   name                         stubs                      gate                                         select                   checks                      TOC         service                          status
    {1, "Random",                    one<st::Random>(),         gate::seeded,                                nullptr,                 nullptr,                    kToc,       arm::random,                     kAs1},
    {2, "NewRoutineDescriptor timer", one<st::NewRoutineDescriptor>(), gate::live_stage,                     pick::timer_descriptor,  arm::check_timer_descriptor, kToc,       arm::timer_descriptor,           kAs1},
    {3, "timer task",                stub_list(kTimerTask),     gate::on<&E::timerRoutine>,                  nullptr,                 nullptr,                    kTocAfter,  arm::timer_task,                 kPass},
    {4, "GetMainDevice (window)",    one<st::GetMainDevice>(),  gate::window_created,                        nullptr,                 arm::check_window_device,   kToc,       arm::window_device,              kPass},
    {5, "FreeMem",                   one<st::FreeMem>(),        gate::window_created,                        nullptr,                 arm::check_zones_consistent, kTocAfter,  arm::free_memory,                kAs1},
    {6, "NewPtrClear (update)",      one<st::NewPtrClear>(),    gate::in_update,                             nullptr,                 nullptr,                    kToc,       arm::update_pointer,             kAs2},
    {7, "SetGWorld (window)",        one<st::SetGWorld>(),      gate::window_created,                        pick::window_port,       arm::check_window_port,     kTocIsTwo,  arm::set_window_port,            kPass},
    {8, "CopyBits (to window)",      one<st::CopyBits>(),       gate::window_created,                        pick::drawing_to_window, arm::check_copy_to_window,  kTocAfter,  arm::copy_to_window,             kAs2},
    {9, "CloseResFile (loading)",    one<st::CloseResFile>(),   gate::loading_bar,                           pick::loading_close,     arm::check_loading_close,   kToc,       arm::loading_close,              kPass},
    {10, "GetResource (loading)",    one<st::GetResource>(),    gate::loading_bar,                           pick::loading_get,       arm::check_loading_get,     kToc,       arm::loading_get,                kAs2},
    {11, "held resource follow-ups", stub_list(kHeldFollowUps), gate::on<&E::heldResource>,                  pick::held_follow_up,    nullptr,                    kToc,       arm::held_follow_up,             kAs2},
    {12, "GWorld calls",             stub_list(kGWorldCalls),   gate::on<&E::gworldEnabled>,                 nullptr,                 nullptr,                    kOwn,       arm::gworld_call,                kPass},
    {13, "HGetVol",                  one<st::HGetVol>(),        gate::on<&E::gworldEnabled>,                 nullptr,                 nullptr,                    kToc,       arm::get_volume,                 kPass},
    {14, "HSetVol (no change)",      one<st::HSetVol>(),        gate::plugin_image,                          pick::hsetvol_nothing,   nullptr,                    kToc,       arm::set_no_volume,              kPass},
    {15, "HSetVol (Music)",          one<st::HSetVol>(),        gate::both<&E::audioRestartEnabled, &E::musicOpen>, pick::hsetvol_music, nullptr,               kToc,       arm::set_music_volume,           kPass},
    {16, "HSetVol",                  one<st::HSetVol>(),        gate::on<&E::gworldEnabled>,                 nullptr,                 nullptr,                    kToc,       arm::set_volume,                 kPass},
    {17, "PBGetFInfo (Levels)",      one<st::PBGetFInfo>(),     gate::on<&E::gworldEnabled>,                 nullptr,                 nullptr,                    kTocInside, arm::levels_file_info,           kPass},
    {18, "PBGetCatInfo",             one<st::PBGetCatInfo>(),   gate::on<&E::gworldEnabled>,                 nullptr,                 nullptr,                    kTocInside, arm::catalog_info,               kPass},
    {19, "FSMakeFSSpec (game)",      one<st::FSMakeFSSpec>(),   gate::on<&E::gworldEnabled>,                 pick::fsspec_game,       nullptr,                    kToc,       arm::game_fsspec,                kPass},
    {20, "FSMakeFSSpec (Music)",     one<st::FSMakeFSSpec>(),   gate::both<&E::gworldEnabled, &E::musicOpen>, pick::fsspec_music,     nullptr,                    kToc,       arm::music_fsspec,               kPass},
    {21, "FSMakeFSSpec (Music Plugs)", one<st::FSMakeFSSpec>(), gate::both<&E::gworldEnabled, &E::pluginsOpen>, pick::fsspec_plugs,   nullptr,                    kToc,       arm::plugs_fsspec,               kPass},
    {22, "ResolveAliasFile, FSpGetFInfo", stub_list(kAliasAndInfo), gate::on<&E::gworldEnabled>,             nullptr,                 nullptr,                    kToc,       arm::alias_or_info,              kPass},
    {23, "'Pref' handle",            stub_list(kPreferencesHandle), gate::preferences_open,                  pick::preferences_handle, nullptr,                   kToc,       arm::preferences_resource_handle, kPass},
    {24, "SetHandleSize (lists)",    one<st::SetHandleSize>(),  gate::on<&E::gworldEnabled>,                 nullptr,                 arm::check_list_handle,     kToc,       arm::resize_list,                kPass},
    {25, "MaxMem",                   one<st::MaxMem>(),         gate::on<&E::gworldEnabled>,                 nullptr,                 nullptr,                    kTocInside, arm::max_memory,                 kAs1},
    {26, "file calls",               stub_list(kFileCalls),     gate::on<&E::gworldEnabled>,                 nullptr,                 nullptr,                    kOwn,       arm::file_call,                  kPass},
    {27, "SndSoundManagerVersion",   one<st::SndSoundManagerVersion>(), gate::on<&E::soundVersionEnabled>,   nullptr,                 nullptr,                    kToc,       arm::sound_manager_version,      kAs1},
    {28, "SetDefaultOutputVolume",   one<st::SetDefaultOutputVolume>(), gate::on<&E::setVolumeEnabled>,      nullptr,                 arm::check_output_volume,   kToc,       arm::set_output_volume,          kPass},
    {29, "NGetTrapAddress",          one<st::NGetTrapAddress>(), gate::on<&E::trapsEnabled>,                 nullptr,                 arm::check_trap,            kToc,       arm::trap_address,               kPass},
    {30, "MemError (music loader)",  one<st::MemError>(),       gate::on<&E::audioRestartEnabled>,           pick::music_mem_error,   nullptr,                    kToc,       arm::music_mem_error,            kPass},
    {31, "Get1Resource 'TEXT'",      one<st::Get1Resource>(),   gate::on<&E::windowEnabled>,                 pick::text_resource,     nullptr,                    kToc,       arm::text_resource,              kAs2},
    {32, "zone B handle calls",      stub_list(kZoneBHandleCalls), gate::on<&E::windowEnabled>,              pick::zone_b_handle_call, nullptr,                   kOwn,       arm::zone_b_handle_call,         kPass},
    {33, "handle locks",             stub_list(kLockCalls),     gate::on<&E::windowEnabled>,                 pick::zone_b_handle,     nullptr,                    kTocInside, arm::lock_bookkeeping,           kPass},
    {34, "GetPicture",               one<st::GetPicture>(),     gate::on<&E::windowEnabled>,                 pick::picture_id,        nullptr,                    kToc,       arm::picture,                    kAs2},
    {35, "GetResource 'Afnt'",       one<st::GetResource>(),    gate::on<&E::windowEnabled>,                 pick::font_resource,     nullptr,                    kToc,       arm::font_resource,              kAs2},
    {36, "ReleaseResource (zone B)", one<st::ReleaseResource>(), gate::on<&E::windowEnabled>,                pick::zone_b_handle,     nullptr,                    kToc,       arm::release_zone_b_resource,    kAs2},
    {37, "window, drawing and events", stub_list(kWindowStubs), gate::window_group,                          nullptr,                 nullptr,                    kOwn,       arm::window_call,                kPass},
    {38, "HLock 'vers'",             one<st::HLock>(),          gate::on<&E::versionLockEnabled>,            pick::version_lock,      arm::check_version_lock,    kToc,       arm::version_lock,               kPass},
    {39, "HUnlock 'vers'",           one<st::HUnlock>(),        gate::on<&E::versionLockEnabled>,            pick::version_unlock,    nullptr,                    kToc,       arm::version_unlock,             kPass},
    {40, "SetEntries",               one<st::SetEntries>(),     gate::plugin_image,                          pick::whole_palette,     arm::check_palette_table,   kTocAfter,  arm::set_palette,                kAs2},
    {41, "GetCTable",                one<st::GetCTable>(),      gate::plugin_image,                          pick::colour_table,      nullptr,                    kToc,       arm::colour_table,               kAs2},
    {42, "OpenResFile (data files)", one<st::OpenResFile>(),    gate::plugin_image,                          nullptr,                 nullptr,                    kTocInside, arm::open_data_file,             kPass},
    {43, "plug-in call",             one<st::PluginCall>(),     gate::plugin_code_locked,                    pick::plugin_call,       arm::check_plugin_call,     kOwn,       arm::plugin_call,                kPass},
    {44, "HUnlock (plug-in code)",   one<st::HUnlock>(),        gate::plugin_code_locked,                    pick::plugin_unlock,     nullptr,                    kToc,       arm::plugin_code_unlock,         kPass},
    {45, "HLock (plug-in code)",     one<st::HLock>(),          gate::on<&E::pluginCallEnabled>,             pick::plugin_lock,       arm::check_plugin_code_lock, kToc,       arm::plugin_code_lock,           kPass},
    {46, "SndDoImmediate",           one<st::SndDoImmediate>(), gate::on<&E::audioRestartEnabled>,           nullptr,                 arm::check_sound_command,   kTocAfter,  arm::sound_command,              kPass},
    {47, "SndPlayDoubleBuffer",      one<st::SndPlayDoubleBuffer>(), gate::on<&E::audioStreamEnabled>,       nullptr,                 arm::check_double_buffer,   kOwn,       arm::play_double_buffer,         kPass},
    {48, "NewRoutineDescriptor (sound)", one<st::NewRoutineDescriptor>(), gate::on<&E::soundChannelEnabled>, pick::sound_descriptor,  nullptr,                    kOwn,       arm::sound_descriptor,           kPass},
    {49, "SndNewChannel",            one<st::SndNewChannel>(),  gate::on<&E::soundChannelEnabled>,           nullptr,                 nullptr,                    kToc,       arm::new_sound_channel,          kPass},
    {50, "NewPtrClear (sound buffer)", one<st::NewPtrClear>(),  gate::on<&E::soundAttributesEnabled>,        pick::sound_buffer,      nullptr,                    kToc,       arm::sound_buffer,               kAs2},
    {51, "Gestalt 'snd '",           one<st::Gestalt>(),        gate::on<&E::soundAttributesEnabled>,        pick::sound_gestalt,     nullptr,                    kToc,       arm::sound_gestalt,              kPass},
    {52, "BitTst",                   one<st::BitTst>(),         gate::on<&E::soundAttributesEnabled>,        nullptr,                 nullptr,                    kToc,       arm::bit_test,                   kPass},
    {53, "Gestalt",                  one<st::Gestalt>(),        gate::on<&E::gestaltEnabled>,                nullptr,                 nullptr,                    kToc,       arm::gestalt,                    kPass},
    {54, "GetMainDevice",            one<st::GetMainDevice>(),  gate::on<&E::deviceEnabled>,                 nullptr,                 nullptr,                    kToc,       arm::main_device,                kAs1},
    {55, "device list",              stub_list(kDeviceList),    gate::on<&E::deviceListEnabled>,             nullptr,                 nullptr,                    kToc,       arm::device_list,                kAs1},
    {56, "gamma status request",     one<st::GammaStatusRequest>(), gate::on<&E::noGammaEnabled>,            nullptr,                 nullptr,                    kToc,       arm::gamma_request,              kPass},
    {57, "DisposePtr (zones B, C)",  one<st::DisposePtr>(),     gate::plugin_image,                          pick::zone_b_or_c_pointer, nullptr,                  kToc,       arm::dispose_zone_b_c_ptr,       kAs1},
    {58, "DisposePtr (zone A)",      one<st::DisposePtr>(),     gate::on<&E::noGammaEnabled>,                nullptr,                 nullptr,                    kToc,       arm::dispose_zone_a_ptr,         kAs2},
    {59, "SetRect",                  one<st::SetRect>(),        gate::on<&E::setRectEnabled>,                nullptr,                 nullptr,                    kToc,       arm::set_rect,                   kAs1},
    {60, "OffsetRect",               one<st::OffsetRect>(),     gate::on<&E::offsetRectEnabled>,             nullptr,                 nullptr,                    kToc,       arm::offset_rect,                kAs1},
    {61, "NewRoutineDescriptor (Apple events)", one<st::NewRoutineDescriptor>(), gate::event_test,           nullptr,                 arm::check_event_descriptor, kToc,      arm::event_descriptor,           kPass},
    {62, "AEInstallEventHandler",    one<st::AEInstallEventHandler>(), gate::event_test,                     nullptr,                 arm::check_event_handler,   kToc,       arm::event_handler,              kPass},
    {63, "output-volume queries",    stub_list(kOutputVolumes), gate::on<&E::virtualAudioEnabled>,           nullptr,                 nullptr,                    kToc,       arm::output_volume,              kPass},
    {64, "FindFolder, FSMakeFSSpec (Preferences)", stub_list(kPreferencesFolder), gate::preferences_folder,  pick::preferences_folder, nullptr,                   kToc,       arm::preferences_folder,         kPass},
    {65, "FSpOpenResFile (plug-in)", one<st::FSpOpenResFile>(), gate::both<&E::pluginResourcesEnabled, &E::pluginsOpen>, pick::plugin_open, nullptr,          kTocInside, arm::open_plugin_file,           kPass},
    {66, "Get1Resource (plug-in)",   one<st::Get1Resource>(),   gate::plugin_fork_open,                      nullptr,                 nullptr,                    kToc,       arm::plugin_resource,            kAs2},
    {67, "DetachResource (plug-in)", stub_list(kPluginDetach),  gate::plugin_fork_open,                      nullptr,                 arm::check_plugin_handle,   kTocAfter,  arm::detach_plugin_resource,     kAs2},
    {68, "CloseResFile (plug-in)",   one<st::CloseResFile>(),   gate::plugin_fork_open,                      pick::plugin_close,      arm::check_plugin_close,    kToc,       arm::close_plugin_file,          kPass},
    {69, "FSpOpenResFile (Preferences)", one<st::FSpOpenResFile>(), gate::reopen_preferences,               pick::preferences_permission, nullptr,               kToc,       arm::open_preferences,           kPass},
    {70, "GetResource 'Pref' 128",   one<st::GetResource>(),    gate::preferences_open,                      pick::preferences_resource, nullptr,                 kToc,       arm::get_preferences,            kPass},
    {71, "FSpOpenResFile (missing Preferences)", one<st::FSpOpenResFile>(), gate::missing_preferences,       nullptr,                 nullptr,                    kToc,       arm::open_missing_preferences,   kPass},
    {72, "FSpCreateResFile",         one<st::FSpCreateResFile>(), gate::create_preferences,                  nullptr,                 nullptr,                    kToc,       arm::create_preferences,         kPass},
    {73, "ResError",                 one<st::ResError>(),       gate::resource_error,                        nullptr,                 nullptr,                    kToc,       arm::resource_error,             kPass},
    {74, "IUDateString, IUTimeString", stub_list(kDateStrings), gate::live_input,                            nullptr,                 nullptr,                    kToc,       arm::date_string,                kPass},
    {75, "GetDateTime (fixed)",      one<st::GetDateTime>(),    gate::on<&E::fixedClock>,                    nullptr,                 nullptr,                    kToc,       arm::fixed_clock,                kPass},
    {76, "AddResource",              one<st::AddResource>(),    gate::on<&E::addResourceEnabled>,            nullptr,                 arm::check_add_preferences, kToc,       arm::add_preferences,            kPass},
    {77, "ChangedResource",          one<st::ChangedResource>(), gate::on<&E::updateResourceEnabled>,        nullptr,                 nullptr,                    kToc,       arm::changed_preferences,        kPass},
    {78, "UpdateResFile",            one<st::UpdateResFile>(),  gate::on<&E::updateResourceEnabled>,         nullptr,                 arm::check_preferences_ref, kToc,       arm::update_preferences,         kPass},
    {79, "CloseResFile (Preferences)", one<st::CloseResFile>(), gate::on<&E::closeResourceEnabled>,          nullptr,                 arm::check_preferences_ref, kToc,       arm::close_preferences,          kPass},
    {80, "InitGraf",                 one<st::InitGraf>(),       nullptr,                                     nullptr,                 nullptr,                    kTocIsTwo,  arm::init_graf,                  kAs2},
    {81, "after InitGraf",           stub_list(kAfterInitGraf), nullptr,                                     nullptr,                 nullptr,                    kTocIsTwo,  arm::after_init_graf,            kPass},
}};
// clang-format on
