/*
 * Picks the engine once: the silent engine, with a note on standard error, when Qt reports no
 * default output device, otherwise the Qt engine on that device.
 */
#include "app/audio/audio_engine_choice.h"

#include <QMediaDevices>
#include <cstdio>

#include "app/audio/audio_null_engine.h"
#include "app/audio/audio_qt_engine.h"

std::shared_ptr<AudioEngine> make_audio_engine() {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        std::fputs("No audio output device: the game's sound is timed but not heard\n", stderr);
        return std::make_shared<NullAudioEngine>();
    }
    return std::make_shared<QtAudioEngine>(device);
}
