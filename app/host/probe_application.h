// The application's run as one function of the arguments and the bundle, so
// tests run it in process: the command line (refused: status 2, nothing
// shown), the application object, the "Mazzle" menu, the host and its launch,
// the event loop, the teardown and the exit status.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/host/probe_services.h"

class ProbeHost;

struct ProbeRunSetup {
    // The bundle folder; empty takes the bundle beside the executable.
    QString bundleFolder;
    // What the host is built over; none takes the application's own.
    std::function<std::unique_ptr<ProbeServices>(const QString& bundleFolder)> services;
    std::function<std::unique_ptr<ProbePrompter>()> prompter;
    // Called with the host before its launch is queued (tests attach doubles).
    std::function<void(ProbeHost&)> created;
};

// `arguments` holds the program name first. 0 after a clean run, 1 when the
// failure report ran, 2 for a refused command line.
int probe_main(const std::vector<std::string>& arguments, const ProbeRunSetup& setup = {});

// The file the build writes into the bundle of its build tree, and that
// `cmake --install` leaves out. Its presence tells the build tree's bundle,
// which a rebuild with the game's data remakes, from an installed one, which
// takes the data only as files copied into it. The folder's place cannot
// tell them apart: the executable runs beside a "bundle" folder wherever it
// is copied, and an install prefix may lie anywhere, even inside a build tree.
constexpr const char* kBuildTreeBundleMarker = ".build-tree";

// The note that names the game's data files a bundle lacks and how to supply
// them (for the build tree's bundle: rebuild with the data, in one line; for
// any other: the files to copy into the folder, and under an install prefix
// the reinstall, with the folder and the command each on a line of its own),
// or empty when both are there.
QString probe_missing_data_note(const QString& bundleFolder);

// The bundle beside the running executable (the application object exists).
QString probe_bundle_folder();
// The application's services over the bundle in `bundleFolder`.
std::unique_ptr<ProbeServices> probe_bundle_services(const QString& bundleFolder);
