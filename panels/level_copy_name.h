// Names of level copies: the name a copy of a source starts with, and the
// rules a typed copy name must keep to be a file name the game can list
// (Mac Roman, 1 to 31 bytes, no "/" or ":", no leading ".", no control or
// format character).
#pragma once

#include <QList>
#include <QString>
#include <optional>

struct LevelSource;

inline constexpr size_t kCopyNameMaxBytes = 31;
// A built-in name is cut to this many bytes before " Edit" is appended.
inline constexpr size_t kCopyNameStemBytes = 26;

// The Mac Roman length of `text` (composed first), or none when Mac Roman
// cannot hold it.
std::optional<size_t> mac_roman_length(const QString& text);

// The copy name a source opens with: a user copy keeps its name; a built-in
// name loses its last characters while it is longer than 26 Mac Roman bytes
// (a name Mac Roman cannot hold stays whole), then gains " Edit".
QString copy_name_for_source(const LevelSource& source);

// The name field's text as a copy name: composed (NFC), white space and line
// breaks trimmed from both ends.
QString copy_name_from_field(const QString& text);

// True when `name` (already composed and trimmed) breaks one of the file
// name rules.
bool copy_name_refused(const QString& name);

// True when `name` equals, ignoring case, the name of a built-in source.
bool copy_name_is_built_in(const QString& name, const QList<LevelSource>& sources);
