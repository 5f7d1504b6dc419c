/*
 * Sets up a temporary folder tree for each run, copies the executable into it and starts the
 * program as a child process, with offscreen rendering and per-run XDG data and cache folders. run
 * adds the data and reports folders to the option and hands off to runProgram, which waits for the
 * process, kills it on timeout and collects its standard error and exit code. text and files read
 * back what the run left behind.
 */
#include "tests/verify/end_to_end/verify_app_run.h"

#include <QDirIterator>
#include <QProcess>
#include <filesystem>

#include "tests/kit/bundle/kit_bundle.h"

VerifyAppRun::VerifyAppRun() {
    for (const char* name : {"app", "app/bundle", "data", "reports", "share", "cache"})
        folder_.make_folder(name);
    std::filesystem::copy_file(MAZZLE_RIDAZO_PATH, folder_.at("app/mazzle-ridazo"));
}

void VerifyAppRun::writeKitBundle() {
    kit_bundle::write_bundle(folder_.at("app/bundle"));
}

AppRunResult VerifyAppRun::run(const QString& option, bool withFolders, const QProcessEnvironment& extra,
                               int timeoutMs) {
    QStringList arguments{option};
    if (withFolders)
        arguments << QStringLiteral("--data") << QString::fromStdString(folder_.at("data"))
                  << QStringLiteral("--reports") << QString::fromStdString(folder_.at("reports"));
    return runProgram(QString::fromStdString(folder_.at("app/mazzle-ridazo")), arguments, extra, timeoutMs);
}

AppRunResult VerifyAppRun::runProgram(const QString& program, const QStringList& arguments,
                                      const QProcessEnvironment& extra, int timeoutMs) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(folder_.at("share")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(folder_.at("cache")));
    // Extra entries go in last, so a caller's QT_QPA_PLATFORM such as "xcb" replaces "offscreen".
    for (const QString& key : extra.keys()) environment.insert(key, extra.value(key));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(folder_.path()));
    if (wrapper.isEmpty())
        process.start(program, arguments);
    else
        process.start(wrapper.front(), wrapper.mid(1) + QStringList{program} + arguments);
    AppRunResult result;
    result.finished = process.waitForFinished(timeoutMs);
    // A timed-out process is killed and reaped so its standard error can still be read; status
    // stays -1.
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.standardError = QString::fromUtf8(process.readAllStandardError());
    // A crash still counts as finished but leaves status at -1.
    if (result.finished && process.exitStatus() == QProcess::NormalExit) result.status = process.exitCode();
    return result;
}

std::string VerifyAppRun::text(const std::string& relative) const {
    const std::vector<uint8_t> bytes = folder_.read_file(relative);
    return std::string(bytes.begin(), bytes.end());
}

QStringList VerifyAppRun::files(const std::string& relative) const {
    const QString root = QString::fromStdString(folder_.at(relative));
    QStringList found;
    QDirIterator walk(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) found << walk.next().mid(root.size() + 1);
    found.sort();
    return found;
}
