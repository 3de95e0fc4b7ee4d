#include "mainwindow/Language.h"

#include "mainwindow/Messages.h"

#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QRadioButton>
#include <QScreen>

TfrmLanguage::TfrmLanguage(std::function<void()> russian, std::function<void()> english, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      russian_(std::move(russian)), english_(std::move(english))
{
    setObjectName(QStringLiteral("frmLanguage"));
    // "Язык (Language)" in both languages: the language is not chosen yet.
    setWindowTitle(UiText(15, UiLangRussian));
    setModal(true);
    setFixedSize(104, 105);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(0, 0, 104, 105);

    RadioButton1 = new QRadioButton(QStringLiteral("Русский"), GroupBox1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setGeometry(16, 24, 80, 20);
    RadioButton2 = new QRadioButton(QStringLiteral("English"), GroupBox1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setGeometry(16, 60, 80, 20);
    // Neither is checked at first: every click is a choice.
    RadioButton1->setAutoExclusive(false);
    RadioButton2->setAutoExclusive(false);

    connect(RadioButton1, &QRadioButton::clicked, this, &TfrmLanguage::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TfrmLanguage::RadioButton2Click);
}

void TfrmLanguage::RadioButton1Click()
{
    chosen_ = true;
    if (russian_)
        russian_();
    done(QDialog::Accepted);
}

void TfrmLanguage::RadioButton2Click()
{
    chosen_ = true;
    if (english_)
        english_();
    done(QDialog::Accepted);
}

void TfrmLanguage::CentreOnScreenAt(QPoint point)
{
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void TfrmLanguage::reject()
{
    if (chosen_)
        QDialog::reject();
}

void TfrmLanguage::closeEvent(QCloseEvent *event)
{
    if (chosen_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

bool LoadLanguageResource(const QString &path, QByteArray &resource)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size < 0 || size > MaxLanguageResourceBytes)
        return false;
    QByteArray bytes = file.read(size);
    // A file that changed its length while it was read is not taken.
    if (bytes.size() != size || !file.atEnd())
        return false;
    resource = std::move(bytes);
    return true;
}
