// The per-user folders of the XDG conventions: "MazzleRidazo" in the user's
// cache folder (one unpacked copy of the game's data per digest) and in the
// user's data folder (preferences, scores, level copies and reports).
#pragma once

#include <QString>

enum class UserFolderKind {
    Caches,              // $XDG_CACHE_HOME, else $HOME/.cache
    ApplicationSupport,  // $XDG_DATA_HOME, else $HOME/.local/share
};

inline constexpr const char* kUserFolderName = "MazzleRidazo";

// The path of the user's folder of `kind` followed by `name` ("MazzleRidazo"
// unless the bundle names another), made or not: an XDG variable counts only
// when it holds an absolute path; without $HOME (or with a relative one) the
// password database names the home folder. Empty when no home is known, or
// when the path that counts is not UTF-8 (as text it would name another
// folder).
QString user_folder_path(UserFolderKind kind, const QString& name = QString::fromLatin1(kUserFolderName));

// `user_folder_path`, made when missing: every missing
// folder on the way is made with permissions 0700; existing ones keep theirs.
// An empty string with `error` set when no home is known or a folder cannot
// be made.
QString directory(UserFolderKind kind, QString* error,
                  const QString& name = QString::fromLatin1(kUserFolderName));

// The default data folder: `directory` of the application-support kind.
QString classic_user_data_directory(QString* error);
