// The engine the application plays through: Qt Multimedia on the default
// output device, or the silent engine when there is no output device (CI,
// a machine without a sound server), said once on standard error.
#pragma once

#include <memory>

#include "app/audio/audio_engine.h"

std::shared_ptr<AudioEngine> make_audio_engine();
