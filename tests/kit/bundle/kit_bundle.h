// The kit game's bundle, as the build makes one from the user's data: its
// runtime root (the synthetic game's blocks and fork, plug-in blocks and
// pictures of our own at the lengths the host expects, the editor's tile
// atlas and the game folder of make_game_folder) zipped under "Runtime/"
// with macOS companions, an Info.json with the archive's and the data files'
// digests, the game's parameters and its own data folder's name, and an
// HDGeometry.json.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kit_bundle {

struct ArchiveOptions {
    bool folderCompanions = true;  // companions for the game folder's folders too
};

// Every file of the runtime root (the game folder aside), by relative path.
std::vector<std::pair<std::string, std::vector<uint8_t>>> runtime_files();

// The kit game's "GameAssets.zip".
std::vector<uint8_t> game_assets_archive(const ArchiveOptions& options = {});

// The SHA-256 of `bytes` as 64 lowercase hexadecimal digits.
std::string sha256_hex(const std::vector<uint8_t>& bytes);

// Info.json for an archive: its digest, the digest of every digested data
// file, the game's parameters, and the test game's own data folder
// "MazzleRidazoKit".
std::string info_json(const std::vector<uint8_t>& archive);

// Writes GameAssets.zip, Info.json and HDGeometry.json (holding
// `geometryJson`) into the existing folder `bundleFolder`.
void write_bundle(const std::string& bundleFolder, const std::string& geometryJson,
                  const ArchiveOptions& options = {});

// Writes what MAZZLE_GAME_DATA takes into the existing folder `dataFolder`:
// GameAssets.zip, HDGeometry.json and, when `withSums`, SHA256SUMS.
void write_game_data(const std::string& dataFolder, const std::string& geometryJson, bool withSums);

// The same two with the kit's own geometry asset (kit_geometry_json), which
// the HD renderer accepts: what the kit app and the host tests boot from.
void write_bundle(const std::string& bundleFolder, const ArchiveOptions& options = {});
void write_game_data(const std::string& dataFolder, bool withSums);

}  // namespace kit_bundle
