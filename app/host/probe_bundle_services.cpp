// The application's own services over its bundle: the icon, the digests of
// the information dictionary, the runtime root, the per-user data folder,
// the HD renderer and the audio output.
#include <QJsonObject>

#include "app/host/probe_application.h"
#include "app/host/probe_audio.h"
#include "app/host/probe_hd_renderer.h"
#include "app/runtime_root/bundle.h"
#include "app/runtime_root/runtime_root.h"
#include "app/runtime_root/user_folders.h"

namespace {

// Every service but the renderer reads the bundle opened at construction; the renderer is built
// again from the folder path, so both fields must name the same folder.
class BundleServices : public ProbeServices {
  public:
    explicit BundleServices(const QString& folder) : folder_(folder), bundle_(folder) {}

    QString iconPath() const override {
        // A missing icon is not checked here: whatever pathForResource answers for it is passed on
        // as is.
        return bundle_.pathForResource(QStringLiteral("MazzleRidazo"), QStringLiteral("png"));
    }
    std::unique_ptr<ProbeRenderer> makeRenderer() override { return ProbeHDRenderer::fromBundle(folder_); }
    QString runtimeRoot(QString* error) override { return classic_runtime_root(bundle_, error); }
    QString userDataDirectory(QString* error) override {
        const QString name = bundle_data_folder_name(bundle_);
        // A bundle without a usable data folder name is refused here, with *error set and an empty
        // path, before directory() is asked for anything.
        if (name.isEmpty()) {
            *error = QStringLiteral("MazzleDataFolder inválido no Info.json");
            return QString();
        }
        return directory(UserFolderKind::ApplicationSupport, error, name);
    }
    QString dataDigest(const char* relativePath) const override {
        // The digest is the string under `relativePath` in the MazzleDataSHA256 object; a missing
        // key, a non-object or a non-string each yields an empty string, which readData never
        // matches.
        return bundle_.objectForInfoDictionaryKey(QStringLiteral("MazzleDataSHA256"))
            .toObject()
            .value(QString::fromUtf8(relativePath))
            .toString();
    }
    // make() may answer none, and the host then has no audio output.
    std::unique_ptr<ProbeAudio> makeAudio() override { return ProbeClassicAudio::make(); }

  private:
    QString folder_;
    Bundle bundle_;
};

}  // namespace

QString probe_bundle_folder() {
    return Bundle::main_bundle().folder();
}

std::unique_ptr<ProbeServices> probe_bundle_services(const QString& bundleFolder) {
    return std::make_unique<BundleServices>(bundleFolder);
}
