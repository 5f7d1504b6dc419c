// The level copy the editor left in the data folder, read back: a regular
// file of the "Levels" folder, each found without following a link, so a
// link planted under the copy's name is not taken for it.
#pragma once

#include <QByteArray>

// `dataFd` is the data folder's descriptor; `name` one path component.
// False when there is no such file or it cannot be read whole; a file
// larger than any level file is not read.
bool read_level_copy(int dataFd, const char* name, QByteArray* bytes);
