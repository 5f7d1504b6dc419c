// Preparation on the kit game's bundle: the boot to the main loop's wait,
// each step's failure message, the data folder and the lock, the block room,
// and the teardown that gives everything back.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "app/audio/audio_null_engine.h"
#include "app/host/probe_audio.h"
#include "tests/app/host/probe_kit_fixture.h"
#include "tests/platform/durability_model.h"
#include "tests/platform/fault_injection.h"

namespace {

// Path, inside the unpacked runtime root, of a loaded block that the fault rows alter, either by a
// changed byte or by a missing digest. The same path must appear in the "Hash inesperado"
// messages.
constexpr const char* kBlock1 = "analysis/pef/loaded/block-1.bin";
constexpr const char* kFork = "analysis/raw-forks/Mazzle Dorudo/Mazzle Dorudo.rsrc";

// Flips the lowest bit of one byte where it stands: the stream opens for reading and writing
// without truncation, so the file keeps its length and every other byte. Get and put each need
// their own seek, because reading moves the position past the byte.
void change_byte(const std::string& path, long offset) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(offset);
    const char old = static_cast<char>(file.get());
    file.seekp(offset);
    file.put(static_cast<char>(old ^ 0x01));
}

// Shrinks or grows the file to exactly `size` bytes. The ASSERT ends only this helper, not the
// calling test, so callers go on even if the resize failed.
void resize_file(const std::string& path, off_t size) {
    ASSERT_EQ(truncate(path.c_str(), size), 0) << path;
}

// A full live-play preparation on the kit bundle. The run must stop at the exact program counter,
// link register and stop address listed below, and it must keep its borrowed resources and a held
// lock.
TEST_F(HostKitTest, TheKitBootsToItsMainLoopWaitInLivePlay) {
    KitServices* services = nullptr;
    auto probe = host(0, QString::fromStdString(folder_.at("data")), &services);
    ASSERT_EQ(prepared(*probe), "");
    EXPECT_TRUE(probe->_prepared);
    EXPECT_EQ(probe->_control.pc, 0x10028A98u);
    EXPECT_EQ(probe->_state.lr, 0x100033FCu);
    EXPECT_EQ(probe->_control.stop, 0xFACE0001u);
    // Five resources stay borrowed after preparation: the fork, the identity image and three
    // pictures. Releasing any of them early changes this count.
    EXPECT_EQ(probe->_borrowed.size(), 5u) << "fork, identity image and three pictures are kept";
    ASSERT_NE(services->audio, nullptr);
    EXPECT_GE(services->audio->volume, 0.0f);
    EXPECT_LE(services->audio->volume, 1.0f);
    // With no reports folder given, reports go to "Diagnostics" inside the data folder.
    EXPECT_EQ(probe->_reports.toStdString(), folder_.at("data/Diagnostics"));
    EXPECT_TRUE(folder_.exists("data/.session.lock"));
}

// Builds the host with the application's own bundle services rather than KitServices. This checks
// that audio is wired to the silent engine, because the tests have no device.
TEST_F(HostKitTest, TheApplicationsOwnServicesConnectAudioOnTheSilentEngine) {
    RecordingProbeHost probe(0, QString::fromStdString(folder_.at("data")), std::nullopt,
                             probe_bundle_services(bundle()), std::make_unique<RecordingPrompter>());
    ::testing::internal::CaptureStderr();
    // Preparation's stderr is captured and thrown away, so the audio start-up output does not
    // reach the test log.
    const std::string failure = prepared(probe);
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(failure, "");
    // The audio host must be the classic probe audio. A null result from the cast means another
    // kind was connected.
    auto* audio = dynamic_cast<ProbeClassicAudio*>(probe._audioHost.get());
    ASSERT_NE(audio, nullptr);
    EXPECT_NE(dynamic_cast<NullAudioEngine*>(&audio->host().engine()), nullptr) << "no device in the tests";
    EXPECT_NE(audio->host().driver(), nullptr) << "the game's stream plays";
    EXPECT_EQ(audio->failureCode(), 0);
}

// One failure case: a label for the trace, an action that breaks one input before preparation, and
// the exact message preparation must return.
struct FaultRow {
    const char* name;
    std::function<void(HostKitTest&, const std::string& root, KitServices&)> arrange;
    std::string message;
};

