// The main thread as the audio output sees it: the thread of the
// application object. Guest memory, the stream and every counter of the
// audio output are touched there only, so nothing is locked.
#pragma once

#include <functional>

// True on the application object's thread; false without an application.
bool audio_on_main_thread();

// Queues `work` to run on the main thread when its event loop next turns,
// from any thread. Dropped when no application object exists.
void audio_post_to_main_thread(std::function<void()> work);
