// Saving a level copy into a temporary data folder: the name rules, the
// refusals and their messages, the folder's links, the host's answer and the
// copy becoming the current source.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "panels/macos_level_editor/level_file.h"
#include "tests/panels/level_editor_fixture.h"
#include "tests/platform/durability_model.h"
#include "tests/platform/fault_injection.h"

namespace {

// The refusal status for any name that breaks the rules checked in NameRules.
const char* const kNameRefused = "Use um nome de até 31 caracteres MacRoman, sem / ou :.";
const char* const kLinked = "A pasta Levels deve ser uma pasta local, sem redirecionamento.";
// %1 is filled with the system's error text, as strerror gives it.
const char* const kUnsyncedCopy =
    "Cópia salva, mas a pasta Levels não pôde ser sincronizada (%1): a cópia pode se perder numa queda de "
    "energia.";

// Name lookups as a case-insensitive folder answers them (exFAT or vfat on a
// USB stick, CIFS, an ext4 casefold folder): a name missing as typed is found
// under any other letter case. Everything else is the real file system,
// except that the `failingSync`th sync from now, when given, fails with EIO.
class CaseInsensitiveLookups {
  public:
    // Starts counting syncs from zero and installs the wrapped table. With failingSync 0 no sync
    // fails, because the count is at least 1 after its increment.
    explicit CaseInsensitiveLookups(int failingSync = 0) {
        syncs() = {0, failingSync};
        host_fs_install(&table());
    }
    // The installation lasts for the object's scope. Copying is deleted so that each scope
    // installs the table and removes it only once.
    ~CaseInsensitiveLookups() { host_fs_install(nullptr); }
    CaseInsensitiveLookups(const CaseInsensitiveLookups&) = delete;
    CaseInsensitiveLookups& operator=(const CaseInsensitiveLookups&) = delete;

  private:
    // Tries the exact name first. Only an ENOENT for a plain name, relative to a real folder
    // descriptor, falls back to a scan. Negative descriptors such as AT_FDCWD, and names
    // containing a slash, keep the exact result.
    static int lookup(int dirFd, const char* name, struct stat* status, int flags) {
        const int exact = host_fs_posix().fstatat(dirFd, name, status, flags);
        if (exact == 0 || errno != ENOENT || dirFd < 0 || std::strchr(name, '/') != nullptr) return exact;
        // fdopendir takes over the descriptor it is given, so it gets a duplicate, and closedir
        // leaves the caller's descriptor open.
        const int copy = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
        DIR* folder = copy >= 0 ? fdopendir(copy) : nullptr;
        if (folder == nullptr) {
            if (copy >= 0) close(copy);
            errno = ENOENT;
            return -1;
        }
        rewinddir(folder);  // the copy shares the folder's offset
        int result = -1;
        while (const dirent* entry = readdir(folder)) {
            // The first entry that strcasecmp finds equal is looked up under its stored spelling
            // with the same flags. For example, a lookup of minha returns the status of Minha.
            if (strcasecmp(entry->d_name, name) == 0) {
                result = host_fs_posix().fstatat(dirFd, entry->d_name, status, flags);
                break;
            }
        }
        closedir(folder);
        // No match, or a failing lookup of the match, reports ENOENT just like the exact miss.
        if (result != 0) errno = ENOENT;
        return result;
    }
    // made counts the fsync calls since construction; failing is the 1-based number of the call
    // that fails.
    struct Syncs {
        int made;
        int failing;
    };
    // Static member functions have no object, so the counters live in a function-local static that
    // both wrappers share.
    static Syncs& syncs() {
        static Syncs counted{};
        return counted;
    }
    static int sync(int fd) {
        // With failing set to 3, calls 1 and 2 reach the real fsync, the third returns -1 with
        // EIO, and later calls pass again.
        if (++syncs().made != syncs().failing) return host_fs_posix().fsync(fd);
        errno = EIO;
        return -1;
    }
    static const FileSystemCalls& table() {
        // Built once from the real calls with two entries replaced. Being static, the table
        // outlives every installation that points at it.
        static const FileSystemCalls calls = [] {
            FileSystemCalls wrapped = host_fs_posix();
            wrapped.fstatat = lookup;
            wrapped.fsync = sync;
            return wrapped;
        }();
        return calls;
    }
};

class LevelSaveTest : public ::testing::Test {
  protected:
    // Two built-in sources. Each test gets a fresh fixture, and so a fresh data folder.
    EditorHarness harness{{built_in("Fácil"), built_in("Difícil")}};

