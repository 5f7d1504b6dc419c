/*
 * Builds the HD renderer from the bundle folder's HDGeometry.json, read through a folder
 * descriptor that is closed after the load. An unopenable folder or refused geometry yields none.
 */
#include "app/host/probe_hd_renderer.h"

#include <fcntl.h>
#include <unistd.h>

std::unique_ptr<ProbeRenderer> ProbeHDRenderer::fromBundle(const QString& bundleFolder) {
    const int folder = open(bundleFolder.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return nullptr;
    QString reason;
    std::unique_ptr<MazzleHDRenderer> renderer =
        MazzleHDRenderer::withGeometryFile(folder, "HDGeometry.json", &reason);
    close(folder);
    if (!renderer) return nullptr;
    return std::make_unique<ProbeHDRenderer>(std::move(renderer));
}
