#pragma once
// The program's editable plain-text box (the comment memo, the status
// history). A paste whose source holds nothing - an empty clipboard, an X
// selection nobody owns, a drop without data - inserts nothing and leaves
// the text as it is; Qt 6.4's own insertion reads past the end of a source
// without formats and brings the program down. Everything else is
// QPlainTextEdit's.

#include <QPlainTextEdit>

class QMimeData;

namespace platform {

class TextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget *parent = nullptr);

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
};

} // namespace platform
