// Removing what an interrupted atomic write left behind. A process killed
// between creating its temporary file and renaming it leaves a
// ".mazzle-%08x.tmp" file in the target's folder; readers skip it, but
// nothing else would ever remove it. Call only while no other writer can be
// at work in the folder (the data folder's lock is held).
#pragma once

// Removes the regular files of `dirFd` whose names are the atomic writer's
// temporary names; links (never followed), folders and every other name are
// left alone. Answers how many were removed, or -1 when the folder cannot be
// read. Plain POSIX through the file-system seam.
int remove_temporary_leftovers(int dirFd);
