// What the native sheets share: the sheet window, whose Escape key and close
// button go to the sheet's own handler, and controls placed at frames
// written with the origin at the bottom left of the sheet's content area.
#pragma once

#include <QColor>
#include <QDialog>
#include <QLabel>
#include <QPalette>
#include <QRect>
#include <functional>

class PanelSheet : public QDialog {
  public:
    std::function<void()> onReject;

  protected:
    void reject() override {
        if (onReject) onReject();
    }
};

// Error texts on the sheets: the system red.
inline QColor panel_red() {
    return QColor(0xD7, 0x1A, 0x1A);
}

// A label's text in `colour`.
inline void set_text_colour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// The widget frame of `rect` (origin at the bottom left) on a sheet `height` tall.
inline QRect sheet_frame(QRect rect, int height) {
    return QRect(rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height());
}

template <typename Control>
Control* place_on_sheet(QWidget* sheet, int height, Control* control, QRect rect) {
    control->setParent(sheet);
    control->setGeometry(sheet_frame(rect, height));
    return control;
}

// A plain, non-selectable label.
inline QLabel* sheet_label(QWidget* sheet, int height, const QString& text, QRect rect) {
    QLabel* label = place_on_sheet(sheet, height, new QLabel(text), rect);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}
