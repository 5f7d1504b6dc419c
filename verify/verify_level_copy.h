// Whether the level editor left a copy in the data folder: a regular file
// of the "Levels" folder, each found without following a link, so a link
// planted under the copy's name is not taken for it.
#pragma once

// `dataFd` is the data folder's descriptor; `name` one path component.
bool level_copy_exists(int dataFd, const char* name);
