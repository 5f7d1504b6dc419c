// The bundle over any folder: resources by name and extension, and the
// information dictionary, empty whenever Info.json cannot be used.
#include "app/runtime_root/bundle.h"

#include "tests/kit/temp_folder.h"

namespace {

class BundleTest : public TempFolderTest {
  protected:
    // Builds a new Bundle over the temporary folder on each call, so each check is made after the
    // folder's latest change.
    Bundle bundle() const { return Bundle(QString::fromStdString(folder_.path())); }
};

// Only a regular file named name.extension counts: a folder with that name, a symlink to the real
// archive and a wrong extension all give an empty path.
TEST_F(BundleTest, ResourcesAreRegularFilesFoundByNameAndExtension) {
    folder_.write_text("GameAssets.zip", "zip");
    folder_.make_folder("Folder.zip");
    folder_.make_symlink(folder_.at("GameAssets.zip"), "Link.zip");
    EXPECT_EQ(bundle().pathForResource("GameAssets", "zip").toStdString(), folder_.at("GameAssets.zip"));
    for (const char* name : {"Missing", "Folder", "Link"})
        EXPECT_TRUE(bundle().pathForResource(name, "zip").isEmpty()) << name;
    EXPECT_TRUE(bundle().pathForResource("GameAssets", "json").isEmpty());
}

TEST_F(BundleTest, InfoDictionaryHasNoKeysUnlessInfoJsonIsAnObject) {
    // An empty file, a cut-off object, an array, a bare string and a trailing comma are all
    // unusable.
    const char* unusable[] = {"", "{", "[1, 2]", "\"text\"", "{\"a\": 1,}"};
    for (const char* text : unusable) {
        folder_.write_text("Info.json", text);
        EXPECT_TRUE(bundle().infoDictionary().isEmpty()) << text;
    }
    folder_.remove("Info.json");
    EXPECT_TRUE(bundle().infoDictionary().isEmpty());
    // A symlink to /dev/zero must also give no keys.
    folder_.make_symlink("/dev/zero", "Info.json");
    EXPECT_TRUE(bundle().infoDictionary().isEmpty());
    folder_.remove("Info.json");
    folder_.write_text("Info.json",
                       "{\"MazzleAssetSHA256\": \"ab\", \"MazzleGameParameters\": {\"vidas_iniciais\": 5}}");
    EXPECT_EQ(bundle().objectForInfoDictionaryKey("MazzleAssetSHA256").toString(), "ab");
    EXPECT_EQ(bundle()
                  .objectForInfoDictionaryKey("MazzleGameParameters")
                  .toObject()
                  .value("vidas_iniciais")
                  .toInt(),
              5);
    // A key the object does not hold reads as undefined, not null.
    EXPECT_TRUE(bundle().objectForInfoDictionaryKey("Missing").isUndefined());
}

TEST_F(BundleTest, TheDataFolderIsTheOneTheBundleNamesOrMazzleRidazo) {
    struct Row {
        std::string info;
        std::string name;  // empty: refused
    };
    // A missing key gives MazzleRidazo. A string name is accepted at up to 255 bytes, including
    // non-ASCII text. Empty, ".", "..", a slash, an embedded NUL, 256 bytes, a number and null are
    // all refused.
    const Row rows[] = {
        {"{}", "MazzleRidazo"},
        {"{\"MazzleDataFolder\": \"MazzleRidazoKit\"}", "MazzleRidazoKit"},
        {"{\"MazzleDataFolder\": \"Caf\u00e9 Maze\"}", "Café Maze"},
        {"{\"MazzleDataFolder\": \"\"}", ""},
        {"{\"MazzleDataFolder\": \"a/b\"}", ""},
        {"{\"MazzleDataFolder\": \"..\"}", ""},
        {"{\"MazzleDataFolder\": \".\"}", ""},
        {"{\"MazzleDataFolder\": \"a\\u0000b\"}", ""},
        {"{\"MazzleDataFolder\": 5}", ""},
        {"{\"MazzleDataFolder\": null}", ""},
        {"{\"MazzleDataFolder\": \"" + std::string(255, 'a') + "\"}", std::string(255, 'a')},
        {"{\"MazzleDataFolder\": \"" + std::string(256, 'a') + "\"}", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.info);
        folder_.write_text("Info.json", row.info);
        EXPECT_EQ(bundle_data_folder_name(bundle()).toStdString(), row.name);
    }
}

}  // namespace
