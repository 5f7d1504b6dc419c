// The kit game's bundle through the real runtime root: unpacked once, every
// companion read back byte for byte as a sidecar beside its item, and the
// game folder listed by the Toolbox's catalog as the game would see it.
#include <fcntl.h>
#include <unistd.h>

#include "app/runtime_root/runtime_data_files.h"
#include "platform/apple_double.h"
#include "tests/app/runtime_root/runtime_root_fixture.h"
#include "tests/kit/synthetic_game.h"
#include "toolbox/files/catalog.h"

namespace {

constexpr const char* kGeometry = "{\"kit\": true}";

class KitBundleTest : public RuntimeRootTest {
  protected:
    // Writes the kit bundle into the fixture's bundle folder and runs the real runtime root on it.
    // A failure is recorded with its description but does not stop the test, so the caller then
    // gets an empty root.
    std::string unpack(const kit_bundle::ArchiveOptions& options) {
        kit_bundle::write_bundle(folder_.at("bundle"), kGeometry, options);
        QString error;
        const QString root = runtime_root(&error);
        EXPECT_FALSE(root.isEmpty()) << error.toStdString();
        return root.toStdString();
    }
};

TEST_F(KitBundleTest, EverySidecarReadsBackByteForByte) {
    const std::string root = unpack({});
    TempFolder expected;
    // The game folder built in place, never archived, gives the bytes each unpacked sidecar must
    // match.
    synthetic_game::make_game_folder(expected);
    const std::string game = root + "/" + kExtractedGameFolder;
    for (const std::string& sub :
         {std::string("."), std::string("Levels"), std::string("Music"), std::string("Music Plugs")}) {
        const int expectedFd = expected.open_folder(sub);
        const int actualFd = open((game + "/" + sub).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(actualFd, 0) << sub;
        for (const std::string& name : expected.names(sub)) {
            // Names starting with "._" are sidecars themselves, so they are checked through their
            // item rather than on their own.
            if (name.rfind("._", 0) == 0) continue;
            SCOPED_TRACE(sub + "/" + name);
            // The sidecar path is made relative to the fixture's folder, by dropping its path and
            // the slash after it, because folder_.exists and folder_.read_file take relative
            // paths.
            const std::string actualSidecar =
                game.substr(folder_.path().size() + 1) + "/" + sub + "/._" + name;
            if (!expected.exists(sub + "/._" + name)) {
                // The kit's folders carry no sidecar, and unpacking makes none.
                EXPECT_FALSE(folder_.exists(actualSidecar));
                continue;
            }
            // Finder info is compared first, then the resource fork read through the same platform
            // reader with a matching status on both sides, then the raw sidecar files byte for
            // byte.
            uint8_t want[kFinderInfoBytes];
            uint8_t got[kFinderInfoBytes];
            ASSERT_EQ(sidecar_read_finder_info(expectedFd, name.c_str(), want), kSidecarOk);
            ASSERT_EQ(sidecar_read_finder_info(actualFd, name.c_str(), got), kSidecarOk);
            EXPECT_EQ(std::vector<uint8_t>(got, got + kFinderInfoBytes),
                      std::vector<uint8_t>(want, want + kFinderInfoBytes));
            std::vector<uint8_t> wantFork;
            std::vector<uint8_t> gotFork;
            EXPECT_EQ(sidecar_read_resource_fork(expectedFd, name.c_str(), &wantFork),
                      sidecar_read_resource_fork(actualFd, name.c_str(), &gotFork));
            EXPECT_EQ(gotFork, wantFork);
            EXPECT_EQ(folder_.read_file(actualSidecar), expected.read_file(sub + "/._" + name));
        }
        close(expectedFd);
        close(actualFd);
    }
    // The other runtime files at their exact lengths.
    for (const auto& [path, bytes] : kit_bundle::runtime_files())
        EXPECT_EQ(status_of(root + "/" + path).st_size, static_cast<off_t>(bytes.size())) << path;
    EXPECT_EQ(status_of(root + "/analysis/pef/live-images/MOD.ppcc").st_size, 10791);
    EXPECT_EQ(status_of(root + "/analysis/pef/live-images/0.rgba").st_size, 166656);
    EXPECT_EQ(folder_.read_file("bundle/HDGeometry.json").size(), std::string(kGeometry).size());
}

// The bool becomes the first field of ArchiveOptions, so each case runs once with folder
// companions written and once without.
class KitCatalogTest : public KitBundleTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KitCatalogTest, GameFolderPassesTheGameCatalog) {
    const std::string root = unpack({GetParam()});
    // The descriptor is closed as soon as the catalog open returns and before its result is
    // checked, so it is also closed when the open fails.
    const int game = open((root + "/" + kExtractedGameFolder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(game, 0);
    Catalog catalog{nullptr, 0};
    const int opened = macos_game_catalog_open(&catalog, game);
    close(game);
    ASSERT_EQ(opened, 0);
    // In both cases the catalog must list only the three folders, so folder companions never show
    // up as entries.
    EXPECT_EQ(catalog.entryCount, 3u);  // Levels, Music, Music Plugs
    for (uint64_t i = 0; i < catalog.entryCount; ++i) EXPECT_EQ(catalog.entries[i].isFolder, 1);
    classic_level_catalog_close(&catalog);
}

INSTANTIATE_TEST_SUITE_P(Companions, KitCatalogTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "ForFolders" : "NoneForFolders"; });

}  // namespace
