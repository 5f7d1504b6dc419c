#include "panels/tile_grid_hd_renderer.h"

#include <fcntl.h>

#include <QDebug>
#include <string>

#include "platform/host_files.h"

namespace {

std::unique_ptr<TileGridRenderer> adapted(std::unique_ptr<MazzleHDRenderer> renderer, const QString& reason) {
    if (!renderer) {
        qWarning().noquote() << "level editor draws from the atlas:" << reason;
        return nullptr;
    }
    return std::make_unique<TileGridHDRenderer>(std::move(renderer));
}

// A folder descriptor closed when the last copy of the factory goes.
struct SharedFolder {
    explicit SharedFolder(int descriptor) : fd(descriptor) {}
    SharedFolder(const SharedFolder&) = delete;
    SharedFolder& operator=(const SharedFolder&) = delete;
    ~SharedFolder() { host_close(fd); }
    const int fd;
};

}  // namespace

TileGridRendererFactory tileGridHDRenderers(const QByteArray& geometryJson) {
    return [geometryJson]() {
        QString reason;
        return adapted(MazzleHDRenderer::withGeometry(geometryJson, &reason), reason);
    };
}

TileGridRendererFactory tileGridHDRenderersFromFile(int folderFd, const char* name) {
    const int duplicate = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0) return {};
    auto folder = std::make_shared<SharedFolder>(duplicate);
    return [folder, file = std::string(name)]() {
        QString reason;
        return adapted(MazzleHDRenderer::withGeometryFile(folder->fd, file.c_str(), &reason), reason);
    };
}
