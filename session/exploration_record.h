// The session record `Exploration`: the whole emulated Toolbox state of one
// run of the game. It is one plain allocation, zero-filled at creation, that
// never moves; members point into each other (the stream binding into the
// descriptor table and the stream, the current directory into the game-folder
// node), which is only sound because the record keeps its address.
//
// Each Toolbox service receives only the members it needs; the session owns
// the record as a whole. Member order is part of the record's definition.
#pragma once

#include <cstdint>

#include "guest/core/guest_state.h"
#include "toolbox/files/catalog.h"
#include "toolbox/sound/double_buffer_stream.h"
#include "toolbox/files/file_slots.h"
#include "toolbox/quickdraw/gworld_state.h"
#include "toolbox/memory/heap.h"
#include "toolbox/menus/menus.h"
#include "toolbox/quickdraw/pixels_palette.h"
#include "toolbox/files/preferences_file.h"
#include "toolbox/quickdraw/globals.h"
#include "toolbox/resources/resources.h"
#include "toolbox/sound/routine_descriptor.h"
#include "toolbox/sound/channel.h"
#include "toolbox/time/timer_slot.h"
#include "toolbox/files/volume_records.h"
#include "toolbox/windows/window_state.h"

// Host audio output, as the host hands it to exploration_connect_audio.
// Launch starts output on the stream and answers 0, anything else when it
// could not; stop ends output, may be called when nothing runs, and once it
// has returned no stream buffer is with the host any more.
using ExplorationAudioLaunch = int32_t (*)(void* context, GuestState* state, DoubleBufferStream* stream);
using ExplorationAudioStop = void (*)(void* context);

inline constexpr uint32_t kEffectRequestSlots = 12;
inline constexpr uint32_t kLockedHandleSlots = 16;
inline constexpr uint32_t kAppleEventRoutineSlots = 6;
inline constexpr uint32_t kAppleEventHandlerSlots = 4;

// The Apple-event routine descriptors the game made and the handlers it
// installed. Entry i of the last three arrays belongs to the i-th handler.
struct AppleEventTable {
    uint32_t routineCount;  // descriptors recorded, at most 6
    uint32_t handlerCount;  // handlers installed, at most 4
    uint32_t routines[kAppleEventRoutineSlots];
    uint32_t eventClass[kAppleEventHandlerSlots];
    uint32_t eventID[kAppleEventHandlerSlots];
    uint32_t handlers[kAppleEventHandlerSlots];  // the descriptor given for each handler
};

struct Exploration {
    ClassicHeap zoneA;                // guest 0x10030000, 64 KiB, made at creation
    ClassicResources resources;       // the game's fork is file 1
    MenuRuntime menus;                // bars, menu handles, the DrawMenuBar hook
    VolumeNode gameFolder;            // the extracted game folder as directory 3
    ScreenRecord screenRecord;        // the 1-bit screen bitmap given to InitGraf
    uint32_t qdGlobals;               // guest address InitGraf received
    OutputVolumes outputVolumes;      // the two stored output volume words
    SoundChannelRecord soundChannel;  // its first word is the channel's guest address
    RoutineDescriptorEntry routineDescriptors[kRoutineDescriptorCount];
    StreamBinding streamBinding;                   // active while a playback is bound
    DoubleBufferStream stream;                     // shared with the host audio output
    uint32_t audioLaunches;                        // playback starts accepted by exploration_accept_audio
    uint32_t effectRequests[kEffectRequestSlots];  // per sound effect, how often the game locked it
    ExplorationAudioLaunch audioLaunch;            // null while disconnected
    ExplorationAudioStop audioStop;                // null while disconnected
    void* audioContext;                            // passed to both hooks
    uint32_t audioStreamEnabled;
    uint32_t audioRestartEnabled;
    uint32_t pluginCallEnabled;
    uint32_t pluginCodeHandle;       // locked music plug-in code, 0 when unlocked
    ClassicHeap zoneB;               // guest 0x10400000, 8 MiB
    ClassicWindowState windowState;  // window, drawing and events, with the input mailbox and ticks
    ClassicTimerSlot timer;          // the Time Manager slot and the virtual microsecond clock
    uint32_t timerRoutine;           // descriptor made for the game's timer task, 0 until then
    uint32_t windowEnabled;
    uint32_t lockedHandles[kLockedHandleSlots];  // zone B handles locked by HLock
    uint32_t heldResource;                       // the held loading-time resource
    uint32_t firstUserLevel;                     // catalog index of the first user-published level
    uint8_t userLevelsRecorded;                  // firstUserLevel is valid
    uint32_t versionLockEnabled;
    uint32_t versionHandle;         // the locked 'vers' 1 handle, 0 when unlocked
    const uint8_t* pluginImage;     // the music plug-in's code image, borrowed
    uint64_t pluginImageLength;     // always 10,791
    uint32_t pluginCalls;           // music plug-in invocations
    uint32_t pluginImports;         // imports serviced for the plug-in
    uint32_t pluginOutputSlot;      // output slot argument of the last plug-in call
    DisplayPalette displayPalette;  // set by SetEntries
    // Fork bytes of the game's three data files: owned, allocated with std::malloc.
    uint8_t* soundsFork;   // "Zub Sounds"
    uint8_t* spritesFork;  // "Zub Sprites"
    uint8_t* titlesFork;   // "Zub Titles"
    uint32_t soundChannelEnabled;
    uint32_t virtualAudioEnabled;
    uint32_t soundVersionEnabled;
    uint32_t setVolumeEnabled;
    uint32_t trapsEnabled;
    uint32_t gestaltEnabled;
    uint32_t deviceEnabled;
    uint32_t setRectEnabled;
    uint32_t offsetRectEnabled;
    uint32_t deviceListEnabled;
    uint32_t noGammaEnabled;
    uint32_t controlStripEnabled;
    uint32_t gworldEnabled;
    ClassicHeap zoneC;                // guest 0x10080000, 1 MiB
    GWorldState gworld;               // its colour table is 'clut' 128 in zone C
    DirectoryState currentDirectory;  // over gameFolder
    Catalog levelsCatalog;            // snapshots, opened lazily by the dispatcher
    Catalog gameCatalog;
    Catalog pluginsCatalog;
    Catalog musicCatalog;
    int32_t musicFolderFd;  // Music folder, -1 until opened; owned
    uint32_t musicOpen;
    uint32_t gameCatalogOpen;
    uint32_t pluginResourcesEnabled;
    uint32_t soundAttributesEnabled;
    uint8_t* pluginFork;  // fork bytes of the opened music plug-in file: owned, from std::malloc
    uint32_t pluginsOpen;
    int32_t pluginsFolderFd;                 // Music Plugs folder, -1 until opened; owned
    OpenFileSlot openFiles[kOpenFileSlots];  // open read-only files
    uint32_t levelsCatalogOpen;
    uint32_t fixedClock;
    PreferencesFolder preferencesFolder;  // the data folder standing for the Preferences folder
    uint32_t missingPrefsEnabled;
    uint32_t createPrefsEnabled;
    uint32_t reopenPrefsEnabled;
    uint32_t addResourceEnabled;
    uint32_t updateResourceEnabled;
    uint32_t closeResourceEnabled;
    PreferencesFile preferencesFile;  // the open "Mazzle Data"
    ClassicHeap* preferencesZone;     // the zone that holds the 'Pref' handle
    uint32_t resErrorValid;           // resError holds a Resource Manager result
    int16_t resError;                 // what ResError answers
    AppleEventTable appleEvents;
};
