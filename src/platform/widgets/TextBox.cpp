#include "platform/widgets/TextBox.h"

#include <QMimeData>

namespace platform {
namespace {

// A source with something in it: not missing, and offering one format at
// least. What the clipboard gives while nobody owns it has none.
bool holdsData(const QMimeData *source)
{
    return source && !source->formats().isEmpty();
}

} // namespace

TextBox::TextBox(QWidget *parent) : QPlainTextEdit(parent) {}

bool TextBox::canInsertFromMimeData(const QMimeData *source) const
{
    return holdsData(source) && QPlainTextEdit::canInsertFromMimeData(source);
}

void TextBox::insertFromMimeData(const QMimeData *source)
{
    if (holdsData(source))
        QPlainTextEdit::insertFromMimeData(source);
}

} // namespace platform
