// The bundle generation script, run under `cmake -P` as the configure step
// runs it: on the kit game's data it writes digests the runtime accepts, and
// a missing file or a bad SHA256SUMS line stops it with a message naming it.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "app/runtime_root/runtime_data_files.h"
#include "tests/app/runtime_root/runtime_root_fixture.h"

namespace {

// Written as HDGeometry.json; the bundle's copy is compared with it by size.
constexpr const char* kGeometry = "{\"geometry\": 1}";

class GenerateBundleTest : public RuntimeRootTest {
  protected:
    // The "data" folder exists for every test; each test fills it through
    // kit_bundle::write_game_data.
    GenerateBundleTest() { folder_.make_folder("data"); }

    // Runs the script into "bundle"; its exit status, with stderr in `message`.
    int generate(bool withData, std::string* message = nullptr) const {
        // The -D definitions must come before -P, because cmake only defines variables given ahead
        // of the script.
        QStringList arguments{QStringLiteral("-DBUNDLE=") + QString::fromStdString(folder_.at("bundle")),
                              QStringLiteral("-DICON=" MAZZLE_BUNDLE_ICON)};
        // Without -DGAME_DATA the script runs with no game data at all.
        if (withData)
            arguments << QStringLiteral("-DGAME_DATA=") + QString::fromStdString(folder_.at("data"));
        arguments << QStringLiteral("-P") << QStringLiteral(MAZZLE_BUNDLE_SCRIPT);
        QProcess cmake;
        cmake.start(QStringLiteral(MAZZLE_CMAKE_COMMAND), arguments);
        cmake.waitForFinished(120000);
        // CMake wraps its messages; one space between words makes them searchable.
        if (message != nullptr)
            *message = QString::fromUtf8(cmake.readAllStandardError()).simplified().toStdString();
        // A crash reports -1 instead of an exit code, so only a normal exit can return 0.
        return cmake.exitStatus() == QProcess::NormalExit ? cmake.exitCode() : -1;
    }

    // Parses the generated bundle/Info.json; text that is not a JSON object gives an empty
    // QJsonObject.
    QJsonObject info() const {
        const std::vector<uint8_t> bytes = folder_.read_file("bundle/Info.json");
        return QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<qsizetype>(bytes.size())))
            .object();
    }

    void expect_parameters(const QJsonObject& dictionary) const {
        const QJsonObject parameters = dictionary.value("MazzleGameParameters").toObject();
        // Exactly three parameters must be present, with these values.
        EXPECT_EQ(parameters.size(), 3);
        EXPECT_EQ(parameters.value("vidas_iniciais").toInt(), 5);
        EXPECT_EQ(parameters.value("pontos_primeira_vida_extra").toInt(), 10000);
        EXPECT_EQ(parameters.value("pontos_entre_vidas_extras").toInt(), 50000);
    }
};

TEST_F(GenerateBundleTest, KitDataGivesDigestsTheRuntimeAccepts) {
    // Digests are checked both with a SHA256SUMS file and with the sums taken from the archive.
    // The cache folder is removed first so that each pass starts without it.
    for (const bool withSums : {true, false}) {
        SCOPED_TRACE(withSums ? "with SHA256SUMS" : "from the archive");
        folder_.remove("cache");
        kit_bundle::write_game_data(folder_.at("data"), kGeometry, withSums);
        std::string message;
        ASSERT_EQ(generate(true, &message), 0) << message;
        const QJsonObject dictionary = info();
        // MazzleAssetSHA256 must be the hex SHA-256 of the archive's bytes.
        EXPECT_EQ(dictionary.value("MazzleAssetSHA256").toString().toStdString(),
                  kit_bundle::sha256_hex(folder_.read_file("data/GameAssets.zip")));
        expect_parameters(dictionary);
        EXPECT_EQ(folder_.read_file("bundle/HDGeometry.json").size(), std::string(kGeometry).size());
        EXPECT_TRUE(folder_.exists("bundle/MazzleRidazo.png"));

        QString error;
        // runtime_root must accept the generated bundle before its unpacked files can be digested.
        const QString root = runtime_root(&error);
        ASSERT_FALSE(root.isEmpty()) << error.toStdString();
        const QJsonObject data = dictionary.value("MazzleDataSHA256").toObject();
        int digested = 0;
        // Each digested runtime file must have an entry that matches asset_digest of its unpacked
        // bytes. The final size check rules out extra entries.
        for (const RuntimeDataFile& file : kRuntimeDataFiles) {
            if (!file.digested) continue;
            ++digested;
            QFile unpacked(root + "/" + file.path);
            ASSERT_TRUE(unpacked.open(QIODevice::ReadOnly)) << file.path;
            EXPECT_EQ(data.value(file.path).toString(), asset_digest(unpacked.readAll())) << file.path;
        }
        EXPECT_EQ(data.size(), digested);
    }
}

