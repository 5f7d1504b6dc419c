// Saving the edited file as a copy in the "Levels" folder: the name rules,
// the refusals and their messages, the host's answer, and the copy becoming
// the editor's current source. A refusing step ends the save at once and
// undoes nothing that was already done.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <cstring>

#include "panels/level_copy_name.h"
#include "panels/level_editor.h"
#include "panels/level_save_folder.h"
#include "panels/slot_guard.h"
#include "platform/host_files.h"

namespace {

const char* const kNameRefused = "Use um nome de até 31 caracteres MacRoman, sem / ou :.";
const char* const kBuiltInName = "Use outro nome para preservar o arquivo original.";
const char* const kLinkedFolder = "A pasta Levels deve ser uma pasta local, sem redirecionamento.";
const char* const kCopyExists = "Já existe uma cópia com esse nome.";
const char* const kCopyExistsAdvice = "Escolha outro nome para preservar a cópia existente.";
const char* const kUnsyncedCopy =
    "Cópia salva, mas a pasta Levels não pôde ser sincronizada (%1): a cópia pode se perder numa queda de "
    "energia.";

QString host_error_text(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

void MazzleLevelEditor::save() {
    run_guarded("level editor save", [&] { performSave(false); });
}

void MazzleLevelEditor::saveAndPlay() {
    run_guarded("level editor save and play", [&] { performSave(true); });
}

void MazzleLevelEditor::performSave(bool play) {
    if (!document_) return;
    // A save refused below still leaves the edits counted as unsaved.
    if (hasUnsavedChanges()) dirty_ = true;
    const QString name = copy_name_from_field(fileNameField_->text());
    if (copy_name_refused(name)) {
        showStatus(QString::fromUtf8(kNameRefused), redColour());
        return;
    }
    document_->setAuthor(authorField_->text().toStdString());
    EditorError error;
    const std::optional<std::vector<uint8_t>> serialized = document_->serializedData(&error);
    if (!serialized) {
        showStatus(QString::fromStdString(error.message), redColour());
        return;
    }
    if (copy_name_is_built_in(name, sources_)) {
        showStatus(QString::fromUtf8(kBuiltInName), redColour());
        return;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(serialized->data()),
                           static_cast<qsizetype>(serialized->size()));
    QString target;
    QString replaced;
    int unsynced = 0;
    if (!writeCopy(name, bytes, &target, &replaced, &unsynced)) return;

    if (saved_) {
        EditorError refusal;
        if (!saved_(bytes, name, document_->level(), play, &refusal)) {
            showStatus(QString::fromStdString(refusal.message), std::nullopt);
            return;
        }
    }
    adoptSavedCopy(name, bytes, target, replaced);
    if (unsynced != 0) {
        // The copy is on disk and in the game, so it counts as saved; the
        // sheet stays open so that the user sees it may not last.
        showStatus(QString::fromUtf8(kUnsyncedCopy).arg(host_error_text(unsynced)), redColour());
        return;
    }
    if (play) finish();
}

bool MazzleLevelEditor::writeCopy(const QString& name, const QByteArray& bytes, QString* target,
                                  QString* replaced, int* unsynced) {
    *target = QDir(directory_).filePath(name);
    *replaced = *target;
    *unsynced = 0;
    LevelsFolder folder(QFile::encodeName(directory_).toStdString());
    QByteArray fileName = QFile::encodeName(name);
    const auto refused = [&](int result) {
        if (result == LevelsFolder::kLinked) {
            showStatus(QString::fromUtf8(kLinkedFolder), std::nullopt);
        } else {
            showStatus(host_error_text(folder.error()), std::nullopt);
        }
        return false;
    };
    if (const int opened = folder.open(); opened != LevelsFolder::kOk) return refused(opened);
    // The loaded copy's own file, as the file system holds it now.
    bool ownFound = false;
    struct stat ownFile {};
    if (savedURL_ && QFileInfo(*savedURL_).dir() == QDir(directory_)) {
        const QByteArray ownName = QFile::encodeName(QFileInfo(*savedURL_).fileName());
        if (const int looked = folder.lookup(ownName.constData(), &ownFound, &ownFile);
            looked != LevelsFolder::kOk)
            return refused(looked);
    }
    // The entries that hold this name, a link included, spelt as typed or
    // stored decomposed (a folder copied from a Mac): the game reads both as
    // the same copy. The loaded copy is rewritten under its own spelling;
    // any other spelling beside it is another copy, kept and asked about,
    // for the game would publish only one of the two.
    std::vector<std::string> entries;
    if (const int listed = folder.names(&entries); listed != LevelsFolder::kOk) return refused(listed);
    bool other = false;
    for (const std::string& entry : entries) {
        const QByteArray raw = QByteArray::fromStdString(entry);
        const QString entryName = QFile::decodeName(raw);
        if (entryName.normalized(QString::NormalizationForm_C) != name) continue;
        const QString path = QDir(directory_).filePath(entryName);
        if (path == savedURL_) {
            fileName = raw;
            *target = path;
        } else {
            other = true;
        }
    }
    // The file system's own answer for the name: a case-insensitive folder
    // (a USB stick, a network share) finds "Minha" for "minha", which no
    // comparison of listed names does.
    bool found = false;
    struct stat named {};
    if (const int looked = folder.lookup(fileName.constData(), &found, &named); looked != LevelsFolder::kOk)
        return refused(looked);
    const bool own = found && ownFound && host_same_object(named, ownFile);
    if (found && !own) other = true;
    if (other) {
        showAlert(QString::fromUtf8(kCopyExists), QString::fromUtf8(kCopyExistsAdvice), {}, nullptr);
        return false;
    }
    const int written =
        folder.write(fileName.constData(), reinterpret_cast<const uint8_t*>(bytes.constData()),
                     static_cast<size_t>(bytes.size()));
    if (written != LevelsFolder::kOk && written != LevelsFolder::kUnsynced) return refused(written);
    // Written either way; an unsynced folder only may not last.
    if (written == LevelsFolder::kUnsynced) *unsynced = folder.error();
    // The loaded copy's file reached under another spelling ("minha" for
    // "Minha" on a case-insensitive folder) is still that copy: its entry
    // takes the name written instead of gaining a twin.
    if (own) *replaced = *savedURL_;
    return true;
}

void MazzleLevelEditor::adoptSavedCopy(const QString& name, const QByteArray& bytes, const QString& target,
                                       const QString& replaced) {
    const LevelSource entry{name, bytes, target};
    qsizetype index = -1;
    for (qsizetype i = 0; i < sources_.size() && index < 0; ++i) {
        if (sources_[i].url == replaced) index = i;
    }
    if (index >= 0) {
        sources_[index] = entry;
        source_->setItemText(static_cast<int>(index), name);
    } else {
        sources_.append(entry);
        source_->addItem(name);
        index = sources_.size() - 1;
    }
    loadedSource_ = static_cast<uint64_t>(index);
    source_->setCurrentIndex(static_cast<int>(index));

    document_->setData(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    savedURL_ = target;
    loadedName_ = name;
    fileNameField_->setText(name);
    dirty_ = false;
    updateStatus();
}