// Each row breaks one input of preparation on a fresh runtime root and its own data folder. The
// test then checks that preparation returns that step's message and does not mark itself prepared.
TEST_F(HostKitTest, EachStepFailsWithItsMessage) {
    const std::string root = unpack();
    const FaultRow rows[] = {
        {"a changed byte", [](auto&, const std::string& r, auto&) { change_byte(r + "/" + kBlock1, 7); },
         std::string("Hash inesperado: ") + kBlock1},
        {"an upper-case digest",
         [](auto&, const std::string&, KitServices& s) {
             // Takes the bundle's real digest and upper-cases it. The digest still names the right
             // data, but the check compares it case-sensitively, so the fork is refused as an
             // unexpected hash.
             s.digests[kFork] = s.inner->dataDigest(kFork).toUpper();
         },
         std::string("Hash inesperado: ") + kFork},
        {"no digest in the bundle",
         [](auto&, const std::string&, KitServices& s) { s.digests[kBlock1] = QString(); },
         std::string("Hash inesperado: ") + kBlock1},
        {"a missing identity image",
         [](auto&, const std::string& r, auto&) {
             // Removing the identity image makes the read fail with the system's reason, which is
             // carried word for word into the message.
             unlink((r + "/analysis/pef/live-images/MOD.ppcc").c_str());
         },
         "Falha ao ler analysis/pef/live-images/MOD.ppcc: No such file or directory"},
        {"a picture one byte short",
         [](auto&, const std::string& r, auto&) {
             // The picture loses one byte of its expected length. The loader refuses short
             // pictures as a group, under the opening-images message.
             resize_file(r + "/analysis/pef/live-images/1.rgba", 171647);
         },
         "Imagens de abertura indisponíveis"},
        {"no game folder",
         [](auto&, const std::string& r, auto&) {
             // Moving the extracted game folder away makes its lookup fail. The message names the
             // full expected path on its own line, followed by the system's reason.
             rename((r + "/extracted/Mazzle Dorudo").c_str(), (r + "/extracted/elsewhere").c_str());
         },
         "Pasta extraída do jogo indisponível\n" + root +
             "/extracted/Mazzle Dorudo: No such file or directory"},
        {"audio refused", [](auto&, const std::string&, KitServices& s) { s.refuseAudio = 2; },
         "Saída de áudio indisponível"},
    };
    // Rows run in order inside one test. Anything a row changes in the cache or the services must
    // be undone or rebuilt before the next row.
    for (const FaultRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh copy of the runtime root for every row.
        ASSERT_EQ(system(("rm -rf '" + folder_.at("cache") + "'").c_str()), 0);
        const std::string fresh = unpack();
        // The rebuilt root must sit at the same path, because the messages above were built from
        // the first `root`.
        ASSERT_EQ(fresh, root);
        KitServices* services = nullptr;
        // The row's index from pointer arithmetic gives each row its own data folder: "data-0" for
        // the first row, "data-6" for the seventh. No row then finds a preferences file left by
        // another.
        const std::string data = std::string("data-") + std::to_string(&row - rows);
        auto probe = host(1, QString::fromStdString(folder_.at(data)), &services);
        // The damage is applied after the host is built but before prepare() runs. That way the
        // services and files are changed exactly when preparation reads them.
        row.arrange(*this, root, *services);
        EXPECT_EQ(prepared(*probe), row.message);
        EXPECT_FALSE(probe->_prepared);
    }
}

// The test game keeps its preferences and scores apart from the real game's
// however the program is started: its bundle names its own data folder.
TEST_F(HostKitTest, InNormalPlayTheKitKeepsItsDataInItsOwnFolder) {
    // No data folder is given, so the host derives the default one from the bundle's Info.json
    // under the test's share folder.
    auto probe = host(0, std::nullopt);
    ASSERT_EQ(prepared(*probe), "");
    EXPECT_EQ(probe->_prefsPath.toStdString(), folder_.at("share/MazzleRidazoKit"));
    EXPECT_TRUE(folder_.exists("share/MazzleRidazoKit/.session.lock"));
    // The real game's folder name must never be created by the kit.
    EXPECT_FALSE(folder_.exists("share/MazzleRidazo"));
    // The first host is destroyed before the bundle is edited and a second host is built.
    probe.reset();

    // A name that is not one folder's fails as the data folder does.
    std::vector<uint8_t> info = folder_.read_file("bundle/Info.json");
    // Swaps the quoted folder name in Info.json for one that climbs out of the share folder. The
    // name is no longer a single folder, and the data-folder step must refuse it.
    std::string text(info.begin(), info.end());
    const std::string kitName = "\"MazzleRidazoKit\"";
    text.replace(text.find(kitName), kitName.size(), "\"../MazzleRidazo\"");
    folder_.write_text("bundle/Info.json", text);
    auto misnamed = host(0, std::nullopt);
    EXPECT_EQ(prepared(*misnamed),
              "Pasta de pontuações indisponível\nMazzleDataFolder inválido no Info.json");
    // Refusal happens before anything is made, so the folder the bad name points at does not
    // appear.
    EXPECT_FALSE(folder_.exists("share/MazzleRidazo"));
}

