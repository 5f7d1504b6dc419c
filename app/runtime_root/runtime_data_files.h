// The data files of the runtime root, by path relative to it, and whether the
// program checks each against its digest in the bundle's "MazzleDataSHA256".
// The bundle generation script (cmake/generate_bundle.cmake) lists the same
// digested paths.
#pragma once

struct RuntimeDataFile {
    const char* path;
    bool digested;
};

inline constexpr RuntimeDataFile kRuntimeDataFiles[] = {
    {"analysis/pef/loaded/block-0.bin", true},
    {"analysis/pef/loaded/block-1.bin", true},
    {"analysis/pef/loaded/block-3.bin", true},
    {"analysis/raw-forks/Mazzle Dorudo/Mazzle Dorudo.rsrc", true},
    {"analysis/pef/music-plugins/MOD-relocated/block-0.bin", true},
    {"analysis/pef/music-plugins/MOD-relocated/block-1.bin", true},
    {"analysis/pef/music-plugins/MOD-relocated/block-2.bin", true},
    {"analysis/pef/live-images/MOD.ppcc", true},
    {"analysis/pef/live-images/1000.rgba", false},
    {"analysis/pef/live-images/1.rgba", false},
    {"analysis/pef/live-images/0.rgba", false},
    {"analysis/assets/editor/tiles.png", false},
};

// The folder the game sees as its volume.
inline constexpr const char* kExtractedGameFolder = "extracted/Mazzle Dorudo";
