// Qt slots and event handlers must not let an exception out: each entry point
// of the panels runs its body through this guard, which logs what escaped.
#pragma once

#include <QtGlobal>
#include <exception>

template <typename Body>
void run_guarded(const char* where, Body&& body) noexcept {
    try {
        body();
    } catch (const std::exception& error) {
        qCritical("%s: %s", where, error.what());
    } catch (...) {
        qCritical("%s: unknown exception", where);
    }
}
