// Runs the application as a process in a verification mode: a copy of the
// executable beside a bundle folder of the test's making, offscreen (or
// under the X server the caller names), with its per-user folders and its
// "--data" and "--reports" folders in a temporary folder, under a timeout.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>

#include "tests/kit/temp_folder.h"

struct AppRunResult {
    int status = -1;        // exit status; -1 when it crashed or timed out
    bool finished = false;  // ended within the timeout
    QString standardError;
};

class VerifyAppRun {
  public:
    // The executable is copied to "app/"; its bundle folder "app/bundle" starts empty.
    VerifyAppRun();

    // Fills the bundle with the kit game's.
    void writeKitBundle();

    // Runs `option` with "--data" and "--reports" (unless `withFolders` is
    // false) and any extra environment.
    AppRunResult run(const QString& option, bool withFolders = true, const QProcessEnvironment& extra = {},
                     int timeoutMs = 120000);

    // Runs `program` with exactly `arguments` in the same environment.
    AppRunResult runProgram(const QString& program, const QStringList& arguments,
                            const QProcessEnvironment& extra = {}, int timeoutMs = 120000);

    // A command the executable runs under, such as {"xvfb-run", "-a"}.
    QStringList wrapper;

    std::string at(const std::string& relative) const { return folder_.at(relative); }
    bool exists(const std::string& relative) const { return folder_.exists(relative); }
    std::string text(const std::string& relative) const;
    TempFolder& folder() { return folder_; }

    // The files the run left under `relative`, recursively, as relative paths.
    QStringList files(const std::string& relative) const;

  private:
    TempFolder folder_;
};
