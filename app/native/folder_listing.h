// Listing a host folder through a descriptor: each entry's name and whether
// it is a regular file itself (a link to one is not), without following
// anything. Used for the user's "Levels" folder and the game's Music folder.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

struct FolderEntry {
    QByteArray raw;  // the name's bytes as the file system holds them
    QString name;    // the same as text
    bool regular = false;
};

// The entries of the open folder `dirFd` other than "." and "..", in the
// natural order of their names; empty when the folder cannot be read. The
// descriptor stays open and owned by the caller.
std::vector<FolderEntry> list_folder(int dirFd);

// Opens the folder `name` in `dirFd` without following a link; -1 when it
// cannot. The caller closes it.
int open_folder_at(int dirFd, const char* name);
