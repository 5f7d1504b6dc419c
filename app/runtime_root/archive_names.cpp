#include "app/runtime_root/archive_names.h"

#include <langinfo.h>

#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

constexpr char32_t kEscapedByte = 0xDC00;

constexpr const char* kUtf8Locale = "C.UTF-8";
const char* installedNamesLocale = nullptr;

// The shape of a UTF-8 sequence by its lead byte: the continuation bytes that
// follow, the bits the lead contributes and the smallest value the length may
// carry (a smaller one is an overlong form).
struct SequenceShape {
    uint8_t leadMask;
    uint8_t leadBits;
    size_t continuations;
    char32_t smallest;
};

constexpr SequenceShape kShapes[] = {
    {0x80, 0x00, 0, 0x0},
    {0xE0, 0xC0, 1, 0x80},
    {0xF0, 0xE0, 2, 0x800},
    {0xF8, 0xF0, 3, 0x10000},
};

// The code point of the valid sequence at bytes[at], advancing *length past
// it; *length is 0 when no valid sequence starts there.
char32_t next_code_point(const std::string& bytes, size_t at, size_t* length) {
    *length = 0;
    const auto lead = static_cast<uint8_t>(bytes[at]);
    for (const SequenceShape& shape : kShapes) {
        if ((lead & shape.leadMask) != shape.leadBits) continue;
        if (bytes.size() - at <= shape.continuations) return 0;
        auto value = static_cast<char32_t>(lead & ~shape.leadMask);
        for (size_t i = 1; i <= shape.continuations; ++i) {
            const auto next = static_cast<uint8_t>(bytes[at + i]);
            if ((next & 0xC0) != 0x80) return 0;
            value = (value << 6) | (next & 0x3Fu);
        }
        if (value < shape.smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
        *length = shape.continuations + 1;
        return value;
    }
    return 0;
}

bool is_escaped_byte(char32_t character) {
    return character >= kEscapedByte + 0x80 && character <= kEscapedByte + 0xFF;
}

// Characters a terminal or a text layout acts on rather than shows: a name
// holding one could colour the terminal, break a message into lines or
// reorder what follows it.
struct CharacterRange {
    char32_t first;
    char32_t last;
};

constexpr CharacterRange kSteeringCharacters[] = {
    {0x00, 0x1F},      // C0 controls
    {0x7F, 0x9F},      // DEL and the C1 controls
    {0x2028, 0x2029},  // line and paragraph separators
    {0x202A, 0x202E},  // bidirectional embeddings and overrides
    {0x2066, 0x2069},  // bidirectional isolates
};

bool is_steering(char32_t character) {
    for (const CharacterRange& range : kSteeringCharacters)
        if (character >= range.first && character <= range.last) return true;
    return false;
}

// The bytes a character is written as, escaped, in a description: its byte
// for an undecodable one, its UTF-8 bytes for a steering one; none for a
// character shown as itself.
QByteArray escaped_bytes(char32_t character) {
    if (is_escaped_byte(character)) return QByteArray(1, static_cast<char>(character - kEscapedByte));
    if (is_steering(character)) return QString::fromStdU32String(std::u32string(1, character)).toUtf8();
    return {};
}

// How many characters a character takes in a description: four for each
// escaped byte ("\xE9").
size_t shown_width(char32_t character) {
    const qsizetype escaped = escaped_bytes(character).size();
    return escaped == 0 ? 1 : 4 * size_t(escaped);
}

QString shown_characters(std::u32string_view characters) {
    QString text;
    for (const char32_t character : characters) {
        const QByteArray escaped = escaped_bytes(character);
        if (escaped.isEmpty()) {
            text += QString::fromStdU32String(std::u32string(1, character));
            continue;
        }
        for (const char byte : escaped)
            text +=
                QStringLiteral("\\x") +
                QString::number(static_cast<uint8_t>(byte), 16).rightJustified(2, QLatin1Char('0')).toUpper();
    }
    return text;
}

// How many of `characters`, from the start, fit in `width` shown characters.
size_t fitting(std::u32string_view characters, size_t width) {
    size_t count = 0;
    for (size_t used = 0; count < characters.size(); ++count) {
        used += shown_width(characters[count]);
        if (used > width) break;
    }
    return count;
}

}  // namespace

const char* archive_names_locale() {
    return installedNamesLocale != nullptr ? installedNamesLocale : kUtf8Locale;
}

void archive_names_locale_install(const char* name) {
    installedNamesLocale = name;
}

Utf8ThreadCharacters::Utf8ThreadCharacters() {
    // The thread's own locale with only its character type changed: messages
    // and the rest keep the language the user chose.
    const locale_t base = duplocale(uselocale(locale_t(0)));
    if (base != locale_t(0)) {
        made_ = newlocale(LC_CTYPE_MASK, archive_names_locale(), base);
        if (made_ == locale_t(0)) freelocale(base);
    }
    if (made_ != locale_t(0)) {
        previous_ = uselocale(made_);
        utf8_ = true;
        return;
    }
    // A system without that locale (a minimal one, whose only generated
    // locale is the user's own) reads under the thread's own character set.
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

Utf8ThreadCharacters::~Utf8ThreadCharacters() {
    if (made_ == locale_t(0)) return;
    uselocale(previous_);
    freelocale(made_);
}

bool is_ascii_name(const char* name) {
    for (; *name != '\0'; ++name)
        if (static_cast<unsigned char>(*name) >= 0x80) return false;
    return true;
}

std::u32string decode_name(const std::string& bytes) {
    std::u32string characters;
    for (size_t at = 0; at < bytes.size();) {
        size_t length = 0;
        const char32_t character = next_code_point(bytes, at, &length);
        if (length == 0) {
            characters += static_cast<char32_t>(kEscapedByte + static_cast<uint8_t>(bytes[at]));
            ++at;
        } else {
            characters += character;
            at += length;
        }
    }
    return characters;
}

bool has_undecodable_bytes(const std::u32string& characters) {
    for (const char32_t character : characters)
        if (is_escaped_byte(character)) return true;
    return false;
}

QString shown_name(const std::u32string& characters, size_t ends) {
    const std::u32string_view all(characters);
    if (fitting(all, 2 * ends) == all.size()) return shown_characters(all);
    const std::u32string reversed(characters.rbegin(), characters.rend());
    const size_t last = fitting(reversed, ends);
    return shown_characters(all.substr(0, fitting(all, ends))) + QStringLiteral("…") +
           shown_characters(all.substr(all.size() - last));
}