// Flipping one byte of a picture while keeping its length still prepares. By contrast, the same
// change to block-1 above fails with the hash message.
TEST_F(HostKitTest, AChangedPictureOfTheRightLengthLoads) {
    const std::string root = unpack();
    change_byte(root + "/analysis/pef/live-images/0.rgba", 100);
    auto probe = host(1, QString::fromStdString(folder_.at("data")));
    EXPECT_EQ(prepared(*probe), "");
}

// The archive's line stays as it always was; when the archive is there but
// its digest value does not vouch for it, the archive's path follows on a
// whole line and a last line names the key. A missing archive keeps the one line: the missing-data note at
// start-up names it.
TEST_F(HostKitTest, AnArchiveTheBundleDoesNotVouchForFailsTheRuntimeRoot) {
    const std::string archive = folder_.at("bundle/GameAssets.zip");
    const std::vector<uint8_t> archiveBytes = folder_.read_file("bundle/GameAssets.zip");
    const std::vector<uint8_t> infoBytes = folder_.read_file("bundle/Info.json");
    const std::string info(infoBytes.begin(), infoBytes.end());
    // The real digest is computed from the archive's bytes, so `replaced` can find its text inside
    // Info.json and swap it out.
    const std::string digest = kit_bundle::sha256_hex(archiveBytes);
    const std::string failure = "Não foi possível preparar os dados incluídos no app: arquivo inválido";
    // Returns a copy of Info.json with the archive's digest replaced. The original `info` text is
    // kept for restoring before each row.
    const auto replaced = [&info, &digest](const std::string& with) {
        std::string changed = info;
        changed.replace(changed.find(digest), digest.size(), with);
        return changed;
    };
    struct Row {
        const char* what;
        std::function<void()> arrange;
        std::string message;
    };
    // One row leaves only the one-line failure because the archive is missing. The other three
    // keep the archive but break its digest in Info.json: a wrong but well-formed digest of 64
    // 'a's, a digest one character short (63), or no Info.json at all.
    const Row rows[] = {
        {"no archive", [&] { unlink(archive.c_str()); }, failure},
        {"another archive's digest",
         [&] { folder_.write_text("bundle/Info.json", replaced(std::string(64, 'a'))); },
         failure + "\n    " + archive + "\nnão corresponde a MazzleAssetSHA256 em Info.json"},
        {"a digest cut short", [&] { folder_.write_text("bundle/Info.json", replaced(digest.substr(1))); },
         failure + "\n    " + archive +
             "\nMazzleAssetSHA256 inválido em Info.json (esperados 64 dígitos hexadecimais minúsculos)"},
        {"no Info.json", [&] { unlink(folder_.at("bundle/Info.json").c_str()); },
         failure + "\n    " + archive + "\nMazzleAssetSHA256 ausente em Info.json"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Both bundle files are rewritten before each row, because every row's action deletes or
        // edits one of them.
        folder_.write_file("bundle/GameAssets.zip", archiveBytes);
        folder_.write_text("bundle/Info.json", info);
        row.arrange();
        const std::string data = std::string("data-") + std::to_string(&row - rows);
        auto probe = host(1, QString::fromStdString(folder_.at(data)));
        EXPECT_EQ(prepared(*probe), row.message);
        // The data and reports folders are held before the archive is checked, so even an archive
        // failure has a reports folder to name.
        EXPECT_EQ(probe->_reports.toStdString(), folder_.at(data + "/Diagnostics"))
            << "the folders are held first, so the failure has a reports folder";
        // A refused archive is never unpacked into the runtime root in the cache.
        EXPECT_FALSE(folder_.exists("cache/MazzleRidazo"));
    }
}

// The data folder is checked and locked before the reports folder inside it
// is made, so its failure is its own.
TEST_F(HostKitTest, ALinkedDataFolderFailsBeforeTheReportsFolderIsMade) {
    // "data" is a symbolic link to a real folder. The link must be refused as itself, before the
    // lock file or Diagnostics is made through it.
    folder_.make_folder("real");
    folder_.make_symlink(folder_.at("real"), "data");
    auto probe = host(1, QString::fromStdString(folder_.at("data")));
    EXPECT_EQ(prepared(*probe),
              "Pasta de pontuações indisponível\n" + folder_.at("data") + ": é um link simbólico");
    EXPECT_FALSE(folder_.exists("real/Diagnostics"));
    EXPECT_FALSE(folder_.exists("real/.session.lock"));
    // The reports path stays empty because the failure came before a reports folder was held.
    EXPECT_TRUE(probe->_reports.isEmpty()) << "nothing is reported in a folder the run does not hold";
}

// The second boot reopens the preferences file the first one made.
TEST_F(HostKitTest, ALaterRunOverTheSameDataFolderBootsAgain) {
    // Each iteration builds a new host over the same folder. The first run makes the preferences
    // file; the second must boot by reading it back.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        auto probe = host(0, QString::fromStdString(folder_.at("data")));
        EXPECT_EQ(prepared(*probe), "") << std::hex << probe->_control.pc << " lr " << probe->_state.lr;
    }
}

