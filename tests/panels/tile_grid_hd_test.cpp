// The grids and the editor drawing through the real HD renderer over the
// kit's geometry asset: the board's walls where the level has them, tiles on
// the palette, and the renderer factories the host hands the editor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QPixmap>
#include <array>
#include <string>

#include "hd/scene_rules.h"
#include "panels/level_editor.h"
#include "panels/macos_level_editor/level_document.h"
#include "panels/tile_grid.h"
#include "panels/tile_grid_hd_renderer.h"
#include "tests/kit/hd_geometry_writer.h"
#include "tests/kit/temp_folder.h"
#include "tests/panels/level_document_fixture.h"
#include "tests/panels/tile_grid_fixture.h"

namespace {

QByteArray kit_json() {
    const std::string json = kit_geometry_json();
    return QByteArray(json.data(), static_cast<qsizetype>(json.size()));
}

std::unique_ptr<TileGridRenderer> kit_grid_renderer() {
    return tileGridHDRenderers(kit_json())();
}

QColor centre_pixel(const QImage& image, int column, int row) {
    return image.pixelColor(32 * column + 16, 32 * row + 16);
}

bool is_black(const QColor& colour) {
    return colour.red() == 0 && colour.green() == 0 && colour.blue() == 0;
}

// A one-level document holding the kit's maze board, with the food of odd
// columns taken away so floor cells lie between walls all over the board.
std::unique_ptr<MazzleLevelDocument> kit_maze_document() {
    auto document = MazzleLevelDocument::initWithData(make_level_file(1, 1), nullptr);
    const std::array<uint8_t, kKitBoardCells> board = kit_maze_board();
    for (int i = 0; i < 300; ++i) {
        const uint8_t code = board[static_cast<size_t>(i)];
        document->setTile(code == kKitFoodCode && i % 2 == 1 ? 0 : code, i % 20, i / 20);
    }
    return document;
}

// Wall cells of the maze show wall art at their centre (where the kit masks'
// walls meet), not the atlas's colour; floor cells stay black. `grabbed` is the canvas's picture.
void expect_maze_drawn(const QImage& grabbed, const MazzleLevelDocument& document) {
    int walls = 0;
    int floors = 0;
    for (int row = 0; row < 15; ++row) {
        for (int column = 0; column < 20; ++column) {
            const uint8_t code = document.tileAtColumn(column, row);
            const QColor colour = centre_pixel(grabbed, column, row);
            if (kit_tile_connections(code) != 0) {
                ++walls;
                EXPECT_FALSE(is_black(colour)) << "wall " << int(code) << " at " << column << "," << row;
                EXPECT_NE(colour, atlas_colour(code))
                    << "wall drawn from the atlas at " << column << "," << row;
            } else if (code == 0) {
                ++floors;
                EXPECT_TRUE(is_black(colour)) << "floor at " << column << "," << row;
            }
        }
    }
    // The maze must exercise both kinds of cell for the check to mean anything.
    EXPECT_GT(walls, 40);
    EXPECT_GT(floors, 40);
}

TEST(TileGridHD, CanvasDrawsTheLevelInOneBoardCall) {
    auto document = kit_maze_document();
    MazzleTileGrid canvas(false);
    canvas.setDocument(document.get());
    canvas.setAtlas(synthetic_atlas());
    auto owned = kit_grid_renderer();
    ASSERT_NE(owned, nullptr);
    auto* renderer = static_cast<TileGridHDRenderer*>(owned.get());
    canvas.setHdRenderer(std::move(owned));

    expect_maze_drawn(canvas.grab().toImage(), *document);
    // The whole level went to the renderer as a board, no tile went alone.
    ASSERT_TRUE(renderer->renderer().editorBoard().has_value());
    const auto& drawn = *renderer->renderer().editorBoard();
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(drawn[static_cast<size_t>(i)], document->tileAtColumn(i % 20, i / 20)) << i;
    EXPECT_TRUE(renderer->renderer().editorTiles().isEmpty());

    // A painted wall shows at once; erasing it leaves black.
    const uint8_t cross = kit_code_for_connections(kKitNorth | kKitEast | kKitSouth | kKitWest);
    int column = 0;
    int row = 0;
    for (int i = 0; i < 300; ++i) {
        if (document->tileAtColumn(i % 20, i / 20) == 0) {
            column = i % 20;
            row = i / 20;
            break;
        }
    }
    ASSERT_EQ(document->tileAtColumn(column, row), 0);
    canvas.setSelection(cross);
    canvas.paint(QPointF(32 * column + 16, 32 * row + 16), false);
    EXPECT_FALSE(is_black(centre_pixel(canvas.grab().toImage(), column, row)));
    canvas.paint(QPointF(32 * column + 16, 32 * row + 16), true);
    EXPECT_TRUE(is_black(centre_pixel(canvas.grab().toImage(), column, row)));
}

TEST(TileGridHD, PaletteDrawsEveryTileThroughTheRenderer) {
    MazzleTileGrid palette(true);
    palette.setAtlas(synthetic_atlas());
    auto owned = kit_grid_renderer();
    ASSERT_NE(owned, nullptr);
    auto* renderer = static_cast<TileGridHDRenderer*>(owned.get());
    palette.setHdRenderer(std::move(owned));
    const QImage image = palette.grab().toImage();

    const uint8_t straight = kit_code_for_connections(kKitEast | kKitWest);
    const int column = straight % 10;
    const int row = straight / 10;
    // Code 0 is an empty black cell (inside its yellow selection frame).
    EXPECT_TRUE(is_black(centre_pixel(image, 0, 0)));
    const QColor wall = centre_pixel(image, column, row);
    EXPECT_FALSE(is_black(wall));
    EXPECT_NE(wall, atlas_colour(straight));  // drawn by the renderer, not the atlas
    // A food item is drawn too, and unlike a wall it leaves its cell's edges black.
    EXPECT_FALSE(is_black(centre_pixel(image, 6, 4)));
    EXPECT_TRUE(is_black(image.pixelColor(6 * 32 + 4, 4 * 32 + 16)));
    EXPECT_FALSE(is_black(image.pixelColor(column * 32 + 4, row * 32 + 16)));
    // Each of the 81 codes was drawn (and cached) by the renderer.
    EXPECT_EQ(renderer->renderer().editorTiles().size(), 81);
}

TEST(TileGridHD, EditorMadeWithTheFactoryDrawsBothGridsThroughHD) {
    TempFolder data;
    auto document = kit_maze_document();
    const QByteArray level(reinterpret_cast<const char*>(document->data().data()),
                           static_cast<qsizetype>(document->data().size()));
    auto editor = MazzleLevelEditor::initWithSources(
        {LevelSource{QStringLiteral("Kit"), level, std::nullopt}}, QString::fromStdString(data.at("Levels")),
        synthetic_atlas(), tileGridHDRenderers(kit_json()));
    ASSERT_NE(editor, nullptr);
    auto* canvasRenderer = dynamic_cast<TileGridHDRenderer*>(editor->canvas()->hdRenderer());
    auto* paletteRenderer = dynamic_cast<TileGridHDRenderer*>(editor->palette()->hdRenderer());
    ASSERT_NE(canvasRenderer, nullptr);
    ASSERT_NE(paletteRenderer, nullptr);
    // Each grid has a renderer of its own, so their caches do not evict each other.
    EXPECT_NE(&canvasRenderer->renderer(), &paletteRenderer->renderer());

    expect_maze_drawn(editor->canvas()->grab().toImage(), *document);
    editor->palette()->grab();
    EXPECT_TRUE(canvasRenderer->renderer().editorBoard().has_value());
    EXPECT_EQ(paletteRenderer->renderer().editorTiles().size(), 81);
}

TEST(TileGridHD, AnUnusableAssetLeavesTheGridsOnTheAtlas) {
    EXPECT_EQ(tileGridHDRenderers(QByteArray("{\"tile_masks\": 3}"))(), nullptr);

    TempFolder data;
    auto editor = MazzleLevelEditor::initWithSources(
        {LevelSource{QStringLiteral("Kit"),
                     QByteArray(reinterpret_cast<const char*>(make_level_file(1, 1).data()),
                                static_cast<qsizetype>(level_file::slot_offset(1))),
                     std::nullopt}},
        QString::fromStdString(data.at("Levels")), synthetic_atlas(), tileGridHDRenderers(QByteArray("[]")));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->canvas()->hdRenderer(), nullptr);
    EXPECT_EQ(editor->palette()->hdRenderer(), nullptr);
    EXPECT_EQ(editor->palette()->grab().toImage().pixelColor(32 + 16, 16), atlas_colour(1));
}

