// The alerts as Qt message boxes.
#include <QMessageBox>
#include <QPushButton>

#include "app/host/probe_services.h"

namespace {

class MessageBoxPrompter : public ProbePrompter {
  public:
    void showFailure(QWidget* window, const QString& message, const QString& details,
                     std::function<void()> dismissed) override {
        // Window-modal and opened, not run: the host returns at once and no
        // nested event loop runs.
        auto* box = new QMessageBox(QMessageBox::Critical, message, message, QMessageBox::Ok, window);
        box->setInformativeText(details);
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