// A preferences file the runtime does not recognise stops the boot with a
// message naming it, and the file is left exactly as it was.
TEST_F(HostKitTest, ADamagedPreferencesFileIsNamedAndLeftAsItWas) {
    const std::string data = folder_.at("data");
    const std::string file = data + "/Mazzle Data";
    // A clean first boot creates the preferences file. The temporary host is destroyed at the end
    // of this statement.
    ASSERT_EQ(prepared(*host(0, QString::fromStdString(data))), "");
    ASSERT_TRUE(folder_.exists("data/Mazzle Data"));
    struct Damage {
        const char* what;
        void (*apply)(const std::string&);
    };
    const Damage damages[] = {
        {"a map byte changed", [](const std::string& path) { change_byte(path, 1830); }},
        {"cut short", [](const std::string& path) { resize_file(path, 900); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        damage.apply(file);
        // The snapshot is taken after the damage. Comparing it afterwards shows that the refused
        // boot neither repaired nor rewrote the file.
        const std::vector<uint8_t> before = folder_.read_file("data/Mazzle Data");
        EXPECT_EQ(prepared(*host(0, QString::fromStdString(data))),
                  "Arquivo de preferências danificado ou ilegível: " + file);
        EXPECT_EQ(folder_.read_file("data/Mazzle Data"), before);
    }
}

// The first host is still alive and holding the data folder's lock when the second one prepares.
// The second must be refused with the other-session message naming the folder.
TEST_F(HostKitTest, ASecondInstanceOverTheSameDataFolderIsRefused) {
    auto first = host(0, QString::fromStdString(folder_.at("data")));
    ASSERT_EQ(prepared(*first), "");
    auto second = host(0, QString::fromStdString(folder_.at("data")));
    EXPECT_EQ(prepared(*second),
              "Outra sessão do Mazzle está usando estas pontuações\n" + folder_.at("data"));
}

// Only a lock another process holds is another session; a lock file that
// cannot be opened or made is the data folder's own failure, named with its
// cause, and it comes before anything is made inside the folder.
TEST_F(HostKitTest, ALockFileThatCannotBeMadeIsTheDataFoldersFailure) {
    // Each row puts something unusable at the lock file's place. The expected message is the lock
    // file's path followed by the row's cause.
    struct Row {
        const char* name;
        std::function<void(FaultInjection&)> arrange;
        const char* cause;
    };
    const Row rows[] = {
        // As a folder of mode 555 answers a user other than root: nothing
        // can be made in it, neither the lock file nor "Diagnostics".
        {"a folder the user cannot write",
         [](FaultInjection& faults) {
             // Every file-system call passes through this hook before it runs. Only opening
             // ".session.lock" and creating a folder whose path ends in "/Diagnostics" are made to
             // fail with EACCES.
             faults.before([&faults](FsOp op, const std::string& name) {
                 // Twelve is the length of "/Diagnostics", so this is a suffix test on the whole
                 // path given to mkdirat.
                 const bool diagnostics = name.size() > 12 && name.substr(name.size() - 12) == "/Diagnostics";
                 if ((op == FsOp::Openat && name == ".session.lock") || (op == FsOp::Mkdirat && diagnostics))
                     faults.fail(op, 1, EACCES);
             });
         },
         ": Permission denied"},
        {"a folder in the lock file's place",
         [this](FaultInjection&) { folder_.make_folder("data/.session.lock"); }, ": Is a directory"},
        {"a link in the lock file's place",
         [this](FaultInjection&) {
             // The link points at an existing regular file. It must still be refused for being a
             // link, not followed.
             folder_.write_text("elsewhere", "");
             folder_.make_symlink(folder_.at("elsewhere"), "data/.session.lock");
         },
         ": é um link simbólico"},
        {"a link to a missing target in the lock file's place",
         [this](FaultInjection&) { folder_.make_symlink(folder_.at("nowhere"), "data/.session.lock"); },
         ": é um link simbólico para um destino inexistente"},
    };
    // The runtime root is unpacked once. The rows change only the data folder.
    unpack();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The data folder is removed and remade empty for each row, so a folder or link left at
        // the lock file's place by an earlier row cannot decide a later one.
        ASSERT_EQ(system(("rm -rf '" + folder_.at("data") + "'").c_str()), 0);
        folder_.make_folder("data");
        auto probe = host(0, QString::fromStdString(folder_.at("data")));
        // The injector is a new object each row, and its hook is installed only after the host is
        // built.
        FaultInjection faults;
        row.arrange(faults);
        EXPECT_EQ(prepared(*probe),
                  "Pasta de pontuações indisponível\n" + folder_.at("data/.session.lock") + row.cause);
        EXPECT_FALSE(probe->_prepared);
        EXPECT_FALSE(folder_.exists("data/Diagnostics"));
        // "nowhere" is the target of the dangling link. Following the link while creating the lock
        // file would make it appear.
        EXPECT_FALSE(folder_.exists("nowhere")) << "nothing is made through a link";
    }
}

// An empty folder on the command line (an unset shell variable) fails as
// that folder; the default folders are never made in its place.
TEST_F(HostKitTest, AnEmptyFolderOnTheCommandLineIsThatFoldersFailure) {
    // An empty string given on the command line is kept apart from no option at all (nullopt).
    // Only the second may fall back to a default folder.
    struct Row {
        const char* name;
        VerifyMode mode;
        std::optional<QString> data;
        std::optional<QString> reports;
        const char* message;
    };
    const QString data = QString::fromStdString(folder_.at("data"));
    const Row rows[] = {
        {"--data \"\"", 0, QString(""), std::nullopt,
         "Pasta de pontuações indisponível\n--data com um caminho vazio"},
        {"--data \"\" in a verification run", 1, QString(""), std::nullopt,
         "Pasta de pontuações indisponível\n--data com um caminho vazio"},
        {"--reports \"\"", 0, data, QString(""),
         "Pasta de diagnóstico indisponível\n--reports com um caminho vazio"},
    };
    unpack();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingProbeHost probe(row.mode, row.data, row.reports, std::make_unique<KitServices>(bundle()),
                                 std::make_unique<RecordingPrompter>());
        EXPECT_EQ(prepared(probe), row.message);
        EXPECT_FALSE(probe._temporaryPrefs);
        EXPECT_FALSE(folder_.exists("share/MazzleRidazo")) << "the default data folder";
        EXPECT_FALSE(folder_.exists("data/Diagnostics")) << "the default reports folder";
    }
}