    // The bytes of Levels/name in the data folder.
    std::vector<uint8_t> copy(const std::string& name) const {
        return harness.data.read_file("Levels/" + name);
    }
    // The status is left as it was: a marker set before the save stays.
    void markStatus() const { harness.editor->status()->setText(QStringLiteral("antes")); }
};

// Each row gets its own editor. Names are trimmed at both ends, newline included, and must then be
// 1 to 31 Mac Roman bytes, contain no / or :, not start with a dot, and contain no tab or
// zero-width space.
TEST_F(LevelSaveTest, NameRules) {
    struct Row {
        const char* typed;
        const char* saved;  // null: refused with the name message
    };
    // The accented row is 31 Mac Roman bytes, one per letter, though longer in UTF-8. " .x" shows
    // that the dot rule is applied after trimming.
    const Row rows[] = {
        {"  Meu nível \n", "Meu nível"},
        {"abcdefghijklmnopqrstuvwxyz12345", "abcdefghijklmnopqrstuvwxyz12345"},  // 31 bytes
        {"Nível de açúcar com trinta e um", "Nível de açúcar com trinta e um"},  // 31 Mac Roman bytes
        {"abcdefghijklmnopqrstuvwxyz123456", nullptr},                           // 32 bytes
        {"", nullptr},
        {"    ", nullptr},
        {"Labirinto 迷路", nullptr},
        {"a/b", nullptr},
        {"a:b", nullptr},
        {".x", nullptr},
        {" .x", nullptr},
        {"dois\tnomes", nullptr},
        {"zero\u200Blargura", nullptr},
    };
    for (const Row& row : rows) {
        EditorHarness fresh({built_in("Fácil")});
        fresh.saveAs(row.typed);
        SCOPED_TRACE(row.typed);
        if (row.saved == nullptr) {
            EXPECT_EQ(fresh.statusText(), kNameRefused);
            EXPECT_EQ(fresh.statusColour(), MazzleLevelEditor::redColour());
            // A refusal happens before the Levels folder is made, and no callback runs.
            EXPECT_FALSE(fresh.data.exists("Levels"));
            EXPECT_TRUE(fresh.editor->dirty());
            EXPECT_TRUE(fresh.saves.empty());
        } else {
            // A saved name shows in the field as trimmed, and the status shows the copy's full
            // path in the secondary colour.
            EXPECT_TRUE(fresh.data.exists(std::string("Levels/") + row.saved));
            EXPECT_EQ(fresh.editor->fileNameField()->text().toStdString(), row.saved);
            EXPECT_EQ(fresh.statusText(), fresh.data.at(std::string("Levels/") + row.saved));
            EXPECT_EQ(fresh.statusColour(), MazzleLevelEditor::secondaryColour());
            EXPECT_FALSE(fresh.editor->hasUnsavedChanges());
        }
    }
}

// The clash with a built-in source's name ignores case, accented letters included: DIFÍCIL matches
// Difícil. No folder is made.
TEST_F(LevelSaveTest, BuiltInNameInOtherCaseIsRefused) {
    harness.saveAs("DIFÍCIL");
    EXPECT_EQ(harness.statusText(), "Use outro nome para preservar o arquivo original.");
    EXPECT_EQ(harness.statusColour(), MazzleLevelEditor::redColour());
    EXPECT_FALSE(harness.data.exists("Levels"));
}

// The author is checked first; this one has 34 characters, over the limit of 32. The pill check
// runs only once the author passes.
TEST_F(LevelSaveTest, AuthorAndPillRefusals) {
    harness.editor->authorField()->setText(QStringLiteral("Autor com um nome longo demais, 33"));
    harness.editor->save();
    EXPECT_EQ(harness.statusText(), "O autor deve ter até 32 caracteres compatíveis com MacRoman.");
    harness.editor->authorField()->setText(QStringLiteral("Ana"));
    // Cell (19, 14) is the canvas's bottom-right cell, since its 640 × 480 frame holds 20 × 15
    // cells.
    harness.stroke(19, 14, Qt::RightButton);  // the level's only pill
    harness.editor->save();
    // Level numbers in messages count from 1.
    EXPECT_EQ(harness.statusText(), "Adicione uma pílula ao labirinto 1 antes de salvar.");
    EXPECT_EQ(harness.statusColour(), MazzleLevelEditor::redColour());
    EXPECT_FALSE(harness.data.exists("Levels"));
}

TEST_F(LevelSaveTest, SavedCopyBecomesTheCurrentSource) {
    harness.stroke(2, 2);
    const std::vector<uint8_t> before = harness.document()->data();
    harness.editor->authorField()->setText(QStringLiteral("Zé"));
    harness.saveAs("Minha cópia");
    ASSERT_EQ(harness.saves.size(), 1u);
    // The host receives exactly the bytes on disk, and the document adopts them.
    const std::vector<uint8_t> written = copy("Minha cópia");
    EXPECT_EQ(to_vector(harness.saves[0].data), written);
    EXPECT_EQ(harness.saves[0].name.toStdString(), "Minha cópia");
    EXPECT_FALSE(harness.saves[0].play);
    EXPECT_EQ(harness.document()->data(), written);
    // Only the rewritten header differs: the time, the author, "Cust", zeros.
    ASSERT_EQ(written.size(), before.size());
    // Bytes 0 to 3 and 6 to 47 may change; bytes 4 and 5, and everything after byte 47, must match
    // the edited document.
    for (size_t i = 0; i < written.size(); ++i) {
        const bool header = i <= 3 || (i >= 6 && i <= 47);
        if (!header) {
            EXPECT_EQ(written[i], before[i]) << i;
        }
    }
    EXPECT_EQ(written[6], 2);  // "Zé" in Mac Roman
    EXPECT_EQ(std::memcmp(written.data() + 40, "Cust", 4), 0);
    EXPECT_NE(written, before);

    // The copy joins the list and the pop-up, selected, and is the saved source.
    ASSERT_EQ(harness.editor->sources().size(), 3);
    // The new entry is the third one, with the saved path as its url, so from now on it counts as
    // a user copy.
    const LevelSource& entry = harness.editor->sources()[2];
    EXPECT_EQ(entry.name.toStdString(), "Minha cópia");
    EXPECT_EQ(entry.url, QString::fromStdString(harness.data.at("Levels/Minha cópia")));
    EXPECT_EQ(to_vector(entry.data), written);
    EXPECT_EQ(harness.editor->source()->count(), 3);
    EXPECT_EQ(harness.editor->source()->currentIndex(), 2);
    EXPECT_EQ(harness.editor->loadedSource(), 2u);
    // savedURL now points at the new file, so the next save replaces that file.
    EXPECT_EQ(harness.editor->savedURL(), entry.url);
    EXPECT_EQ(harness.editor->loadedName().toStdString(), "Minha cópia");
    EXPECT_FALSE(harness.editor->hasUnsavedChanges());
    EXPECT_EQ(harness.editor->history().size(), 1u);  // the stroke's, untouched
}

// After the first save the loaded source is the copy. Saving again under its name therefore asks
// nothing and replaces the file and its entry, leaving 3 sources.
TEST_F(LevelSaveTest, ResavingUnderTheLoadedNameReplacesInPlace) {
    harness.saveAs("Minha");
    harness.stroke(5, 5, Qt::RightButton);
    harness.editor->save();
    EXPECT_EQ(harness.editor->alert(), nullptr);
    ASSERT_EQ(harness.saves.size(), 2u);
    EXPECT_EQ(copy("Minha"), to_vector(harness.saves[1].data));
    EXPECT_EQ(harness.editor->sources().size(), 3);
    EXPECT_EQ(harness.editor->source()->count(), 3);
    EXPECT_EQ(to_vector(harness.editor->sources()[2].data), copy("Minha"));
}

// An existing file that is not the loaded copy blocks the name. The alert has a single button, the
// file keeps its bytes, the status keeps its marker, no callback runs, and no other file is left
// in the folder.
TEST_F(LevelSaveTest, AnotherCopysNameRaisesTheAlertAndWritesNothing) {
    harness.data.make_folder("Levels");
    harness.data.write_file("Levels/Outra", {1, 2, 3});
    markStatus();
    harness.saveAs("Outra");
    ASSERT_NE(harness.editor->alert(), nullptr);
    EXPECT_EQ(harness.editor->alert()->text().toStdString(), "Já existe uma cópia com esse nome.");
    EXPECT_EQ(harness.editor->alert()->informativeText().toStdString(),
              "Escolha outro nome para preservar a cópia existente.");
    EXPECT_EQ(harness.editor->alert()->buttons().size(), 1);
    EXPECT_EQ(copy("Outra"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(harness.statusText(), "antes");
    EXPECT_TRUE(harness.saves.empty());
    EXPECT_EQ(harness.data.names("Levels"), std::vector<std::string>{"Outra"});
}

// A folder copied from a Mac holds its names decomposed; the game reads
// either spelling as the same copy.
constexpr const char* kComposed = "Caf\xC3\xA9";     // é as one character
constexpr const char* kDecomposed = "Cafe\xCC\x81";  // e and a combining acute

// Although the bytes of the two spellings differ, the decomposed file blocks the composed name,
// and nothing is written under either spelling.
TEST_F(LevelSaveTest, ACopyStoredDecomposedTakesItsNameToo) {
    harness.data.make_folder("Levels");
    harness.data.write_file(std::string("Levels/") + kDecomposed, {1, 2, 3});
    harness.saveAs(kComposed);
    ASSERT_NE(harness.editor->alert(), nullptr);
    EXPECT_EQ(harness.editor->alert()->text().toStdString(), "Já existe uma cópia com esse nome.");
    EXPECT_TRUE(harness.saves.empty());
    EXPECT_EQ(harness.data.names("Levels"), std::vector<std::string>{kDecomposed});
    EXPECT_EQ(copy(kDecomposed), (std::vector<uint8_t>{1, 2, 3}));
}

// The copy was loaded from its decomposed path, so saving under the composed name rewrites that
// file. The folder keeps only the decomposed name, there is no alert and no new entry, and the
// saved url stays the loaded one.
TEST_F(LevelSaveTest, TheLoadedCopyStoredDecomposedIsRewrittenUnderItsOwnSpelling) {
    harness.data.make_folder("Levels");
    const QByteArray stored = level_bytes(make_level_file(2, 2));
    harness.data.write_file(std::string("Levels/") + kDecomposed, to_vector(stored));
    const QString url = QString::fromStdString(harness.data.at(std::string("Levels/") + kDecomposed));
    harness.open({built_in("Fácil"), LevelSource{QString::fromUtf8(kComposed), stored, url}});
    harness.choose(1);
    harness.stroke(3, 3);
    harness.saveAs(kComposed);
    EXPECT_EQ(harness.editor->alert(), nullptr);
    ASSERT_EQ(harness.saves.size(), 1u);
    EXPECT_EQ(harness.data.names("Levels"), std::vector<std::string>{kDecomposed});
    EXPECT_EQ(copy(kDecomposed), to_vector(harness.saves[0].data));
    EXPECT_EQ(harness.editor->sources().size(), 2) << "no second entry for the same copy";
    EXPECT_EQ(harness.editor->savedURL(), url);
}

// save() uses the name already in the field, which is the loaded copy's composed name. Neither
// file is touched, and the edit stays unsaved.
TEST_F(LevelSaveTest, TheLoadedCopyBesideItsOtherSpellingAsksBeforeWriting) {
    // Both spellings of one copy: the game publishes one of them, so a save
    // to either would leave the other to shadow or be shadowed.
    harness.data.make_folder("Levels");
    const QByteArray stored = level_bytes(make_level_file(2, 2));
    harness.data.write_file(std::string("Levels/") + kDecomposed, to_vector(stored));
    harness.data.write_file(std::string("Levels/") + kComposed, {4, 5, 6});
    const QString url = QString::fromStdString(harness.data.at(std::string("Levels/") + kDecomposed));
    harness.open({built_in("Fácil"), LevelSource{QString::fromUtf8(kComposed), stored, url}});
    harness.choose(1);
    harness.stroke(3, 3);
    harness.editor->save();
    ASSERT_NE(harness.editor->alert(), nullptr);
    EXPECT_EQ(harness.editor->alert()->text().toStdString(), "Já existe uma cópia com esse nome.");
    EXPECT_TRUE(harness.saves.empty());
    EXPECT_EQ(copy(kDecomposed), to_vector(stored));
    EXPECT_EQ(copy(kComposed), (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_TRUE(harness.editor->hasUnsavedChanges());
}

// On a case-insensitive folder the file system, not the listing, knows that
// "minha" is taken by "Minha"; the loaded copy's own file is no other copy.
TEST_F(LevelSaveTest, ACaseInsensitiveFolderFindsTheNameUnderAnotherCase) {
    // Each row says whether the editor holds Levels/Minha as its loaded source, whether the save
    // must ask, and which sync fails.
    struct Row {
        const char* what;
        bool loadedFromTheFile;  // the editor holds the stored copy itself
        bool asks;
        int failingSync;  // 3: the Levels folder's, after the rename
    };
    const Row rows[] = {
        {"another copy in other letters", false, true, 0},
        {"the loaded copy renamed in other letters", true, false, 0},
        {"the loaded copy renamed in other letters, its folder unsynced", true, false, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EditorHarness fresh({built_in("Fácil")});
        fresh.data.make_folder("Levels");
        const QByteArray stored = level_bytes(make_level_file(2, 2));
        // The only file starts as Minha, so saving as minha clashes only through the
        // case-insensitive lookups.
        fresh.data.write_file("Levels/Minha", to_vector(stored));
        if (row.loadedFromTheFile) {
            const QString url = QString::fromStdString(fresh.data.at("Levels/Minha"));
            fresh.open({built_in("Fácil"), LevelSource{QStringLiteral("Minha"), stored, url}});
            fresh.choose(1);
        }
        fresh.stroke(3, 3);
        {
            // Lookups are case-insensitive only during the save; the checks after this block see
            // the real file system.
            CaseInsensitiveLookups caseInsensitive(row.failingSync);
            fresh.saveAs("minha");
        }
        // Another copy found under a different case makes the save ask and write nothing. The
        // loaded copy's own file does not make it ask.
        EXPECT_EQ(fresh.editor->alert() != nullptr, row.asks);
        // In the third row the third sync fails, and the save still succeeds with the unsynced
        // warning.
        if (row.failingSync != 0) {
            EXPECT_EQ(fresh.status(),
                      QString::fromUtf8(kUnsyncedCopy).arg(QString::fromLocal8Bit(std::strerror(EIO))));
        }
        EXPECT_EQ(fresh.saves.size(), row.asks ? 0u : 1u);
        if (row.asks) {
            EXPECT_EQ(fresh.data.names("Levels"), std::vector<std::string>{"Minha"});
            EXPECT_EQ(fresh.data.read_file("Levels/Minha"), to_vector(stored));
        } else {
            // Still one source for the one copy, now under the name written.
            ASSERT_EQ(fresh.editor->sources().size(), 2);
            // The loaded entry is updated in place, taking the new name, path and data, and it
            // stays selected.
            const LevelSource& entry = fresh.editor->sources()[1];
            EXPECT_EQ(entry.name.toStdString(), "minha");
            EXPECT_EQ(entry.url, QString::fromStdString(fresh.data.at("Levels/minha")));
            EXPECT_EQ(entry.data, fresh.saves[0].data);
            EXPECT_EQ(fresh.editor->source()->count(), 2);
            EXPECT_EQ(fresh.editor->source()->itemText(1).toStdString(), "minha");
            EXPECT_EQ(fresh.editor->loadedSource(), 1u);
            EXPECT_EQ(fresh.editor->savedURL(), entry.url);
        }
    }
}

// The three missing folders above the copy are made in order, each synced according to the
// durability model, and each with mode 0700.
TEST_F(LevelSaveTest, MissingFoldersAreMadePrivate) {
    EditorHarness nested({built_in("Fácil")});
    // Sets a new levels path, then opens again so that the new editor uses it.
    nested.levels = QString::fromStdString(nested.data.at("dados/app/Levels"));
    nested.open({built_in("Fácil")});
    {
        // Each new folder is on disk before the copy inside it is "saved".
        DurabilityModel model;
        nested.saveAs("Nova");
        EXPECT_EQ(model.made(),
                  (std::vector<std::string>{nested.data.at("dados"), nested.data.at("dados/app"),
                                            nested.data.at("dados/app/Levels")}));
        // No new folder is left unsynced once the save returns.
        EXPECT_EQ(model.unsynced(), std::vector<std::string>{});
    }
    ASSERT_TRUE(nested.data.exists("dados/app/Levels/Nova"));
    for (const char* folder : {"dados", "dados/app", "dados/app/Levels"}) {
        struct stat status {};
        ASSERT_EQ(::stat(nested.data.at(folder).c_str(), &status), 0);
        // Only the permission bits are compared.
        EXPECT_EQ(status.st_mode & 0777, 0700u) << folder;
    }
}

// A Levels folder that was made but never synced is synced by the next save, so both the folder
// and the copy survive in the model.
TEST_F(LevelSaveTest, ALevelsFolderLeftUnsyncedIsSynchronisedByTheNextSave) {
    {
        DurabilityModel model;
        // An earlier save was stopped between making the folder and
        // synchronising the data folder: a power loss would take the folder.
        ASSERT_EQ(host_fs().mkdirat(AT_FDCWD, harness.data.at("Levels").c_str(), 0700), 0);
        harness.saveAs("Nova");
        ASSERT_EQ(harness.saves.size(), 1u);
        EXPECT_TRUE(model.survives(harness.data.at("Levels")));
        EXPECT_TRUE(model.survives(harness.data.at("Levels/Nova")));
    }
    // That sync failing refuses the save as it does after a mkdir, before
    // the copy is written.
    harness.stroke(4, 4);
    {
        FaultInjection faults;
        // The first fsync in this save fails, before any rename. The status is the plain system
        // error and the copy is never published.
        faults.fail(FsOp::Fsync, 1, EIO);
        markStatus();
        harness.saveAs("Outra");
        EXPECT_EQ(harness.statusText(), std::strerror(EIO));
        EXPECT_EQ(faults.calls(FsOp::Renameat), 0);
    }
    // Only the earlier save reached the host, and Nova is the only file.
    EXPECT_EQ(harness.saves.size(), 1u);
    EXPECT_EQ(harness.data.names("Levels"), std::vector<std::string>{"Nova"});
    EXPECT_TRUE(harness.editor->hasUnsavedChanges());
}

// The folder vanishes between being opened and the name lookup. The save makes it again and writes
// the copy, and the status shows the copy's path.
TEST_F(LevelSaveTest, ALevelsFolderRemovedDuringTheSaveIsMadeAgainForTheCopy) {
    harness.data.make_folder("Levels");
    {
        // Found when the save opens it, gone by the time it looks the
        // copy's name up and writes.
        FaultInjection faults;
        faults.before([&](FsOp op, const std::string& name) {
            // Runs before each file-system call. Only the lookup of the copy's name removes the
            // still empty folder.
            if (op == FsOp::Fstatat && name == "Nova") ::rmdir(harness.data.at("Levels").c_str());
        });
        harness.saveAs("Nova");
    }
    ASSERT_EQ(harness.saves.size(), 1u);
    EXPECT_EQ(copy("Nova"), to_vector(harness.saves[0].data));
    EXPECT_EQ(harness.statusText(), harness.data.at("Levels/Nova"));
}

// A symlinked Levels folder is refused before anything is written through it. A plain file named
// Levels fails with ENOTDIR, whose text becomes the status, and the file keeps its byte.
TEST_F(LevelSaveTest, LevelsFolderThatIsALinkOrAFile) {
    harness.data.make_folder("fora");
    harness.data.make_symlink(harness.data.at("fora"), "Levels");
    markStatus();
    harness.saveAs("Nova");
    EXPECT_EQ(harness.statusText(), kLinked);
    // The link's target folder is still empty.
    EXPECT_TRUE(harness.data.names("fora").empty());
    EXPECT_TRUE(harness.saves.empty());

    harness.data.remove("Levels");
    harness.data.write_file("Levels", {9});
    harness.editor->save();
    EXPECT_EQ(harness.statusText(), std::strerror(ENOTDIR));
    EXPECT_EQ(harness.data.read_file("Levels"), std::vector<uint8_t>{9});
}

// A symlink at the loaded copy's path is replaced by a regular file holding the document, and the
// link's target keeps its bytes.
TEST_F(LevelSaveTest, LinkAtTheCopysOwnNameIsReplacedNotFollowed) {
    harness.data.make_folder("Levels");
    harness.data.write_file("alvo", {7, 7});
    harness.data.make_symlink(harness.data.at("alvo"), "Levels/Minha");
    const QString url = QString::fromStdString(harness.data.at("Levels/Minha"));
    harness.open({built_in("Fácil"), LevelSource{"Minha", level_bytes(make_level_file(2, 2)), url}});
    harness.choose(1);
    ASSERT_EQ(harness.editor->savedURL(), url);
    harness.stroke(1, 1);
    harness.editor->save();
    EXPECT_EQ(harness.editor->alert(), nullptr);
    struct stat status {};
    // lstat examines the link itself, so a regular file here means the link was replaced rather
    // than followed.
    ASSERT_EQ(::lstat(url.toUtf8().constData(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(copy("Minha"), harness.document()->data());
    EXPECT_EQ(harness.data.read_file("alvo"), (std::vector<uint8_t>{7, 7}));
    // The user copy's entry is replaced, not added.
    EXPECT_EQ(harness.editor->sources().size(), 2);
    EXPECT_EQ(harness.editor->loadedSource(), 1u);
}

// The host's refusal comes after the copy is written. The file stays, the status shows the error's
// text, no source is added, the edit stays unsaved and the sheet stays open.
TEST_F(LevelSaveTest, HostRefusalKeepsTheFileAndAddsNoEntry) {
    harness.acceptSaves = false;
    harness.stroke(1, 1);
    markStatus();
    harness.editor->saveAndPlay();
    EXPECT_EQ(harness.statusText(), harness.refusal);
    // The copy is named after the field's default, Fácil Edit.
    EXPECT_TRUE(harness.data.exists("Levels/Fácil Edit"));
    EXPECT_EQ(harness.editor->sources().size(), 2);
    EXPECT_EQ(harness.editor->source()->count(), 2);
    EXPECT_TRUE(harness.editor->hasUnsavedChanges());
    EXPECT_TRUE(harness.editor->panel()->isVisible());
    EXPECT_EQ(harness.calls, std::vector<std::string>{"saved"});
    // The copy left behind now counts as another copy's name.
    harness.editor->save();
    // The leftover file is not the loaded source, so it blocks the name like any other copy, and
    // the host is not called.
    EXPECT_NE(harness.editor->alert(), nullptr);
    EXPECT_EQ(harness.calls.size(), 1u);
}

// Próximo makes level 1 current, and that level is passed to saved. With play set, closed follows
// saved and the sheet is hidden.
TEST_F(LevelSaveTest, SaveAndPlayCallsSavedThenClosed) {
    harness.click("Próximo");
    harness.click("Salvar e jogar");
    EXPECT_EQ(harness.calls, (std::vector<std::string>{"saved", "closed"}));
    ASSERT_EQ(harness.saves.size(), 1u);
    EXPECT_TRUE(harness.saves[0].play);
    EXPECT_EQ(harness.saves[0].level, 1u);
    EXPECT_FALSE(harness.editor->panel()->isVisible());
}

// A refused name stops Salvar e jogar before either callback runs, leaving the sheet open.
TEST_F(LevelSaveTest, RefusedSaveAndPlayStaysOpen) {
    harness.editor->fileNameField()->setText(QStringLiteral("a/b"));
    harness.click("Salvar e jogar");
    EXPECT_TRUE(harness.calls.empty());
    EXPECT_TRUE(harness.editor->panel()->isVisible());
}

// A write failing with ENOSPC leaves the previous copy and no other file in place, shows the
// error's text, and keeps the edit unsaved. The host sees only the first save.
TEST_F(LevelSaveTest, InjectedFailuresShowTheirMessageAndKeepTheOldFile) {
    harness.saveAs("Minha");
    const std::vector<uint8_t> old = copy("Minha");
    harness.stroke(3, 3, Qt::RightButton);
    {
        FaultInjection faults;
        faults.fail(FsOp::Write, 1, ENOSPC);
        markStatus();
        harness.editor->save();
        EXPECT_EQ(harness.statusText(), std::strerror(ENOSPC));
    }
    EXPECT_EQ(copy("Minha"), old);
    EXPECT_EQ(harness.data.names("Levels"), std::vector<std::string>{"Minha"});
    EXPECT_EQ(harness.saves.size(), 1u);
    EXPECT_TRUE(harness.editor->hasUnsavedChanges());

    // With the folder gone, a failing mkdirat leaves no folder behind.
    harness.data.remove("Levels/Minha");
    harness.data.remove("Levels");
    {
        FaultInjection faults;
        faults.fail(FsOp::Mkdirat, 1, EIO);
        harness.editor->save();
        EXPECT_EQ(harness.statusText(), std::strerror(EIO));
    }
    EXPECT_FALSE(harness.data.exists("Levels"));
}

// A sync that fails after the rename still publishes the copy, for both buttons. The sheet then
// stays open to show the warning, so play closes nothing.
TEST_F(LevelSaveTest, AFolderSyncThatFailsAfterTheRenameStillCountsAsSaved) {
    for (const bool play : {false, true}) {
        SCOPED_TRACE(play ? "Salvar e jogar" : "Salvar cópia");
        EditorHarness fresh({built_in("Fácil")});
        fresh.data.make_folder("Levels");
        fresh.stroke(2, 2);
        fresh.editor->fileNameField()->setText(QStringLiteral("Minha"));
        {
            // The data folder's sync, the copy's own, then the folder's
            // after the rename.
            FaultInjection faults;
            // The third fsync of the save fails, after its single rename.
            faults.fail(FsOp::Fsync, 3, EIO);
            fresh.click(play ? "Salvar e jogar" : "Salvar cópia");
            EXPECT_EQ(faults.calls(FsOp::Renameat), 1);
        }
        // Published, listed and adopted: the copy is on disk.
        ASSERT_EQ(fresh.saves.size(), 1u);
        EXPECT_EQ(fresh.saves[0].play, play);
        EXPECT_EQ(fresh.data.read_file("Levels/Minha"), to_vector(fresh.saves[0].data));
        ASSERT_EQ(fresh.editor->sources().size(), 2);
        EXPECT_EQ(fresh.editor->loadedSource(), 1u);
        EXPECT_EQ(fresh.editor->savedURL(), QString::fromStdString(fresh.data.at("Levels/Minha")));
        EXPECT_FALSE(fresh.editor->hasUnsavedChanges());
        // ...and the user is told it may not last, with the system's reason;
        // the sheet stays open for that, even after "Salvar e jogar".
        EXPECT_EQ(fresh.status(),
                  QString::fromUtf8(kUnsyncedCopy).arg(QString::fromLocal8Bit(std::strerror(EIO))));
        EXPECT_EQ(fresh.statusColour(), MazzleLevelEditor::redColour());
        EXPECT_EQ(fresh.calls, std::vector<std::string>{"saved"});
        EXPECT_TRUE(fresh.editor->panel()->isVisible());
        // Saving again rewrites the same copy, without the existing-copy question.
        fresh.editor->save();
        // The adopted copy is the loaded source, so saving again asks nothing and the status goes
        // back to the path.
        EXPECT_EQ(fresh.editor->alert(), nullptr);
        EXPECT_EQ(fresh.saves.size(), 2u);
        EXPECT_EQ(fresh.statusText(), fresh.data.at("Levels/Minha"));
    }
}

}  // namespace
