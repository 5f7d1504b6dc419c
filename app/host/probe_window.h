// The game window: the menu bar above a black content area that keeps the
// game view at the largest centred 4:3 rectangle, so a pointer position maps
// to the picture the same way on both axes. The menu bar never keeps the
// keyboard: once a menu closes, the keys are the game's again. Closing the
// window asks the host's quit gate; the window itself never closes.
#pragma once

#include <QMainWindow>
#include <functional>

class ProbeView;

// Lays the view out at the largest centred 4:3 rectangle of itself.
class ProbeFrame : public QWidget {
    Q_OBJECT

  public:
    explicit ProbeFrame(QWidget* parent = nullptr);
    ProbeView* view() const { return view_; }
    // The view's rectangle inside a content area of `size`.
    static QRect viewRect(QSize size);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    ProbeView* view_;
};

class ProbeWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit ProbeWindow(std::function<void()> quitGate);
    ProbeFrame* frame() const { return frame_; }
    ProbeView* view() const;
    // Resizes the window so its content area is `size`.
    void setContentSize(QSize size);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    ProbeFrame* frame_;
    std::function<void()> quitGate_;
};
