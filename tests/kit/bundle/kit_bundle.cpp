/*
 * Builds the kit game's bundle in memory and writes its files into host folders. runtime_files
 * gathers the runtime root from a freshly built synthetic game, seeded filler from pattern, the
 * plug-in code block and a rendered tile atlas. game_assets_archive zips those under "Runtime/"
 * and then adds the game folder's tree. info_json digests the finished archive and each runtime
 * file that kRuntimeDataFiles marks as digested. write_bundle builds the archive once and gives
 * the same bytes to the written file and to Info.json, so the recorded digest is of what is on
 * disk.
 */
#include "tests/kit/bundle/kit_bundle.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <fstream>
#include <stdexcept>

#include "app/runtime_root/runtime_data_files.h"
#include "guest/music/plugin_address_map.h"
#include "guest/music/plugin_graph.h"
#include "tests/kit/bundle/zip_builder.h"
#include "tests/kit/hd_geometry_writer.h"
#include "tests/kit/synthetic_game.h"
#include "tests/kit/temp_folder.h"

namespace kit_bundle {

namespace {

// Deterministic filler of our own, distinct per file.
std::vector<uint8_t> pattern(size_t length, uint8_t seed) {
    std::vector<uint8_t> bytes(length);
    // Each byte is the top byte of a 32-bit linear congruential state stepped once per byte, so a
    // given length and seed always give the same bytes, and each seed starts from its own state.
    uint32_t state = 0x9E3779B9u ^ seed;
    for (uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

// The editor's atlas: 10 x 8 cells of 16 x 16, each tile a colour of its own
// with a darker frame, so a drawn tile can be told from its neighbours.
std::vector<uint8_t> tile_atlas() {
    // 160 x 128 holds exactly 10 columns and 8 rows of 16-pixel cells, which is 80 tiles. Tile 11
    // lands at (0, 16), the first cell of the second row, with hue 407 mod 360 = 47.
    QImage atlas(160, 128, QImage::Format_ARGB32);
    atlas.fill(Qt::transparent);
    QPainter painter(&atlas);
    for (int tile = 1; tile <= 80; ++tile) {
        const QRect cell(16 * ((tile - 1) % 10), 16 * ((tile - 1) / 10), 16, 16);
        const QColor colour = QColor::fromHsv((tile * 37) % 360, 200, 230);
        painter.fillRect(cell, colour.darker(160));
        // The inner fill leaves a 2-pixel ring of the darker colour around a 12 x 12 centre.
        painter.fillRect(cell.adjusted(2, 2, -2, -2), colour);
    }
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    atlas.save(&buffer, "PNG");
    return std::vector<uint8_t>(png.begin(), png.end());
}

void write_host_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream's state is checked after the write, so a failed open (a missing folder, for
    // instance) and a failed write both throw; empty bytes still leave an empty file.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> text_bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The plug-in's code block as the host decodes it: up to the plug-in's data
// block, every instruction of its code runs a return.
std::vector<uint8_t> plugin_code_block() {
    constexpr uint32_t kBlockSize = 0x2600;
    std::vector<uint8_t> bytes(kBlockSize, 0);
    // Every word of every run, first and last inclusive, gets the same 32-bit value, most
    // significant byte first, and words outside the runs stay zero. Indices are offsets from
    // kPluginCodeAddress, so the runs must lie inside the block's 0x2600 bytes.
    for (const CodeRun& run : mod_plugin_code_set().runs)
        for (uint32_t address = run.first; address <= run.last; address += 4)
            for (int shift = 24, i = 0; shift >= 0; shift -= 8, ++i)
                bytes[address - kPluginCodeAddress + i] = static_cast<uint8_t>(0x4E800020u >> shift);
    return bytes;
}

}  // namespace

std::vector<std::pair<std::string, std::vector<uint8_t>>> runtime_files() {
    // Each call rebuilds the synthetic game, and info_json and write_game_data call this
    // separately from the archive's own call.
    const synthetic_game::Image game = synthetic_game::build();
    return {
        {"analysis/pef/loaded/block-0.bin", game.code},
        {"analysis/pef/loaded/block-1.bin", game.data},
        {"analysis/pef/loaded/block-3.bin", std::vector<uint8_t>(64, 0)},
        {"analysis/raw-forks/Mazzle Dorudo/Mazzle Dorudo.rsrc", game.fork},
        {"analysis/pef/music-plugins/MOD-relocated/block-0.bin", plugin_code_block()},
        {"analysis/pef/music-plugins/MOD-relocated/block-1.bin", std::vector<uint8_t>(0x240, 0)},
        {"analysis/pef/music-plugins/MOD-relocated/block-2.bin", std::vector<uint8_t>(0x40, 0)},
        {"analysis/pef/live-images/MOD.ppcc", pattern(10791, 1)},
        {"analysis/pef/live-images/1000.rgba", pattern(89496, 2)},
        {"analysis/pef/live-images/1.rgba", pattern(171648, 3)},
        {"analysis/pef/live-images/0.rgba", pattern(166656, 4)},
        {"analysis/assets/editor/tiles.png", tile_atlas()},
    };
}

std::vector<uint8_t> game_assets_archive(const ArchiveOptions& options) {
    ZipBuilder zip;
    for (const auto& [path, bytes] : runtime_files()) zip.file("Runtime/" + path, bytes);
    TempFolder gameFolder;
    synthetic_game::make_game_folder(gameFolder);
    // The game folder's files exist only while gameFolder lives. zip_add_tree reads them into
    // entries at once, so the archive can still be built afterwards, and they follow the runtime
    // files in it.
    zip_add_tree(zip, gameFolder.path(), std::string("Runtime/") + kExtractedGameFolder + "/",
                 options.folderCompanions);
    return zip.build();
}

std::string sha256_hex(const std::vector<uint8_t>& bytes) {
    // fromRawData wraps the vector's bytes without copying, so the view is used only within this
    // call, while `bytes` is alive.
    const QByteArray view = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
    return QCryptographicHash::hash(view, QCryptographicHash::Sha256).toHex().toStdString();
}

std::string info_json(const std::vector<uint8_t>& archive) {
    QJsonObject data;
    // An entry is made only for a path that is both a runtime file and flagged digested in
    // kRuntimeDataFiles, keyed by its runtime-relative path.
    for (const auto& [path, bytes] : runtime_files())
        for (const RuntimeDataFile& file : kRuntimeDataFiles)
            if (file.digested && path == file.path)
                data.insert(QString::fromStdString(path), QString::fromStdString(sha256_hex(bytes)));
    QJsonObject parameters{
        {"vidas_iniciais", 5}, {"pontos_primeira_vida_extra", 10000}, {"pontos_entre_vidas_extras", 50000}};
    QJsonObject info{{"MazzleAssetSHA256", QString::fromStdString(sha256_hex(archive))},
                     {"MazzleDataSHA256", data},
                     {"MazzleGameParameters", parameters},
                     {"MazzleDataFolder", QStringLiteral("MazzleRidazoKit")}};
    return QJsonDocument(info).toJson().toStdString();
}

void write_bundle(const std::string& bundleFolder, const std::string& geometryJson,
                  const ArchiveOptions& options) {
    const std::vector<uint8_t> archive = game_assets_archive(options);
    write_host_file(bundleFolder + "/GameAssets.zip", archive);
    write_host_file(bundleFolder + "/Info.json", text_bytes(info_json(archive)));
    write_host_file(bundleFolder + "/HDGeometry.json", text_bytes(geometryJson));
}

void write_game_data(const std::string& dataFolder, const std::string& geometryJson, bool withSums) {
    write_host_file(dataFolder + "/GameAssets.zip", game_assets_archive());
    write_host_file(dataFolder + "/HDGeometry.json", text_bytes(geometryJson));
    if (!withSums) return;
    std::string sums;
    // This writes one line per runtime file in the sha256sum text layout: the digest, two spaces,
    // then the path. Every runtime file is listed, digested or not, and the game folder's files
    // are not.
    for (const auto& [path, bytes] : runtime_files()) sums += sha256_hex(bytes) + "  " + path + "\n";
    write_host_file(dataFolder + "/SHA256SUMS", text_bytes(sums));
}

void write_bundle(const std::string& bundleFolder, const ArchiveOptions& options) {
    write_bundle(bundleFolder, kit_geometry_json(), options);
}

void write_game_data(const std::string& dataFolder, bool withSums) {
    write_game_data(dataFolder, kit_geometry_json(), withSums);
}

}  // namespace kit_bundle
