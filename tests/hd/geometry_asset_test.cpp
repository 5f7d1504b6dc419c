/*
 * Tests how MazzleHDRenderer is built from the geometry JSON, either from bytes with withGeometry
 * or from a file opened inside a folder with withGeometryFile. A failing case must return nullptr
 * and put a reason into the string that names the cause: the byte count, "base64", "tile_masks",
 * "object", "JSON" or the file name. A created renderer is enabled and holds exactly the kit's
 * tile masks. The help arrays are optional and keep entry positions.
 */
#include <gtest/gtest.h>

#include "hd/mazzle_hd_renderer.h"
#include "tests/kit/hd_geometry_writer.h"
#include "tests/kit/temp_folder.h"

namespace {

std::string masks_text(size_t bytes) {
    std::vector<uint8_t> masks = kit_tile_masks();
    // resize cuts the kit masks short, or pads them with 0x5A bytes, to the wanted length. The
    // result is a quoted JSON string holding their base64.
    masks.resize(bytes, 0x5A);
    return kit_json_string(kit_base64(masks.data(), masks.size()));
}

QByteArray bytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The quoted base64 text without its quotes and its trailing '=' padding.
std::string unpadded(const std::string& quoted) {
    // Drops the first and last characters, the quotes, so the input must be at least two
    // characters long.
    std::string text = quoted.substr(1, quoted.size() - 2);
    while (!text.empty() && text.back() == '=') text.pop_back();
    return text;
}

}  // namespace

TEST(GeometryAsset, CreationTable) {
    // Only exactly 62720 mask bytes are accepted; one byte fewer or more is refused with the count
    // in the reason. 62720 is 3 × 20906 + 2, so its base64 ends with one '=' pad, which the
    // padding-left-out row removes.
    const std::string good = masks_text(62720);
    std::string broken = good;
    // Position 77 lies inside the base64, after the opening quote. The newline that JSON decodes
    // there must make base64 decoding fail rather than be skipped.
    broken.insert(77, "\\n");  // a JSON-escaped line break inside the base64
    struct Row {
        const char* name;
        std::string json;
        bool created;
        const char* reasonPart;
    };
    // Structure errors are told apart. A number for tile_masks, or no tile_masks at all, names
    // tile_masks. An array at the top level names object. Cut-off or empty text names JSON.
    const std::vector<Row> rows = {
        {"exact masks", "{\"tile_masks\": " + good + "}", true, ""},
        {"one byte short", "{\"tile_masks\": " + masks_text(62719) + "}", false, "62719"},
        {"one byte over", "{\"tile_masks\": " + masks_text(62721) + "}", false, "62721"},
        {"line break in the base64", "{\"tile_masks\": " + broken + "}", false, "base64"},
        {"stray character", "{\"tile_masks\": " + good.substr(0, 40) + "*" + good.substr(41) + "}", false,
         "base64"},
        {"padding left out", "{\"tile_masks\": \"" + unpadded(good) + "\"}", false, "base64"},
        {"masks as a number", "{\"tile_masks\": 62720}", false, "tile_masks"},
        {"no masks", "{\"help_pages\": []}", false, "tile_masks"},
        {"array at the top", "[" + good + "]", false, "object"},
        {"not JSON", "{\"tile_masks\": ", false, "JSON"},
        {"empty file", "", false, "JSON"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QString reason;
        const auto renderer = MazzleHDRenderer::withGeometry(bytes(row.json), &reason);
        EXPECT_EQ(renderer != nullptr, row.created) << reason.toStdString();
        if (!row.created) {
            EXPECT_TRUE(reason.contains(QLatin1String(row.reasonPart))) << reason.toStdString();
        }
        if (renderer) {
            EXPECT_TRUE(renderer->enabled());
            // The expected masks are the kit's first 62720 bytes, the same bytes masks_text(62720)
            // encodes.
            EXPECT_EQ(renderer->tileMasks(),
                      QByteArray(reinterpret_cast<const char*>(kit_tile_masks().data()), 62720));
        }
    }
}

TEST(GeometryAsset, HelpArraysAreOptionalAndKeepPositions) {
    const std::string masks = masks_text(62720);
    struct Row {
        const char* name;
        std::string extra;
        QStringList pages;
        QStringList titles;
    };
    // A help_pages value that is not an array gives an empty list without refusing the asset, and
    // help_titles is read on its own. Inside an array, a number or null becomes an empty string at
    // its own position. JSON escapes such as \n are decoded to real line breaks.
    const std::vector<Row> rows = {
        {"no help arrays", "", {}, {}},
        {"a number for the pages", ", \"help_pages\": 3, \"help_titles\": [\"T\"]", {}, {"T"}},
        {"a number among the pages", ", \"help_pages\": [\"one\", 2, \"three\"]", {"one", "", "three"}, {}},
        {"texts kept as they are",
         ", \"help_pages\": [\"Créditos\\nsegunda\"], \"help_titles\": [null, \"B\"]",
         {QString::fromUtf8("Créditos\nsegunda")},
         {"", "B"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QString reason;
        const auto renderer =
            MazzleHDRenderer::withGeometry(bytes("{\"tile_masks\": " + masks + row.extra + "}"), &reason);
        ASSERT_NE(renderer, nullptr) << reason.toStdString();
        EXPECT_EQ(renderer->helpPages(), row.pages);
        EXPECT_EQ(renderer->helpTitles(), row.titles);
    }
}

TEST(GeometryAsset, KitAssetCarriesEveryPage) {
    QString reason;
    const auto renderer = MazzleHDRenderer::withGeometry(bytes(kit_geometry_json()), &reason);
    ASSERT_NE(renderer, nullptr) << reason.toStdString();
    EXPECT_EQ(renderer->helpPages().size(), static_cast<qsizetype>(kit_help_pages().size()));
    // The kit asset has fewer titles than pages. Its last page comes back intact, so the array is
    // read to its end.
    EXPECT_LT(renderer->helpTitles().size(), renderer->helpPages().size());
    EXPECT_EQ(renderer->helpPages().last().toStdString(), kit_help_pages().back());
}

class GeometryFileTest : public TempFolderTest {};

TEST_F(GeometryFileTest, OpensOnlyARegularFileOfSaneSize) {
    const std::string good = kit_geometry_json();
    folder_.write_text("good.json", good);
    folder_.write_text("target.json", good);
    folder_.make_symlink("target.json", "link.json");
    folder_.make_fifo("fifo.json");
    folder_.make_folder("folder.json");
    // Valid JSON but above the limit: refused from its size alone.
    folder_.write_text("huge.json", good + std::string(MazzleHDRenderer::kMaxGeometryFileBytes, ' '));
    struct Row {
        const char* name;
        bool created;
    };
    // withGeometryFile takes the folder's descriptor and a name inside it. A symbolic link to a
    // good file, a FIFO, a directory, an oversized file and a missing name are each refused with
    // the name in the reason.
    for (const Row& row : std::vector<Row>{{"good.json", true},
                                           {"link.json", false},
                                           {"fifo.json", false},
                                           {"folder.json", false},
                                           {"huge.json", false},
                                           {"missing.json", false}}) {
        SCOPED_TRACE(row.name);
        QString reason;
        const auto renderer = MazzleHDRenderer::withGeometryFile(folder_.fd(), row.name, &reason);
        EXPECT_EQ(renderer != nullptr, row.created) << reason.toStdString();
        if (!row.created) {
            EXPECT_TRUE(reason.contains(QString::fromUtf8(row.name))) << reason.toStdString();
        }
    }
}