// A folder that cannot be had names the folder and the system's reason on
// a line below the message, which stays as it is.
TEST_F(HostKitTest, AFolderFailureNamesItsCause) {
    struct Row {
        const char* name;
        std::optional<QString> data;
        std::optional<QString> reports;
        std::function<void(FaultInjection&)> arrange;
        std::string message;
    };
    const std::string data = folder_.at("data");
    const QString dataText = QString::fromStdString(data);
    const QString reportsText = QString::fromStdString(folder_.at("reports"));
    // The folders of a path are made by their whole paths.
    const auto failMade = [](const std::string& folder, int error) {
        return [folder, error](FaultInjection& faults) {
            faults.before([&faults, folder, error](FsOp op, const std::string& name) {
                if (op == FsOp::Mkdirat && name == folder) faults.fail(FsOp::Mkdirat, 1, error);
            });
        };
    };
    const Row rows[] = {
        {"a data home that is not UTF-8", std::nullopt, std::nullopt,
         [](FaultInjection&) { setenv("XDG_DATA_HOME", "/tmp/caf\xe9", 1); },
         "Pasta de pontuações indisponível\ncaminho de XDG_DATA_HOME não está em UTF-8"},
        {"a read-only file system", dataText, std::nullopt, failMade(data, EROFS),
         "Pasta de pontuações indisponível\n" + data + ": Read-only file system"},
        {"no space for the reports folder", dataText, std::nullopt, failMade(data + "/Diagnostics", ENOSPC),
         "Pasta de diagnóstico indisponível\n" + data + "/Diagnostics: No space left on device"},
        {"a reports folder another session holds", dataText, reportsText,
         [this](FaultInjection&) {
             // Creates the reports folder and an empty lock file. The lock itself is taken below
             // by the test, standing in for another session.
             folder_.make_folder("reports");
             folder_.write_text("reports/.session.lock", "");
         },
         "Outra sessão do Mazzle está usando esta pasta de diagnóstico\n" + folder_.at("reports")},
        // A link whose target is missing: making the folder finds the name
        // taken and no folder behind it.
        {"a data folder that is a link to a missing target", dataText, std::nullopt,
         [this](FaultInjection&) { folder_.make_symlink(folder_.at("nowhere"), "data"); },
         "Pasta de pontuações indisponível\n" + data + ": é um link simbólico para um destino inexistente"},
        {"a reports folder below a link to a missing target", dataText,
         QString::fromStdString(folder_.at("via/reports")),
         [this](FaultInjection&) { folder_.make_symlink(folder_.at("nowhere"), "via"); },
         "Pasta de diagnóstico indisponível\n" + folder_.at("via") +
             ": é um link simbólico para um destino inexistente"},
    };
    unpack();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set again at the start of every row, so the first row's setenv in its action does not
        // carry into the rows after it.
        ScopedEnvironment home("XDG_DATA_HOME", folder_.at("share").c_str());
        RecordingProbeHost probe(0, row.data, row.reports, std::make_unique<KitServices>(bundle()),
                                 std::make_unique<RecordingPrompter>());
        FaultInjection faults;
        row.arrange(faults);
        // The other session's lock, held for the row's length where the row made its file.
        const int other = open(folder_.at("reports/.session.lock").c_str(), O_RDWR | O_CLOEXEC);
        if (other >= 0) {
            // LOCK_NB must succeed at once, because nothing else holds the file yet. The host's
            // later try then finds it taken.
            ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
        }
        EXPECT_EQ(prepared(probe), row.message);
        EXPECT_TRUE(probe._reports.isEmpty()) << "no reports folder is held";
        // Closing the descriptor drops the flock before cleanup and the next row.
        if (other >= 0) close(other);
        EXPECT_FALSE(folder_.exists("nowhere")) << "nothing is made through a link";
        // Removes everything a row may have made, including links, so each row starts without a
        // data folder, reports folder or "via" link.
        ASSERT_EQ(system(("rm -rf '" + data + "' '" + folder_.at("reports") + "' '" + folder_.at("via") + "'")
                             .c_str()),
                  0);
    }
}

