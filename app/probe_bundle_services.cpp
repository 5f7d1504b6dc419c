// The application's own services over its bundle.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/probe_application.h"
#include "app/probe_renderer.h"

namespace {

// Services over a bundle folder that supply only the icon path; the renderer and audio factories
// return null and every string service returns an empty string.
class BundleServices : public ProbeServices {
  public:
    explicit BundleServices(QString folder) : folder_(std::move(folder)) {}

    // Joins the folder with the file name without checking that the file exists, e.g.
    // "/opt/app/bundle" gives "/opt/app/bundle/MazzleRidazo.png".
    QString iconPath() const override { return folder_ + QStringLiteral("/MazzleRidazo.png"); }
    std::unique_ptr<ProbeRenderer> makeRenderer() override { return nullptr; }
    // The out-parameter is left untouched.
    QString runtimeRoot(QString*) override { return {}; }
    QString userDataDirectory(QString*) override { return {}; }
    QString dataDigest(const char*) const override { return {}; }
    std::unique_ptr<ProbeAudio> makeAudio() override { return nullptr; }

  private:
    QString folder_;
};

}  // namespace

QString probe_bundle_folder() {
    // For an executable in "/usr/bin" this gives "/usr/bin/bundle"; whether that folder exists is
    // not checked.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bundle"));
}

std::unique_ptr<ProbeServices> probe_bundle_services(const QString& bundleFolder) {
    return std::make_unique<BundleServices>(bundleFolder);
}
