#include "reftables/EditorContext.h"

#include <QFileDialog>

namespace reftables {

std::unique_ptr<QMessageBox> MakeEditorMessageBox(const MessageRequest &request)
{
    auto box = std::make_unique<QMessageBox>(request.icon, request.title, request.text, request.buttons, nullptr);
    // File names are shown as they are, never read as markup.
    box->setTextFormat(Qt::PlainText);
    if (request.defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(request.defaultButton);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

int ShowEditorMessage(const MessageRequest &request)
{
    return MakeEditorMessageBox(request)->exec();
}

QString ShowEditorOpenDialog(const FileDialogRequest &request)
{
    return QFileDialog::getOpenFileName(request.parent, request.title, request.path, request.filter);
}

QString ShowEditorSaveDialog(const FileDialogRequest &request)
{
    // QFileDialog asks before it replaces an existing file.
    return QFileDialog::getSaveFileName(request.parent, request.title, request.path, request.filter);
}

} // namespace reftables
