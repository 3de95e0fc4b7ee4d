#pragma once
// The program's editable plain-text box (the comment memo, the status
// history). A paste whose source holds nothing - an empty clipboard, an X
// selection nobody owns, a drop without data - inserts nothing and leaves
// the text as it is; Qt 6.4's own insertion reads past the end of a source
// without formats and brings the program down. Everything else is
// QPlainTextEdit's.
//
// An input filter, when set, sees the text of every key typed, every text
// an input method commits, and the text of every paste or drop before it
// is inserted, and gives the text to insert in its place; the insertion is
// then the editor's own, one step of its undo as usual.
//
// TypedText(document) is the text as it stands in the box: what
// toPlainText() gives, but with every non-breaking space (U+00A0) kept,
// which toPlainText() turns into a blank.

#include <QPlainTextEdit>

#include <functional>

class QMimeData;
class QTextDocument;

namespace platform {

class TextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    using InputFilter = std::function<QString(const QString &text)>;

    explicit TextBox(QWidget *parent = nullptr);

    void setInputFilter(InputFilter filter) { m_inputFilter = std::move(filter); }

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    InputFilter m_inputFilter;
};

// The document's plain text, lines ended by line feeds, every character as
// it was typed (a non-breaking space stays one).
QString TypedText(const QTextDocument *document);

} // namespace platform