// A reports folder that is the data folder itself is held by the data
// folder's lock: the run does not take a second lock on it from itself.
TEST_F(HostKitTest, AReportsFolderThatIsTheDataFolderIsHeldByItsLock) {
    const QString data = QString::fromStdString(folder_.at("data"));
    RecordingProbeHost probe(1, data, data, std::make_unique<KitServices>(bundle()),
                             std::make_unique<RecordingPrompter>());
    ASSERT_EQ(prepared(probe), "");
    EXPECT_EQ(probe._reports, data);
    // flock locks belong to an open file description, so a second open of the same lock file would
    // conflict with the process's own lock. The run therefore opens no reports lock (-1) and
    // relies on the data folder's lock.
    EXPECT_EQ(probe._reportsLockFD, -1);
}

TEST_F(HostKitTest, ANestedDataFolderIsMadePrivateAndAnExistingOneKeepsItsMode) {
    const std::string nested = folder_.at("a/b/data");
    auto probe = host(0, QString::fromStdString(nested));
    {
        // Every folder made for the user's data is on disk before the step
        // that made it answers: the caches base, the data folder with its
        // parents, the reports folder.
        DurabilityModel model;
        // Preparation runs while the durability model is watching, so every folder it creates and
        // every missing sync is recorded.
        ASSERT_EQ(prepared(*probe), "");
        const std::vector<std::string> made = model.made();
        for (const char* folder :
             {"cache", "cache/MazzleRidazo", "a", "a/b", "a/b/data", "a/b/data/Diagnostics"})
            EXPECT_NE(std::find(made.begin(), made.end(), folder_.at(folder)), made.end()) << folder;
        // No made folder is left without a sync by the time preparation returns.
        EXPECT_EQ(model.unsynced(), std::vector<std::string>{});
    }
    for (const char* made : {"a", "a/b", "a/b/data"}) {
        struct stat status {};
        ASSERT_EQ(stat(folder_.at(made).c_str(), &status), 0);
        // Folders the run creates, the parents included, get mode 0700 whatever the umask.
        EXPECT_EQ(status.st_mode & 07777, 0700u) << made;
    }
    // Tears down the first host, releasing its lock, before the second host prepares.
    probe->applicationWillTerminate();
    folder_.make_folder("open");
    // Sets an explicit 0755 so the check below does not depend on the umask that make_folder ran
    // under.
    chmod(folder_.at("open").c_str(), 0755);
    auto other = host(0, QString::fromStdString(folder_.at("open")));
    ASSERT_EQ(prepared(*other), "");
    struct stat status {};
    ASSERT_EQ(stat(folder_.at("open").c_str(), &status), 0);
    // An existing folder's mode is left untouched, not tightened to 0700.
    EXPECT_EQ(status.st_mode & 07777, 0755u);
}

