// The alerts as Qt message boxes.
#include <QMessageBox>
#include <QPushButton>

#include "app/host/probe_services.h"

namespace {

// The details as rich text, a block per line: the lines that start with
// kWholeLineIndent never wrap, so a folder or a command stays whole however
// long it is (the box widens to fit it); the others wrap as plain text does.
QString details_html(const QString& details) {
    QString html;
    for (const QString& line : details.split(QLatin1Char('\n'))) {
        const bool whole = line.startsWith(QLatin1String(kWholeLineIndent));
        html += QStringLiteral("<div style=\"white-space:%1\">%2</div>")
                    .arg(whole ? QStringLiteral("pre") : QStringLiteral("pre-wrap"),
                         line.isEmpty() ? QStringLiteral("&nbsp;") : line.toHtmlEscaped());
    }
    return html;
}

class MessageBoxPrompter : public ProbePrompter {
  public:
    void showFailure(QWidget* window, const QString& message, const QString& details,
                     std::function<void()> dismissed) override {
        // Window-modal and opened, not run: the host returns at once and no
        // nested event loop runs.
        auto* box = new QMessageBox(QMessageBox::Critical, message, message, QMessageBox::Ok, window);
        box->setInformativeText(details_html(details));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
        if (dismissed) QObject::connect(box, &QMessageBox::finished, box, [dismissed] { dismissed(); });
        box->open();
    }

    EditorAnswer askSaveEditorChanges(QWidget* window) override {
        QMessageBox box(window);
        box.setText(QStringLiteral("Salvar as alterações do editor antes de encerrar?"));
        QPushButton* save = box.addButton(QStringLiteral("Salvar"), QMessageBox::AcceptRole);
        QPushButton* discard = box.addButton(QStringLiteral("Descartar"), QMessageBox::DestructiveRole);
        box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
        box.setDefaultButton(save);
        // The game is frozen while the editor is open, so this wait runs no tick.
        box.exec();
        if (box.clickedButton() == save) return kSave;
        if (box.clickedButton() == discard) return kDiscard;
        return kCancel;
    }
};

}  // namespace

std::unique_ptr<ProbePrompter> probe_message_box_prompter() {
    return std::make_unique<MessageBoxPrompter>();
}
