// Writes the kit game's bundle into a folder: the quickest way to see the
// application run the kit game (copy the executable beside that folder as
// "bundle", or point a screenshot run at it).
#include <QGuiApplication>
#include <cstdio>
#include <filesystem>

#include "tests/kit/bundle/kit_bundle.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <bundle folder>\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    std::filesystem::create_directories(argv[1]);
    kit_bundle::write_bundle(argv[1]);
    return 0;
}
