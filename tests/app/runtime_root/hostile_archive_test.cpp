// Archives the unpacker must refuse: paths that leave the target or nest
// deeper than 64 components, names that are not UTF-8, entry types other
// than files and folders, damaged companions and truncated archives.
// Each answers none with a description naming the entry, its controls
// escaped, in every process locale, and leaves the caches folder as it was
// (no temporary folder, nothing outside it) and the thread's locale as it
// was.
#include <algorithm>
#include <stdexcept>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include "tests/app/runtime_root/runtime_root_fixture.h"
#include "tests/kit/apple_double_writer.h"
#include "tests/kit/bundle/zip_builder.h"

namespace {

struct HostileRow {
    const char* what;
    std::vector<uint8_t> archive;
    std::string named;  // what the description must name
    // For a path too long to show whole: the description then starts with
    // `named` (the refusal and the path's start) and ends with this (the
    // path's end), with an ellipsis between them.
    std::string shownEnd = {};
};

// A description stays readable in an alert, however long the entry's path.
constexpr qsizetype kLongestDescription = 300;

// "Runtime/d/d/..." with `components` components in all, the last one `last`.
std::string nested_path(int components, const std::string& component = "d", const std::string& last = "d") {
    std::string path = "Runtime";
    for (int i = 2; i < components; ++i) path += "/" + component;
    if (components > 1) path += "/" + last;
    return path;
}

constexpr const char* kRefusedPath = "caminho recusado no arquivo: \"";
constexpr const char* kNotUtf8 = "\": não está em UTF-8";

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// A description holds nothing a terminal or a layout would act on: no C0 or
// C1 control, no DEL, no line or paragraph separator, no bidirectional
// control.
bool has_steering_character(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u <= 0x9F) || (u >= 0x2028 && u <= 0x202E) ||
               (u >= 0x2066 && u <= 0x2069);
    });
}

std::vector<HostileRow> hostile_rows() {
    const std::vector<uint8_t> fine = {1, 2, 3};
    std::vector<uint8_t> whole =
        ZipBuilder().file("Runtime/a", fine).file("Runtime/b", std::vector<uint8_t>(5000, 7)).build();
    whole.resize(whole.size() / 2);
    return {
        {"parent component", ZipBuilder().file("Runtime/a", fine).file("../x", fine).build(), "../x"},
        {"absolute path", ZipBuilder().file("/tmp/x", fine).build(), "/tmp/x"},
        {"climbing path", ZipBuilder().file("a/../../x", fine).build(), "a/../../x"},
        {"dot component", ZipBuilder().file("Runtime/./x", fine).build(), "Runtime/./x"},
        {"empty component", ZipBuilder().file("Runtime//x", fine).build(), "Runtime//x"},
        {"symbolic link", ZipBuilder().folder("Runtime/").symlink("Runtime/link", "/etc").build(),
         "Runtime/link"},
        {"companion offset past its end",
         ZipBuilder()
             .file("Runtime/a", fine)
             .file("__MACOSX/Runtime/._a", AppleDoubleWriter().raw_entry(9, 4000, 32).build())
             .build(),
         "__MACOSX/Runtime/._a"},
        {"truncated archive", whole, "arquivo zip danificado"},
        {"65 components", ZipBuilder().file(nested_path(65), fine).build(), nested_path(65)},
        // The longest path the description shows whole, 160 characters.
        {"160 characters", ZipBuilder().file("../" + std::string(157, 'x'), fine).build(),
         kRefusedPath + ("../" + std::string(157, 'x')) + "\""},
        {"two thousand folders deep", ZipBuilder().file(nested_path(2000, "d", "last"), fine).build(),
         kRefusedPath + std::string("Runtime/d/d/d/"), "/d/d/last\""},
        {"twenty thousand folders deep", ZipBuilder().file(nested_path(20000, "d", "last"), fine).build(),
         kRefusedPath + std::string("Runtime/d/d/d/"), "/d/d/last\""},
        // Two- and four-byte characters whose bytes and UTF-16 units do not
        // line up with the cut at either end: it falls between characters.
        {"deep path of multibyte names", ZipBuilder().file(nested_path(500, "é𝄞é𝄞", "fim𝄞"), fine).build(),
         kRefusedPath + std::string("Runtime/é𝄞é𝄞/é𝄞é𝄞/"), "/é𝄞é𝄞/fim𝄞\""},
        // A Latin-1 name from an archiver that does not mark its names:
        // refused, its bytes shown as they are.
        {"unflagged name not UTF-8", ZipBuilder().unflagged_file("Runtime/caf\xE9.txt", fine).build(),
         kRefusedPath + std::string("Runtime/caf\\xE9.txt") + kNotUtf8},
        // An overlong '/', a surrogate, a value past U+10FFFF and a cut
        // sequence: every byte of each shown.
        {"ill-formed sequences",
         ZipBuilder().unflagged_file("Runtime/\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80x\xE2\x82", fine).build(),
         kRefusedPath + std::string("Runtime/\\xC0\\xAF\\xED\\xA0\\x80\\xF4\\x90\\x80\\x80x\\xE2\\x82") +
             kNotUtf8},
        // libarchive keeps nothing of a name flagged as UTF-8 that is not:
        // the entry is named by its place.
        {"flagged name not UTF-8",
         ZipBuilder().file("Runtime/a", fine).file("Runtime/caf\xE9.txt", fine).build(),
         "caminho recusado no arquivo: entrada 2: não está em UTF-8"},
        // Characters that would steer the terminal or the alert's layout
        // (an ANSI colour, a line break) show as their bytes, escaped.
        {"terminal controls", ZipBuilder().file("Runtime/../\x1B[31mred\nsecond", fine).build(),
         kRefusedPath + std::string("Runtime/../\\x1B[31mred\\x0Asecond\"")},
        {"C0 bounds, DEL and C1 controls",
         ZipBuilder().file("Runtime/../\x01\x1F \x7F~\u0080\u0085\u009B\u009F\u00A0", fine).build(),
         kRefusedPath +
             std::string("Runtime/../\\x01\\x1F \\x7F~\\xC2\\x80\\xC2\\x85\\xC2\\x9B\\xC2\\x9F\u00A0\"")},
        {"line separators and bidirectional controls",
         ZipBuilder()
             .file("Runtime/../\u2027\u2028\u2029\u202A\u202E\u202F\u2065\u2066\u2069\u206A", fine)
             .build(),
         kRefusedPath + std::string("Runtime/../\u2027\\xE2\\x80\\xA8\\xE2\\x80\\xA9\\xE2\\x80\\xAA"
                                    "\\xE2\\x80\\xAE\u202F\u2065\\xE2\\x81\\xA6\\xE2\\x81\\xA9\u206A\"")},
        // Each escaped byte shows as four characters and is never cut: 14
        // folders fit at each end, the 15th would pass 80 characters.
        {"deep path of bytes not UTF-8",
         ZipBuilder().unflagged_file(nested_path(500, "\xE9", "fim\xE9"), fine).build(),
         kRefusedPath + std::string("Runtime/") + repeated("\\xE9/", 14) + "…/",
         "…/" + repeated("\\xE9/", 14) + "fim\\xE9" + kNotUtf8},
        // A two-byte control shows as eight characters: 8 folders fit at the
        // start, 7 and a slash before the three-byte one at the end.
        {"deep path of controls", ZipBuilder().file(nested_path(500, "\u0085", "fim\u2028"), fine).build(),
         kRefusedPath + std::string("Runtime/") + repeated("\\xC2\\x85/", 8) + "…",
         "…/" + repeated("\\xC2\\x85/", 7) + "fim\\xE2\\x80\\xA8\""},
    };
}

