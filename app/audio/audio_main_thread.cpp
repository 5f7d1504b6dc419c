#include "app/audio/audio_main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <utility>

bool audio_on_main_thread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void audio_post_to_main_thread(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !work) return;
    // Queued even on the main thread: a completion never runs inside the
    // call that scheduled or fed its buffer.
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}
