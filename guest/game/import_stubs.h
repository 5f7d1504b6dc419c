// The game's import stubs by Toolbox name. Stub slot k lies at
// 0x100281B0 + 24 k; the names are the routines the game imports there, and
// a few slots the game calls only on handles keep descriptive names. The
// window bridge's own stubs are listed beside it (toolbox/windows/bridge.h).
#pragma once

#include <cstdint>

namespace game_stubs {

// Memory Manager
inline constexpr uint32_t GetVol = 0x100281B0u;
inline constexpr uint32_t FSMakeFSSpec = 0x100281C8u;
inline constexpr uint32_t MaxApplZone = 0x100281E0u;
inline constexpr uint32_t MoreMasters = 0x100281F8u;
inline constexpr uint32_t NewPtrClear = 0x100282B8u;
inline constexpr uint32_t NumToString = 0x10028318u;
inline constexpr uint32_t BlockMove = 0x10028330u;
inline constexpr uint32_t MemError = 0x10028390u;
inline constexpr uint32_t DisposePtr = 0x10028408u;
inline constexpr uint32_t HUnlock = 0x10028450u;
inline constexpr uint32_t DisposeHandle = 0x10028468u;
inline constexpr uint32_t GetHandleSize = 0x10028660u;
inline constexpr uint32_t SetHandleSize = 0x10028678u;
inline constexpr uint32_t NewPtr = 0x10028750u;
inline constexpr uint32_t HLock = 0x10028C60u;
inline constexpr uint32_t c2pstr = 0x10029470u;
inline constexpr uint32_t NewHandleClear = 0x10029548u;  // the game's cleared handle allocation
inline constexpr uint32_t GetDateTime = 0x10029560u;
inline constexpr uint32_t FreeMem = 0x100299C8u;
inline constexpr uint32_t p2cstr = 0x100299B0u;
inline constexpr uint32_t MaxMem = 0x10029860u;
inline constexpr uint32_t HandToHand = 0x10029B30u;
inline constexpr uint32_t EqualString = 0x10029BA8u;
inline constexpr uint32_t LockedHandleCall = 0x1002A130u;  // refused for a locked handle

// QuickDraw and devices
inline constexpr uint32_t InitGraf = 0x10028210u;
inline constexpr uint32_t GetMainDevice = 0x100283C0u;
inline constexpr uint32_t SetEntries = 0x100283F0u;
inline constexpr uint32_t TestDeviceAttribute = 0x10028360u;
inline constexpr uint32_t SetRect = 0x10028978u;
inline constexpr uint32_t OffsetRect = 0x10028BB8u;
inline constexpr uint32_t Random = 0x10029C50u;
inline constexpr uint32_t GetDeviceList = 0x1002A070u;
inline constexpr uint32_t GammaStatusRequest = 0x1002A088u;  // the driver status call for the gamma table
inline constexpr uint32_t GetNextDevice = 0x1002A0A0u;
inline constexpr uint32_t GetCTable = 0x1002A0D0u;
inline constexpr uint32_t GetPicture = 0x10029980u;
inline constexpr uint32_t NewGWorld = 0x10029878u;
inline constexpr uint32_t SetGWorld = 0x100298A8u;
inline constexpr uint32_t CopyBits = 0x100299F8u;

// Resource Manager
inline constexpr uint32_t CurResFile = 0x100282D0u;
inline constexpr uint32_t UseResFile = 0x100282E8u;
inline constexpr uint32_t GetIndString = 0x10028300u;
inline constexpr uint32_t ReleaseResource = 0x10028528u;
inline constexpr uint32_t FSpOpenResFile = 0x10029620u;
inline constexpr uint32_t ResError = 0x10029638u;
inline constexpr uint32_t GetResource = 0x10029650u;
inline constexpr uint32_t CloseResFile = 0x10029668u;
inline constexpr uint32_t ChangedResource = 0x10029680u;
inline constexpr uint32_t UpdateResFile = 0x10029698u;
inline constexpr uint32_t OpenResFile = 0x10029908u;
inline constexpr uint32_t DetachResource = 0x10029950u;
inline constexpr uint32_t HeldResourceEnd = 0x10029968u;  // ends a resource held during loading
inline constexpr uint32_t Count1Resources = 0x10029AE8u;
inline constexpr uint32_t Get1Resource = 0x10029B00u;
inline constexpr uint32_t GetResInfo = 0x10029B18u;
inline constexpr uint32_t PluginHandleCall = 0x10029EF0u;  // answered with no effect on the plug-in's file
inline constexpr uint32_t FSpCreateResFile = 0x1002A028u;
inline constexpr uint32_t AddResource = 0x1002A040u;
inline constexpr uint32_t GetString = 0x1002A058u;

// Menu Manager
inline constexpr uint32_t GetNewMBar = 0x100284F8u;
inline constexpr uint32_t SetMenuBar = 0x10028510u;
inline constexpr uint32_t GetMenuHandle = 0x10028540u;
inline constexpr uint32_t AppendResMenu = 0x10028558u;
inline constexpr uint32_t GetMenu = 0x10028570u;
inline constexpr uint32_t InsertMenu = 0x10028588u;
inline constexpr uint32_t DrawMenuBar = 0x100285A0u;
inline constexpr uint32_t AppendMenu = 0x10028780u;
inline constexpr uint32_t DisableItem = 0x10028B70u;
inline constexpr uint32_t EnableItem = 0x10028B88u;
inline constexpr uint32_t GetMenuItemText = 0x10028C30u;
inline constexpr uint32_t SetMenuItemText = 0x10029578u;
inline constexpr uint32_t CheckItem = 0x10029590u;
inline constexpr uint32_t CountMItems = 0x100295A8u;

// Files and folders
inline constexpr uint32_t HGetVol = 0x10029BC0u;
inline constexpr uint32_t HSetVol = 0x10029BD8u;
inline constexpr uint32_t FSClose = 0x10029B90u;
inline constexpr uint32_t SetFPos = 0x10029B60u;
inline constexpr uint32_t FSOpen = 0x10029BF0u;
inline constexpr uint32_t FSRead = 0x10029C20u;
inline constexpr uint32_t GetEOF = 0x10029F68u;
inline constexpr uint32_t PBGetCatInfo = 0x10029EA8u;
inline constexpr uint32_t ResolveAliasFile = 0x10029EC0u;
inline constexpr uint32_t FSpGetFInfo = 0x10029ED8u;
inline constexpr uint32_t FindFolder = 0x1002A010u;
inline constexpr uint32_t PBGetFInfo = 0x1002A0B8u;

// Time, sound and system
inline constexpr uint32_t NewRoutineDescriptor = 0x100285D0u;
inline constexpr uint32_t AEInstallEventHandler = 0x100285E8u;
inline constexpr uint32_t NGetTrapAddress = 0x10028348u;
inline constexpr uint32_t SndDoImmediate = 0x10028480u;
inline constexpr uint32_t Gestalt = 0x100287B0u;
inline constexpr uint32_t PluginCall = 0x100296B0u;
inline constexpr uint32_t SetDefaultOutputVolume = 0x10029770u;
inline constexpr uint32_t SndNewChannel = 0x10029A10u;
inline constexpr uint32_t SndPlayDoubleBuffer = 0x10029A28u;
inline constexpr uint32_t IUDateString = 0x10029A70u;
inline constexpr uint32_t IUTimeString = 0x10029A88u;
inline constexpr uint32_t PrimeTime = 0x10029C98u;
inline constexpr uint32_t InsTime = 0x10029CB0u;  // the task install
inline constexpr uint32_t SndSoundManagerVersion = 0x10029E18u;
inline constexpr uint32_t GetDefaultOutputVolume = 0x10029E60u;  // first output-volume query
inline constexpr uint32_t BitTst = 0x10029F20u;
inline constexpr uint32_t RmvTime = 0x10029FE0u;
inline constexpr uint32_t SecondOutputVolume = 0x10029FF8u;  // second output-volume query

// Events (the window bridge serves them; the boot and the host key on them)
inline constexpr uint32_t WaitNextEvent = 0x10028A98u;
inline constexpr uint32_t EventAvail = 0x10029CF8u;
inline constexpr uint32_t GetNextEvent = 0x10029D10u;

}  // namespace game_stubs
