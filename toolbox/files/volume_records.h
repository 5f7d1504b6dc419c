// The virtual volume "OldenVolume": its fixed numbers and the records that
// present host directories as classic folders. The game sees one volume whose
// real content is the extracted game folder; every host access goes through an
// open directory descriptor and never follows a symbolic link.
#pragma once

#include <cstdint>

inline constexpr const char* kVolumeName = "OldenVolume";
inline constexpr int16_t kVolumeRefNum = -9;       // the volume, and the Preferences folder's volume
inline constexpr int16_t kWorkingDirRefNum = -42;  // the default volume HGetVol answers
inline constexpr int32_t kRootDirID = 2;           // parent of the game folder and of Preferences
inline constexpr int32_t kGameFolderDirID = 3;
inline constexpr int32_t kLevelsDirID = 4;  // also the Preferences folder's number; the two never meet
inline constexpr int32_t kMusicDirID = 5;
inline constexpr int32_t kMusicPlugsDirID = 6;
inline constexpr const char* kGameFolderName = "Mazzle Dorudo";
inline constexpr const char* kLevelsFolderName = "Levels";

inline constexpr int16_t kFnfErr = -43;
inline constexpr int16_t kEofErr = -39;

// Service statuses of the file services.
enum FileServiceStatus : int {
    kFileServiced = 0,
    kFileGuestFault = 1,  // guest memory fault (and, for some calls, a host input/output failure)
    kFileUnsupported = 2,
};

// A host directory presented as a classic folder.
struct VolumeNode {
    int32_t dirFd;           // open descriptor of the directory; not owned
    int16_t wdRefNum;        // what callers pass to address this folder through the working directory
    int16_t vRefNum;         // volume number written into specifications
    int32_t parentID;        // directory ID of the parent
    int32_t dirID;           // directory ID of the folder
    const char* folderName;  // the folder's own name; constant text, not owned
};

// The volume's current directory.
struct DirectoryState {
    VolumeNode* volume;    // the volume's folder node; null until initialised (not owned)
    int32_t levelsFd;      // the Levels folder, -1 until HSetVol first enters it; owned
    int32_t currentDirID;  // 3 (game folder), 4 (Levels) or 5 (Music)
    int32_t levelsDirID;   // the number given to the Levels folder (4)
};
