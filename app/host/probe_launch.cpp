// Creation and launch: the run's folders, the window with its menus and view,
// the renderer, the title-menu click hook, the preparation and the frame timer.
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>

#include "app/host/probe_host.h"
#include "app/host/probe_renderer.h"
#include "app/host/probe_window.h"
#include "app/view/probe_view.h"
#include "guest/core/guest_memory.h"
#include "guest/game/game_globals.h"
#include "guest/game/game_graph.h"

namespace {

// The title menu's two items that open native panels, half-open rectangles
// in picture coordinates, tested in this order.
struct PanelItem {
    double left, top, width, height;
    uint32_t panel;
};
constexpr PanelItem kTitleMenuPanelItems[] = {
    {210, 276, 220, 30, 1},  // preferences
    {235, 314, 170, 30, 2},  // level editor
};

// The environment variable holds exactly "1".
bool environment_on(const char* name) {
    return qgetenv(name) == "1";
}

}  // namespace

void ProbeHost::applicationDidFinishLaunching() {
    runGuarded([this] { launchSteps(); });
}

void ProbeHost::launchSteps() {
    // Before anything else, so that every later failure is reported in a
    // reports folder this session holds, with nothing of an earlier run beside it.
    claimFolders();
    const QIcon icon(_services->iconPath());
    if (!icon.isNull()) QApplication::setWindowIcon(icon);

    _window = std::make_unique<ProbeWindow>([host = QPointer<ProbeHost>(this)] {
        if (host) host->terminate();
    });
    _view = _window->view();
    _view->clock = _clock;

    _renderer = _services->makeRenderer();
    _view->hdRenderer = _renderer.get();
    require(_renderer != nullptr, QStringLiteral("Geometria HD indisponível"));
    if (_verify && environment_on("MAZZLE_HD_CLASSIC")) _renderer->setEnabled(false);

    if (_applicationMenu) _window->menuBar()->addMenu(_applicationMenu);
    QMenu* visual = _window->menuBar()->addMenu(QStringLiteral("Visual"));
    _hdAction = visual->addAction(QStringLiteral("Gráficos HD"));
    _hdAction->setCheckable(true);
    _hdAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    _hdAction->setChecked(_renderer->enabled());
    connect(_hdAction, &QAction::triggered, this, [this] { toggleHD(_hdAction); });

    if (_verify && environment_on("MAZZLE_VERIFY_HD")) _window->setContentSize(QSize(960, 720));
    _window->show();
    _window->activateWindow();
    _window->raise();

    _view->nativeClick = [host = QPointer<ProbeHost>(this)](QPointF point) {
        return host && host->takeTitleMenuClick(point);
    };
    _view->setFocus();
    _view->repaint();

    prepare();
    _startUS = _clock();
    _lastUS = _startUS;
    startPulse();
}

bool ProbeHost::takeTitleMenuClick(QPointF point) {
    if (!_prepared || _nativePanelPaused) return false;
    uint32_t screen = 0;
    if (ppc_load16_signed(&_state, game_globals::screen.address, &screen) != 0) return false;
    if (static_cast<int16_t>(screen) != game_screen::kTitleMenu) return false;
    for (const PanelItem& item : kTitleMenuPanelItems) {
        if (point.x() >= item.left && point.x() < item.left + item.width && point.y() >= item.top &&
            point.y() < item.top + item.height) {
            _pendingNativePanel = item.panel;
            return true;
        }
    }
    return false;
}

void ProbeHost::toggleHD(QAction* sender) {
    if (!_renderer) return;
    _renderer->setEnabled(!_renderer->enabled());
    if (sender) sender->setChecked(_renderer->enabled());
    if (_view) _view->update();
}