// A run killed in mid-write leaves the atomic writer's temporary file; the
// next run removes those it finds in its own folders once it holds the lock,
// and nothing else.
TEST_F(HostKitTest, TheWritersLeftoversGoAtStartAndNothingElse) {
    // A leftover-shaped name: the writer's prefix, an eight-character middle part and ".tmp". It
    // is put in each of the run's folders next to a ".mazzle-note.tmp" that must survive.
    const char* const leftover = ".mazzle-0badf00d.tmp";
    const char* const folders[] = {"data", "data/Levels", "reports"};
    folder_.make_folder("data");
    folder_.make_folder("data/Levels");
    folder_.make_folder("reports");
    folder_.make_folder("elsewhere");
    for (const char* folder : folders) {
        folder_.write_file(std::string(folder) + "/" + leftover, {1, 2});
        folder_.write_file(std::string(folder) + "/.mazzle-note.tmp", {3});
    }
    // A copy outside the run's folders, with content {4}. It is the target of the link below and
    // must come through unchanged.
    folder_.write_file(std::string("elsewhere/") + leftover, {4});
    // A link with a leftover-shaped name in the run's folder. It must stay, and removing it must
    // not reach through to its target.
    folder_.make_symlink(folder_.at(std::string("elsewhere/") + leftover),
                         "data/Levels/.mazzle-00000001.tmp");
    auto probe = std::make_unique<RecordingProbeHost>(
        0, QString::fromStdString(folder_.at("data")), QString::fromStdString(folder_.at("reports")),
        std::make_unique<KitServices>(bundle()), std::make_unique<RecordingPrompter>());
    ASSERT_EQ(prepared(*probe), "");
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(folder_.exists(std::string(folder) + "/" + leftover));
        EXPECT_TRUE(folder_.exists(std::string(folder) + "/.mazzle-note.tmp"));
    }
    struct stat status {};
    // lstat looks at the link itself, so success means the link, not just its target, still
    // exists.
    EXPECT_EQ(lstat(folder_.at("data/Levels/.mazzle-00000001.tmp").c_str(), &status), 0) << "a link stays";
    EXPECT_EQ(folder_.read_file(std::string("elsewhere/") + leftover), std::vector<uint8_t>{4});
}