TEST_F(GenerateBundleTest, BadDataStopsTheScriptNamingWhatIsWrong) {
    kit_bundle::write_game_data(folder_.at("data"), kGeometry, true);
    const std::vector<uint8_t> goodSums = folder_.read_file("data/SHA256SUMS");
    const std::string sums(goodSums.begin(), goodSums.end());
    // The first line is block-0's; its digest with one digit changed.
    std::string wrong = sums;
    // Changing the first character to a different digit leaves the line well formed but gives it
    // the wrong digest.
    wrong[0] = wrong[0] == '0' ? '1' : '0';
    // Drops the first line, which holds block-0's digest.
    std::string lacking = sums.substr(sums.find('\n') + 1);
    struct Row {
        const char* what;
        std::string sums;  // empty: no change
        const char* removed;
        const char* message;
    };
    const Row rows[] = {
        {"wrong digest", wrong, nullptr,
         "SHA256SUMS line 1 disagrees with GameAssets.zip: analysis/pef/loaded/block-0.bin"},
        {"malformed line", sums + "not a digest line\n", nullptr,
         "SHA256SUMS line 13 is malformed: not a digest line"},
        {"short digest", "abc  analysis/pef/loaded/block-0.bin\n", nullptr, "SHA256SUMS line 1 is malformed"},
        {"missing line", lacking, nullptr, "SHA256SUMS has no line for analysis/pef/loaded/block-0.bin"},
        {"missing geometry", "", "HDGeometry.json", "HDGeometry.json is missing"},
        {"missing archive", "", "GameAssets.zip", "GameAssets.zip is missing"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Rewrites good data before each row, so every row changes only one thing.
        kit_bundle::write_game_data(folder_.at("data"), kGeometry, true);
        if (!row.sums.empty()) folder_.write_text("data/SHA256SUMS", row.sums);
        if (row.removed != nullptr) folder_.remove(std::string("data/") + row.removed);
        std::string message;
        EXPECT_NE(generate(true, &message), 0);
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
    }
}

TEST_F(GenerateBundleTest, WithoutGameDataInfoHoldsOnlyTheParameters) {
    kit_bundle::write_game_data(folder_.at("data"), kGeometry, false);
    // A first run with data fills the bundle, so the run without data must also remove the archive
    // and the geometry left by that run.
    ASSERT_EQ(generate(true), 0);
    std::string message;
    ASSERT_EQ(generate(false, &message), 0) << message;
    const QJsonObject dictionary = info();
    EXPECT_EQ(dictionary.keys(), QStringList{"MazzleGameParameters"});
    expect_parameters(dictionary);
    EXPECT_FALSE(folder_.exists("bundle/GameAssets.zip"));
    EXPECT_FALSE(folder_.exists("bundle/HDGeometry.json"));
    // The icon is written whether or not game data is given.
    EXPECT_TRUE(folder_.exists("bundle/MazzleRidazo.png"));
}

}  // namespace
