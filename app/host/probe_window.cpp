#include "app/host/probe_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPalette>
#include <QProxyStyle>

#include "app/view/probe_view.h"

namespace {

// The menu bar's style without keyboard navigation. Qt's menu bar takes the
// keyboard when a menu closes with Escape, or when Alt is pressed alone, and
// keeps its item active so the arrows open and walk its menus; the game's
// arrows and Option key would then never reach the view. With the hint off a
// closing menu leaves the bar without an active item and the keyboard returns
// to the view. Menus stay usable with the mouse, their shortcuts and the
// arrows while one is open.
class MouseOnlyMenuBarStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 0;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

}  // namespace

ProbeFrame::ProbeFrame(QWidget* parent) : QWidget(parent), view_(new ProbeView(this)) {
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    setMinimumSize(ProbeView::kPictureWidth, ProbeView::kPictureHeight);
    view_->setGeometry(viewRect(size()));
}

QRect ProbeFrame::viewRect(QSize size) {
    // Widest 4:3 rectangle that fits, in whole pixels, centred.
    int width = size.width();
    int height = width * 3 / 4;
    if (height > size.height()) {
        height = size.height();
        width = height * 4 / 3;
    }
    return {(size.width() - width) / 2, (size.height() - height) / 2, width, height};
}

void ProbeFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    view_->setGeometry(viewRect(size()));
}

ProbeWindow::ProbeWindow(std::function<void()> quitGate)
    : frame_(new ProbeFrame(this)), quitGate_(std::move(quitGate)) {
    setWindowTitle(QStringLiteral("Mazzle Dorudo"));
    setCentralWidget(frame_);
    auto* menuBarStyle = new MouseOnlyMenuBarStyle(QApplication::style()->name());
    menuBarStyle->setParent(menuBar());
    menuBar()->setStyle(menuBarStyle);
    setContentSize(QSize(ProbeView::kPictureWidth, ProbeView::kPictureHeight));
}

ProbeView* ProbeWindow::view() const {
    return frame_->view();
}

void ProbeWindow::setContentSize(QSize size) {
    resize(size.width(), size.height() + menuBar()->sizeHint().height());
}

void ProbeWindow::closeEvent(QCloseEvent* event) {
    // The quit gate decides; when it terminates, the event loop ends and the
    // teardown closes everything.
    event->ignore();
    if (quitGate_) quitGate_();
}