TEST_F(HostKitTest, ABlockEndingAtTheEndOfGuestMemoryLoadsAndOneByteMoreDoesNot) {
    constexpr const char* kBlock = "analysis/pef/music-plugins/MOD-relocated/block-2.bin";
    constexpr uint32_t kOffset = 0x202840;
    for (const char* made : {"root", "root/analysis", "root/analysis/pef", "root/analysis/pef/music-plugins",
                             "root/analysis/pef/music-plugins/MOD-relocated"})
        folder_.make_folder(made);
    KitServices* services = nullptr;
    // The host is built in mode 1 without prepare(). Its root and guest state are then pointed at
    // fixture memory so loadBlock can be called directly.
    auto probe = host(1, std::nullopt, &services);
    probe->_root = QString::fromStdString(folder_.at("root"));
    GuestMemoryFixture memory;
    probe->_state = memory.state();
    // With kOffset 0x202840, a block of 0x1000000 − 0x202840 = 0xDFD7C0 bytes ends exactly at the
    // 16 MiB mark. One byte more crosses it.
    for (const uint32_t extra : {0u, 1u}) {
        SCOPED_TRACE(extra);
        std::vector<uint8_t> block(0x1000000 - kOffset + extra, 0x5A);
        folder_.write_file(std::string("root/") + kBlock, block);
        // The block's real digest is registered, so the hash check passes and only the size
        // decides the outcome.
        services->digests[kBlock] = QString::fromStdString(kit_bundle::sha256_hex(block));
        // The exact fit must load, with its last byte readable, and the one-byte overflow must
        // throw. An unexpected outcome fails the EXPECT on `extra` in whichever branch runs.
        try {
            probe->loadBlock(kBlock, kOffset);
            EXPECT_EQ(extra, 0u);
            EXPECT_EQ(memory.read8(0x10FFFFFF), 0x5Au);
        } catch (const MazzleProbe& failure) {
            EXPECT_EQ(extra, 1u);
            EXPECT_EQ(failure.reason().toStdString(), "Bloco fora da memória virtual");
        }
    }
    // The game's code block has the whole of guest memory as its room, as
    // much as any data file may hold: one byte more is still the memory's.
    constexpr const char* kCodeBlock = "analysis/pef/loaded/block-0.bin";
    folder_.make_folder("root/analysis/pef/loaded");
    // 16u << 20 is 16 MiB. A code block one byte larger than that at offset 0 must be refused with
    // the same room message as the data block.
    folder_.write_file(std::string("root/") + kCodeBlock, std::vector<uint8_t>((16u << 20) + 1, 0));
    try {
        probe->loadBlock(kCodeBlock, 0);
        ADD_FAILURE() << "a code block larger than guest memory was loaded";
    } catch (const MazzleProbe& failure) {
        EXPECT_EQ(failure.reason().toStdString(), "Bloco fora da memória virtual");
    }
    folder_.write_file("root/huge.bin", std::vector<uint8_t>((16u << 20) + 1, 0));
    try {
        // The last argument caps the read at 16 MiB, so the 16 MiB + 1 file is refused before it
        // is read. The system's "File too large" text is carried into the message.
        probe->readData(probe->_root, QStringLiteral("huge.bin"), std::nullopt, 16u << 20);
        ADD_FAILURE() << "a file above 16 MiB was read";
    } catch (const MazzleProbe& failure) {
        EXPECT_EQ(failure.reason().toStdString(), "Falha ao ler huge.bin: File too large");
    }
}

TEST_F(HostKitTest, TeardownGivesBackTheLockTheDescriptorsAndTheTemporaryFolder) {
    unpack();
    // Counts descriptors before the host exists, so any descriptor it leaks shows up as a
    // difference at the end.
    const int before = count_open_descriptors();
    // A verification run with no data folder uses a temporary folder under /tmp.
    auto probe = host(1, std::nullopt);
    ASSERT_EQ(prepared(*probe), "");
    const std::string temporary = probe->_prefsPath.toStdString();
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(temporary.rfind("/tmp/mazzle-verify-", 0), 0u) << temporary;
    EXPECT_EQ(probe->_reports.toStdString(), temporary + "/Diagnostics");
    const std::string lockPath = temporary + "/.session.lock";
    // A second, independent open of the host's lock file. Its own flock attempt shows whether the
    // host still holds the lock.
    const int other = open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "the host holds the lock";
    probe->applicationWillTerminate();
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "released at teardown";
    close(other);
    struct stat status {};
    // lstat fails once teardown has removed the temporary data folder.
    EXPECT_NE(lstat(temporary.c_str(), &status), 0) << "the temporary data folder is gone";
    probe.reset();
    // After the host object is destroyed, the descriptor count must be back where it started.
    EXPECT_EQ(count_open_descriptors(), before);
}

}  // namespace
