#pragma once
// The language choice of the very first start: a small modal dialog with
// two radio buttons, "Русский" and "English". It has no close button and
// cannot be dismissed without a choice; clicking a language, or Space,
// Return or Enter on the language that has the focus (Up and Down move
// it), runs that language's switch and ends the dialog with
// QDialog::Accepted.
//
// Its frame is its own: a caption bar with "Язык (Language)" and no button,
// and a border 2 pixels wide. Window managers keep a close button (openbox
// also its minimise and maximise buttons and the icon) on a frame of
// theirs whatever the window asks for, and a frame as narrow as the dialog
// has no room for the caption; so the dialog asks for none, is as wide as
// its caption needs (never narrower than its 104 pixels) and moves when its
// caption is dragged.

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <functional>

class QGroupBox;
class QLabel;
class QRadioButton;

class TfrmLanguage : public QDialog {
    Q_OBJECT
public:
    // russian and english are the main window's language switches.
    TfrmLanguage(std::function<void()> russian, std::function<void()> english, QWidget *owner = nullptr);

    QLabel *Caption = nullptr; // the caption bar
    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *RadioButton1 = nullptr; // "Русский"
    QRadioButton *RadioButton2 = nullptr; // "English"

    void RadioButton1Click();
    void RadioButton2Click();

    // The frame around the client area, in pixels.
    static constexpr int BorderWidth = 2;
    static constexpr int ClientWidth = 104;
    static constexpr int ClientHeight = 105;

    // Centres the dialog on the screen that holds the given point.
    void CentreOnScreenAt(QPoint point);

public slots:
    void reject() override; // Escape: the dialog stays until a choice is made

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPoint dragOffset_;
    bool dragging_ = false;
    std::function<void()> russian_;
    std::function<void()> english_;
    bool chosen_ = false;
};

// The report's own texts for a language ("Language/Russian.frc" or
// "Language/English.frc" in the program's data folder): the file's bytes
// replace resource when the file exists and can be read whole; a missing,
// unreadable or implausibly large file (over MaxLanguageResourceBytes)
// leaves resource as it was and gives false.
inline constexpr qint64 MaxLanguageResourceBytes = 16 * 1024 * 1024;
bool LoadLanguageResource(const QString &path, QByteArray &resource);
