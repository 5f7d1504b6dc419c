// An HD renderer over the kit's geometry asset, for the tests, benchmarks and
// review pictures that draw the kit's scenes. Null, with the reason, when
// the asset is refused.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <string>

#include "hd/mazzle_hd_renderer.h"
#include "tests/kit/hd_geometry_writer.h"

inline std::unique_ptr<MazzleHDRenderer> kit_hd_renderer(QString* reason = nullptr) {
    const std::string json = kit_geometry_json();
    return MazzleHDRenderer::withGeometry(QByteArray(json.data(), static_cast<qsizetype>(json.size())),
                                          reason);
}
