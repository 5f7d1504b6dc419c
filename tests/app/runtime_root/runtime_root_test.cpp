// The runtime root: one unpack per archive digest, reused afterwards; values
// and archives that do not agree refused before anything is made; stale
// copies replaced and the leftovers of killed unpacks removed under the base
// folder's lock; concurrent unpacks sharing one.
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "tests/app/runtime_root/runtime_root_fixture.h"
#include "tests/kit/bundle/zip_builder.h"

namespace {

std::vector<uint8_t> small_archive() {
    return ZipBuilder()
        .folder("Runtime/")
        .file("Runtime/analysis/pef/loaded/block-0.bin", {1, 2, 3, 4})
        .file("Runtime/extracted/Mazzle Dorudo/Levels/Alpha", {5, 6})
        .build();
}

TEST_F(RuntimeRootTest, FirstCallMakesOneDigestFolderWithMarkerAndRuntime) {
    const std::vector<uint8_t> archive = small_archive();
    const std::string digest = kit_bundle::sha256_hex(archive);
    put_bundle(archive);
    QString error;
    const QString root = runtime_root(&error);
    EXPECT_EQ(root.toStdString(), base() + "/" + digest + "/Runtime") << error.toStdString();
    EXPECT_EQ(folder_.names("cache/MazzleRidazo"), std::vector<std::string>{digest});
    EXPECT_EQ(folder_.names("cache/MazzleRidazo/" + digest),
              (std::vector<std::string>{".complete", "Runtime"}));
    const std::vector<uint8_t> marker = folder_.read_file("cache/MazzleRidazo/" + digest + "/.complete");
    EXPECT_EQ(std::string(marker.begin(), marker.end()), digest);
    EXPECT_EQ(
        folder_.read_file("cache/MazzleRidazo/" + digest + "/Runtime/extracted/Mazzle Dorudo/Levels/Alpha"),
        (std::vector<uint8_t>{5, 6}));
    EXPECT_EQ(status_of(base()).st_mode & 07777, 0700u);
}

// Names are UTF-8 bytes whatever the process locale: an archiver marks them
// as UTF-8 or leaves them unmarked, and the unpacked file has the same name
// in the C locale as in a UTF-8 one. A system without C.UTF-8 reads them
// under the session's own locale: a UTF-8 one reads every name, any other
// only ASCII names, and refuses the rest for want of a UTF-8 locale, never
// converted and never as names that are not UTF-8. The thread's locale is
// the same after the unpack as before.
TEST_F(RuntimeRootTest, NamesUnpackAsTheirUtf8BytesInEveryLocale) {
    struct Row {
        const char* what;
        std::vector<uint8_t> archive;
        std::string unpacked;  // below the digest folder
    };
    const std::vector<uint8_t> text = {'o', 'l', 0xC3, 0xA1};
    const Row rows[] = {
        {"ASCII names", ZipBuilder().folder("Runtime/Levels/").file("Runtime/Levels/Alpha 1", text).build(),
         "Runtime/Levels/Alpha 1"},
        {"flagged accented name", ZipBuilder().file("Runtime/café.txt", text).build(), "Runtime/café.txt"},
        {"flagged names past the first plane, in an accented folder",
         ZipBuilder().folder("Runtime/Músicas/").file("Runtime/Músicas/𝄞 楽譜", text).build(),
         "Runtime/Músicas/𝄞 楽譜"},
        {"unflagged UTF-8 name", ZipBuilder().unflagged_file("Runtime/ação.txt", text).build(),
         "Runtime/ação.txt"},
    };
    const QString noUtf8Locale = QStringLiteral(": sem localidade UTF-8 para ler os nomes do arquivo");
    for (const bool withCUtf8 : {true, false}) {
        std::optional<ScopedSystemWithoutCUtf8> system;
        if (!withCUtf8) system.emplace();
        for (const char* locale : kProcessLocales) {
            const ScopedProcessLocale processLocale(locale);
            ASSERT_TRUE(processLocale.set()) << locale;
            for (const Row& row : rows) {
                SCOPED_TRACE(std::string(row.what) + " in the locale " + locale +
                             (withCUtf8 ? "" : " without C.UTF-8"));
                folder_.remove("cache");
                put_bundle(row.archive);
                const locale_t threadLocale = uselocale(locale_t(0));
                QString error;
                const QString root = runtime_root(&error);
                EXPECT_EQ(uselocale(locale_t(0)), threadLocale);
                const bool ascii = std::all_of(row.unpacked.begin(), row.unpacked.end(),
                                               [](char c) { return static_cast<unsigned char>(c) < 0x80; });
                if (withCUtf8 || std::string(locale) != "C" || ascii) {
                    EXPECT_FALSE(root.isEmpty()) << error.toStdString();
                    EXPECT_EQ(folder_.read_file("cache/MazzleRidazo/" + kit_bundle::sha256_hex(row.archive) +
                                                "/" + row.unpacked),
                              text);
                } else {
                    EXPECT_TRUE(root.isEmpty());
                    EXPECT_TRUE(error.startsWith(QStringLiteral("caminho recusado no arquivo: ")))
                        << error.toStdString();
                    EXPECT_TRUE(error.endsWith(noUtf8Locale)) << error.toStdString();
                    EXPECT_TRUE(folder_.names("cache/MazzleRidazo").empty());
                }
            }
        }
    }
}

TEST_F(RuntimeRootTest, SecondCallAnswersTheSamePathAndExtractsNothing) {
    put_bundle(small_archive());
    QString error;
    const QString first = runtime_root(&error);
    ASSERT_FALSE(first.isEmpty()) << error.toStdString();
    const std::string digestFolder = first.toStdString().substr(0, first.size() - 8);
    const struct stat before = status_of(digestFolder);
    const struct stat baseBefore = status_of(base());
    const struct stat fileBefore = status_of(first.toStdString() + "/analysis/pef/loaded/block-0.bin");
    usleep(20000);
    EXPECT_EQ(runtime_root(&error), first);
    const struct stat after = status_of(digestFolder);
    const struct stat fileAfter = status_of(first.toStdString() + "/analysis/pef/loaded/block-0.bin");
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    EXPECT_EQ(fileAfter.st_ino, fileBefore.st_ino);
    // No unpack folder was made and removed beside it.
    EXPECT_EQ(status_of(base()).st_mtim.tv_nsec, baseBefore.st_mtim.tv_nsec);
    EXPECT_EQ(status_of(base()).st_mtim.tv_sec, baseBefore.st_mtim.tv_sec);
    EXPECT_EQ(folder_.names("cache/MazzleRidazo").size(), 1u);
}

// Each is refused as an invalid archive, with a line naming the archive and
// one saying what is wrong with its digest value.
TEST_F(RuntimeRootTest, ValuesAndArchivesThatDisagreeAnswerNoneAndMakeNothing) {
    const std::vector<uint8_t> archive = small_archive();
    const std::string digest = kit_bundle::sha256_hex(archive);
    std::string upper = digest;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_FALSE(archive.empty());
    std::vector<uint8_t> changed = archive;
    changed.back() ^= 0x01;
    const auto value = [](const std::string& text) { return "{\"MazzleAssetSHA256\": \"" + text + "\"}"; };
    // The archive's path on a line of its own, which the alert keeps whole.
    const std::string invalid = "arquivo inválido\n    " + folder_.at("bundle/GameAssets.zip") + "\n";
    const std::string malformed =
        "MazzleAssetSHA256 inválido em Info.json (esperados 64 dígitos hexadecimais minúsculos)";
    const std::string missing = "MazzleAssetSHA256 ausente em Info.json";
    const std::string mismatch = "não corresponde a MazzleAssetSHA256 em Info.json";
    struct Row {
        const char* what;
        std::vector<uint8_t> archive;
        std::string info;   // Info.json
        std::string cause;  // the line below the first
    };
    const Row rows[] = {
        {"upper case", archive, value(upper), malformed},
        {"63 characters", archive, value(digest.substr(0, 63)), malformed},
        {"65 characters", archive, value(digest + "0"), malformed},
        {"empty value", archive, value(""), malformed},
        {"not hexadecimal", archive, value(digest.substr(0, 63) + "g"), malformed},
        {"a number", archive, "{\"MazzleAssetSHA256\": 7}", malformed},
        {"no key", archive, "{\"MazzleDataFolder\": \"Kit\"}", missing},
        {"no Info.json object", archive, "[]", missing},
        {"last byte changed", changed, value(digest), mismatch},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        folder_.write_file("bundle/GameAssets.zip", row.archive);
        folder_.write_text("bundle/Info.json", row.info);
        QString error = QStringLiteral("left over");
        EXPECT_TRUE(runtime_root(&error).isEmpty());
        EXPECT_EQ(error.toStdString(), invalid + row.cause);
        EXPECT_FALSE(folder_.exists("cache"));
    }
    // A missing archive answers none without a description: the application
    // names the missing data itself.
    folder_.remove("bundle/GameAssets.zip");
    QString error = QStringLiteral("left over");
    EXPECT_TRUE(runtime_root(&error).isEmpty());
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_FALSE(folder_.exists("cache"));
}

TEST_F(RuntimeRootTest, StaleOrMarkerlessDestinationsAreReplacedAndAnswered) {
    const std::vector<uint8_t> archive = small_archive();
    const std::string digest = kit_bundle::sha256_hex(archive);
    put_bundle(archive);
    struct Row {
        const char* what;
        const char* marker;  // null: no marker
    };
    const Row rows[] = {{"trailing newline", "\n"}, {"other digest", "0"}, {"no marker", nullptr}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        folder_.remove("cache");
        folder_.make_folder("cache");
        folder_.make_folder("cache/MazzleRidazo");
        folder_.make_folder("cache/MazzleRidazo/" + digest);
        folder_.make_folder("cache/MazzleRidazo/" + digest + "/Runtime");
        folder_.write_text("cache/MazzleRidazo/" + digest + "/Runtime/old", "stale");
        if (row.marker != nullptr)
            folder_.write_text("cache/MazzleRidazo/" + digest + "/.complete", digest + row.marker);
        QString error;
        const QString root = runtime_root(&error);
        EXPECT_EQ(root.toStdString(), base() + "/" + digest + "/Runtime") << error.toStdString();
        const std::vector<uint8_t> marker = folder_.read_file("cache/MazzleRidazo/" + digest + "/.complete");
        EXPECT_EQ(std::string(marker.begin(), marker.end()), digest);
        EXPECT_FALSE(folder_.exists("cache/MazzleRidazo/" + digest + "/Runtime/old"));
        EXPECT_TRUE(
            folder_.exists("cache/MazzleRidazo/" + digest + "/Runtime/analysis/pef/loaded/block-0.bin"));
        EXPECT_EQ(folder_.names("cache/MazzleRidazo"), std::vector<std::string>{digest});
    }
}

TEST_F(RuntimeRootTest, EntriesUpTo64ComponentsDeepAreUnpacked) {
    std::string path = "Runtime";
    for (int i = 1; i < 64; ++i) path += "/d";
    const std::vector<uint8_t> archive = ZipBuilder().file(path, {9}).build();
    put_bundle(archive);
    QString error;
    ASSERT_FALSE(runtime_root(&error).isEmpty()) << error.toStdString();
    EXPECT_EQ(folder_.read_file("cache/MazzleRidazo/" + kit_bundle::sha256_hex(archive) + "/" + path),
              std::vector<uint8_t>{9});
}

// A kill, a crash or a power cut during an unpack leaves its ".unpack-"
// folder, and during a replacement its ".stale-" one.
TEST_F(RuntimeRootTest, LeftoverUnpackAndStaleFoldersAreRemovedWithoutFollowingLinks) {
    folder_.make_folder("outside");
    folder_.write_text("outside/kept", "kept");
    folder_.make_folder("cache");
    folder_.make_folder("cache/MazzleRidazo");
    for (const char* leftover : {".unpack-a1b2c3", ".stale-d4e5f6"}) {
        const std::string at = std::string("cache/MazzleRidazo/") + leftover;
        folder_.make_folder(at);
        folder_.make_folder(at + "/Runtime");
        folder_.write_text(at + "/Runtime/partial", "partial");
    }
    folder_.make_symlink(folder_.at("outside"), "cache/MazzleRidazo/.unpack-link00");
    folder_.make_folder("cache/MazzleRidazo/unrelated");
    const std::vector<uint8_t> archive = small_archive();
    const std::string digest = kit_bundle::sha256_hex(archive);
    put_bundle(archive);
    QString error;
    const QString root = runtime_root(&error);
    ASSERT_FALSE(root.isEmpty()) << error.toStdString();
    EXPECT_EQ(folder_.names("cache/MazzleRidazo"), (std::vector<std::string>{digest, "unrelated"}));
    EXPECT_EQ(folder_.names("outside"), std::vector<std::string>{"kept"});

    // With the copy in place no unpack follows: the next launch sweeps, but
    // not while another process holds the lock (it may be unpacking).
    folder_.make_folder("cache/MazzleRidazo/.stale-g7h8i9");
    folder_.write_text("cache/MazzleRidazo/.stale-g7h8i9/old", "old");
    const int other = folder_.open_folder("cache/MazzleRidazo");
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    EXPECT_EQ(runtime_root(&error), root);
    EXPECT_TRUE(folder_.exists("cache/MazzleRidazo/.stale-g7h8i9/old"));
    close(other);
    EXPECT_EQ(runtime_root(&error), root);
    EXPECT_EQ(folder_.names("cache/MazzleRidazo"), (std::vector<std::string>{digest, "unrelated"}));
}

TEST_F(RuntimeRootTest, TwoForkedProcessesUnpackingTogetherShareOneFolder) {
    // Big enough that both are still unpacking when the other starts.
    ZipBuilder zip;
    for (int i = 0; i < 200; ++i)
        zip.file("Runtime/files/f" + std::to_string(i), std::vector<uint8_t>(4096, static_cast<uint8_t>(i)));
    const std::vector<uint8_t> archive = zip.build();
    const std::string digest = kit_bundle::sha256_hex(archive);
    put_bundle(archive);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t children[2];
    for (pid_t& child : children) {
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            char go = 0;
            const bool started = read(ready[0], &go, 1) == 1;
            QString error;
            const QString root = runtime_root(&error);
            _exit(started && root.toStdString() == base() + "/" + digest + "/Runtime" ? 0 : 1);
        }
    }
    close(ready[0]);
    ASSERT_EQ(write(ready[1], "gg", 2), 2);  // both start at once
    close(ready[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(folder_.names("cache/MazzleRidazo"), std::vector<std::string>{digest});
    EXPECT_EQ(folder_.names("cache/MazzleRidazo/" + digest + "/Runtime/files").size(), 200u);
}

}  // namespace