TEST_F(RuntimeRootTest, HostileArchivesAnswerNoneNamingTheEntryAndLeaveNothing) {
    // Something the caches folder already holds must stay.
    folder_.make_folder("cache");
    folder_.make_folder("cache/MazzleRidazo");
    folder_.write_text("cache/MazzleRidazo/kept", "kept");
    const std::vector<std::string> parentBefore = folder_.names();
    for (const char* locale : kProcessLocales) {
        const ScopedProcessLocale processLocale(locale);
        ASSERT_TRUE(processLocale.set()) << locale;
        for (const HostileRow& row : hostile_rows()) {
            SCOPED_TRACE(std::string(row.what) + " in the locale " + locale);
            put_bundle(row.archive);
            const locale_t threadLocale = uselocale(locale_t(0));
            QString error;
            EXPECT_TRUE(runtime_root(&error).isEmpty());
            EXPECT_EQ(uselocale(locale_t(0)), threadLocale);
            EXPECT_TRUE(error.contains(QString::fromStdString(row.named))) << error.left(200).toStdString();
            EXPECT_FALSE(has_steering_character(error)) << error.left(200).toStdString();
            EXPECT_LE(error.size(), kLongestDescription) << error.left(200).toStdString();
            if (!row.shownEnd.empty()) {
                EXPECT_TRUE(error.startsWith(QString::fromStdString(row.named)))
                    << error.left(400).toStdString();
                EXPECT_TRUE(error.endsWith(QString::fromStdString(row.shownEnd)))
                    << error.left(400).toStdString();
                EXPECT_TRUE(error.contains(QStringLiteral("…"))) << error.left(400).toStdString();
                // No character was split: no replacement character, no lone surrogate.
                EXPECT_FALSE(error.contains(QChar::ReplacementCharacter)) << error.left(400).toStdString();
                EXPECT_TRUE(error.isValidUtf16()) << error.left(400).toStdString();
            }
            EXPECT_EQ(folder_.names("cache/MazzleRidazo"), std::vector<std::string>{"kept"});
            EXPECT_EQ(folder_.names("cache"), std::vector<std::string>{"MazzleRidazo"});
            EXPECT_EQ(folder_.names(), parentBefore);
            EXPECT_FALSE(folder_.exists("x"));
        }
    }
}

// Leak detection paused for the scope, where the sanitizer is built in.
struct LibarchiveLeaksAllowed {
#ifdef __SANITIZE_ADDRESS__
    LibarchiveLeaksAllowed() {
        __lsan_disable();
    }
    ~LibarchiveLeaksAllowed() {
        __lsan_enable();
    }
#endif
};

// An empty path cannot even be written: libarchive refuses it without a
// reason of its own, and the kit's builder says so rather than crash. The
// refusal leaves libarchive's writer fatal, and libarchive's own free then
// keeps its output buffer (a plain C program that frees everything leaks the
// same 10 KB), so the leak check is off for that one call.
TEST(HostileArchiveBuilderTest, AnEntryRefusedWithoutAReasonIsReportedWithTheBuildersOwn) {
    try {
        [[maybe_unused]] const LibarchiveLeaksAllowed libarchiveKeepsItsBuffer;
        ZipBuilder().file("Runtime/a", {1}).file("", {2}).build();
        ADD_FAILURE() << "the empty path was written";
    } catch (const std::runtime_error& refused) {
        EXPECT_EQ(std::string(refused.what()), "zip writer refused \"\": no reason given");
    }
}

}  // namespace
