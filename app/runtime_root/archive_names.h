// Entry names of the game's archive, read the same whatever the process
// locale. Names are UTF-8 bytes: libarchive decodes a name flagged as UTF-8
// into the locale's character set (in the C locale it gives none for any
// accented name; in a UTF-8 one it gives the name in composed form, NFC) and
// hands an unflagged name's bytes over as they are. So the archive is read
// with UTF-8 as the thread's character set wherever the system has a UTF-8
// locale, and every name is checked here as UTF-8 before it is used.
#pragma once

#include <locale.h>

#include <QString>
#include <string>

// The UTF-8 locale the archive is read under: "C.UTF-8" unless a test has
// installed another name (one the system lacks stands for a system without
// C.UTF-8). Installing null restores "C.UTF-8".
const char* archive_names_locale();
void archive_names_locale_install(const char* name);

// For its scope, the calling thread's character type is UTF-8: that of
// archive_names_locale() where the system has it, else the thread's own. The
// thread's other categories stay as they were, and the process locale is
// never touched, so other threads see no change.
class Utf8ThreadCharacters {
  public:
    Utf8ThreadCharacters();
    ~Utf8ThreadCharacters();
    Utf8ThreadCharacters(const Utf8ThreadCharacters&) = delete;
    Utf8ThreadCharacters& operator=(const Utf8ThreadCharacters&) = delete;

    // False when names cannot be read as UTF-8: the UTF-8 locale could not be
    // made and the thread's own locale is not UTF-8 (C, or a single-byte
    // one). libarchive then converts a flagged name into that character set
    // or drops it, so only an ASCII name reads as it is in the archive.
    bool utf8() const { return utf8_; }

  private:
    locale_t made_ = locale_t(0);
    locale_t previous_ = locale_t(0);
    bool utf8_ = false;
};

// True when every byte of `name` is ASCII.
bool is_ascii_name(const char* name);

// A name's characters. A byte that is not part of a valid UTF-8 sequence
// (overlong forms, surrogates and values past U+10FFFF are not valid) is kept
// as the lone surrogate U+DC00 + byte, which no valid sequence decodes to, so
// nothing is replaced and the byte can still be shown.
std::u32string decode_name(const std::string& bytes);

// True when `characters` hold a byte kept by decode_name.
bool has_undecodable_bytes(const std::u32string& characters);

// The name for a description on a terminal or in an alert: each undecodable
// byte written "\xHH", and so is each byte of a character that would steer
// the terminal or the layout instead of showing (C0 and C1 controls, DEL,
// the line and paragraph separators, the bidirectional controls). A name
// that would show more than twice `ends` characters shows at most `ends`
// from each end around an ellipsis; the cut falls between characters and
// never inside an escape.
QString shown_name(const std::u32string& characters, size_t ends);
