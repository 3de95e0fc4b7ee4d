#include "mainwindow/Language.h"

#include "mainwindow/Messages.h"
#include "platform/widgets/SkinManager.h"

#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QWindow>
#include <qdrawutil.h>

#include <algorithm>

namespace {
// Room around the caption's text: beside it, and above and below it.
constexpr int CaptionSideMargin = 4;
constexpr int CaptionTopMargin = 3;
} // namespace

TfrmLanguage::TfrmLanguage(std::function<void()> russian, std::function<void()> english, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), russian_(std::move(russian)), english_(std::move(english))
{
    setObjectName(QStringLiteral("frmLanguage"));
    // "Язык (Language)" in both languages: the language is not chosen yet.
    const QString caption = UiText(15, UiLangRussian);
    setWindowTitle(caption);
    setModal(true);

    // The caption in bold, as window managers draw theirs, on the
    // selection's colour, in the text colour that reads better on it.
    Caption = new QLabel(caption, this);
    Caption->setObjectName(QStringLiteral("Caption"));
    QFont captionFont = Caption->font();
    captionFont.setBold(true);
    Caption->setFont(captionFont);
    QPalette captionColours = palette();
    const QColor bar = captionColours.color(QPalette::Highlight);
    captionColours.setColor(QPalette::Window, bar);
    captionColours.setColor(QPalette::WindowText,
                            platform::ReadableTextOn(bar, captionColours.color(QPalette::HighlightedText),
                                                     captionColours.color(QPalette::WindowText)));
    Caption->setPalette(captionColours);
    Caption->setAutoFillBackground(true);
    Caption->setContentsMargins(CaptionSideMargin, CaptionTopMargin, CaptionSideMargin, CaptionTopMargin);
    Caption->installEventFilter(this);
    const QFontMetrics metrics(captionFont);
    const int captionHeight = metrics.height() + 2 * CaptionTopMargin;
    // Wider than the client area only as far as the caption needs.
    const int width = std::max(ClientWidth, metrics.horizontalAdvance(caption) + 2 * CaptionSideMargin);
    Caption->setGeometry(BorderWidth, BorderWidth, width, captionHeight);
    setFixedSize(width + 2 * BorderWidth, captionHeight + ClientHeight + 2 * BorderWidth);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(BorderWidth, BorderWidth + captionHeight, width, ClientHeight);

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

void TfrmLanguage::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    // A single raised border, 2 pixels wide.
    qDrawWinPanel(&painter, rect(), palette(), false);
}

void TfrmLanguage::keyPressEvent(QKeyEvent *event)
{
    // Return chooses the language that has the focus, as Space does.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        for (QRadioButton *button : {RadioButton1, RadioButton2}) {
            if (button->hasFocus()) {
                button->click();
                return;
            }
        }
    }
    QDialog::keyPressEvent(event);
}

bool TfrmLanguage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != Caption)
        return QDialog::eventFilter(watched, event);
    // The caption moves the dialog: the window manager's move where there
    // is one, else the dialog follows the pointer itself.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            break;
        if (windowHandle() && windowHandle()->startSystemMove())
            return true;
        dragging_ = true;
        dragOffset_ = e->globalPosition().toPoint() - pos();
        return true;
    }
    case QEvent::MouseMove:
        if (dragging_) {
            move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - dragOffset_);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (dragging_) {
            dragging_ = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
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