class TileGridHDFile : public TempFolderTest {};

TEST_F(TileGridHDFile, FactoryReadsTheAssetSafelyAndOutlivesTheCallersDescriptor) {
    const std::string json = kit_geometry_json();
    folder_.write_text("HDGeometry.json", json);
    folder_.write_text("Broken.json", json.substr(0, json.size() / 2));
    folder_.make_symlink("HDGeometry.json", "Linked.json");
    folder_.make_folder("Folder.json");
    folder_.make_fifo("Fifo.json");
    const struct {
        const char* name;
        bool drawn;
    } rows[] = {{"HDGeometry.json", true}, {"Missing.json", false}, {"Broken.json", false},
                {"Linked.json", false},    {"Folder.json", false},  {"Fifo.json", false}};
    for (const auto& row : rows) {
        TileGridRendererFactory factory;
        {
            // The caller's own descriptor is closed before the factory runs.
            const int folder = folder_.open_folder(".");
            factory = tileGridHDRenderersFromFile(folder, row.name);
            close(folder);
        }
        ASSERT_TRUE(factory) << row.name;
        EXPECT_EQ(factory() != nullptr, row.drawn) << row.name;
        EXPECT_EQ(factory() != nullptr, row.drawn) << row.name;  // one renderer per call
    }
    EXPECT_FALSE(tileGridHDRenderersFromFile(-1, "HDGeometry.json"));
}

}  // namespace
