#include "screenshot/Screenshots.h"

#include "device/Usbthread.h"
#include "platform/FileErrors.h"
#include "platform/IniFile.h"
#include "platform/Language.h"
#include "platform/widgets/ScreenRoom.h"
#include "screenshot/ScreenshotFiles.h"
#include "screenshot/ScreenshotImage.h"
#include "screenshot/ScreenshotLayout.h"
#include "screenshot/ScreenshotTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QSignalBlocker>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <utility>

namespace screenshot {

namespace {

// Window texts.
constexpr int TextSaveAs = 4;               // "Save as..."
constexpr int TextDeleteQuestion = 64;      // "Delete screenshot(s)?"
constexpr int TextDeleted = 65;             // "The screenshot files have been deleted"
constexpr int TextCaption = 109;            // "Screenshot"
constexpr int TextGetPicture = 110;         // "Read screen image"
constexpr int TextDelete = 111;             // "Delete screenshot(s)"
constexpr int TextClose = 112;              // "Close"
constexpr int TextDouble = 113;             // "Double size"
constexpr int TextAutoInc = 114;            // "Counter in file name"
constexpr int TextCopy = 115;               // "Copy to Clipboard"
constexpr int TextSave = 116;               // "Write to file..."
constexpr int TextAuto = 117;               // "Auto"
constexpr int TextSavedToFile = 119;        // "The image display device is read to file \""

const QString kSection = QStringLiteral("Screenshot");
const QString kBaseName = QStringLiteral("Screenshot");

// The first capture starts this long after the window was made.
constexpr int kFirstCaptureDelayMs = 100;
// The close handler's pause.
constexpr unsigned long kClosePauseMs = 10;
// Kept above the bottom of the screen when a stored Top lies below it.
constexpr int kBottomMargin = 25;
// How often the window looks whether the worker has finished a read that
// timed out.
constexpr int kIdleCheckMs = 100;

QPointer<TfrmScreenshot> g_window;
bool g_windowOpen = false;

// A switch is on when its text begins with a capital Y.
bool SwitchOn(const QString &text)
{
    return !text.isEmpty() && text.front() == QLatin1Char('Y');
}

QString YesNo(bool on)
{
    return on ? QStringLiteral("Yes") : QStringLiteral("No");
}

void DefaultShowError(const QString &caption, QWidget *window, const QString &message)
{
    QMessageBox box(QMessageBox::Critical, caption, message, QMessageBox::Ok, window);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool DefaultAskWarningYesNo(const QString &caption, const QString &question)
{
    QMessageBox box(QMessageBox::Warning, caption, question, QMessageBox::Yes | QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QMessageBox::Yes;
}

// The top edge of the primary screen's area for windows (below a panel at
// the top of the screen).
int AvailableTop()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().top() : 0;
}

// A window's top, frame included, never above the available area: a title
// bar above it could not be reached to drag the window.
int KeepTopReachable(int top)
{
    return std::max(top, AvailableTop());
}

QString DefaultExecuteSaveDialog(QWidget *window, const SaveDialogSetup &setup)
{
    QFileDialog dialog(window, setup.Title, setup.Folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    // "description|mask": the description names the mask already.
    dialog.setNameFilter(setup.Filter.section(QLatin1Char('|'), 0, 0));
    dialog.setDefaultSuffix(setup.DefaultExt.mid(1));
    dialog.selectFile(setup.FileName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.front();
}

// The label shows the name, shortened and centred for the window's width,
// with the full name as its hint.
void ShowFileName(QLabel *label, const QString &name, bool doubleSize, int clientWidth, int top)
{
    const QFontMetrics metrics(label->font());
    const FileNameLabel shown =
        PlaceFileName(name, doubleSize, clientWidth, top, metrics.height(),
                      [&metrics](const QString &s) { return metrics.horizontalAdvance(s); });
    label->setToolTip(name);
    label->setText(shown.Text);
    label->setGeometry(shown.Place);
}

} // namespace

// Held by every handler that may run the window thread's events (waits,
// status texts, dialogs): a close asked for meanwhile waits until the last
// one has returned, so the window is never freed under a running handler.
class TfrmScreenshot::Busy
{
public:
    explicit Busy(TfrmScreenshot *window) : m_window(window) { ++m_window->m_busy; }
    ~Busy()
    {
        if (--m_window->m_busy == 0 && m_window->m_closePending) {
            m_window->m_closePending = false;
            QMetaObject::invokeMethod(m_window, [w = m_window] { w->close(); }, Qt::QueuedConnection);
        }
    }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    TfrmScreenshot *m_window;
};

ScreenLink LinkOf(device::USBThread *thread)
{
    ScreenLink link;
    if (!thread)
        return link;
    link.state = thread->state();
    link.events = thread->events();
    QPointer<device::USBThread> worker(thread);
    link.requestRead = [worker](std::shared_ptr<device::ScreenImage> target) {
        if (worker)
            worker->requestScreenRead(std::move(target));
    };
    return link;
}

bool ScreenshotWindowOpen()
{
    return g_windowOpen && g_window;
}

TfrmScreenshot *frmScreenshot()
{
    return ScreenshotWindowOpen() ? g_window.data() : nullptr;
}

TfrmScreenshot *ShowScreenshotWindow(QWidget *owner, Context context)
{
    if (TfrmScreenshot *open = frmScreenshot()) {
        open->show();
        open->raise();
        open->activateWindow();
        open->BtnGetPictureClick();
        return open;
    }
    auto *window = new TfrmScreenshot(owner, std::move(context));
    window->show();
    return window;
}

// ---- Creation -------------------------------------------------------------------------

TfrmScreenshot::TfrmScreenshot(QWidget *owner, Context context)
    // A dialog of its owner (transient for the main window): the window
    // manager keeps it above the main window, also after a click into that.
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint)
    , m_ctx(std::move(context))
    , m_screenData(std::make_unique<device::ScreenImage>())
    , m_defaultExt(ItemExtension(kItemPng))
    , m_filter(ScreenshotFilter(kItemPng, 1))
{
    setObjectName(QStringLiteral("frmScreenshot"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_screenData->fill(0);
    if (!m_ctx.ShowError)
        m_ctx.ShowError = [title = m_ctx.ApplicationTitle](QWidget *window, const QString &message) {
            // The application title, as every other box of the program.
            DefaultShowError(title ? title() : QApplication::applicationDisplayName(), window, message);
        };
    if (!m_ctx.AskWarningYesNo)
        m_ctx.AskWarningYesNo = DefaultAskWarningYesNo;
    if (!m_ctx.ExecuteSaveDialog)
        m_ctx.ExecuteSaveDialog = DefaultExecuteSaveDialog;

    QFont windowFont = font();
    windowFont.setPixelSize(11);
    setFont(windowFont);

    const ControlSizes sizes;
    const auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    Bevel1 = new QFrame(this);
    named(Bevel1, "Bevel1");
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    PictureArea = new QScrollArea(this);
    named(PictureArea, "PictureArea");
    PictureArea->setFrameShape(QFrame::NoFrame);
    PictureArea->setWidgetResizable(false);
    PictureArea->setWidget(new QWidget);
    Image320x240 = new QLabel(PictureArea->widget());
    named(Image320x240, "Image320x240")->hide();
    Image2x320x240 = new QLabel(PictureArea->widget());
    named(Image2x320x240, "Image2x320x240")->hide();
    cbDouble = new QCheckBox(this);
    named(cbDouble, "cbDouble")->resize(sizes.CheckDouble);
    cbAutoCopy = new QCheckBox(this);
    named(cbAutoCopy, "cbAutoCopy")->resize(sizes.CheckAutoCopy);
    cbAutoSave = new QCheckBox(this);
    named(cbAutoSave, "cbAutoSave")->resize(sizes.CheckAutoSave);
    cbAutoInc = new QCheckBox(this);
    named(cbAutoInc, "cbAutoInc")->resize(sizes.CheckAutoInc);
    BtnGetPicture = new QPushButton(this);
    named(BtnGetPicture, "BtnGetPicture");
    BtnClose = new QPushButton(this);
    named(BtnClose, "BtnClose");
    BtnCopy = new QPushButton(this);
    named(BtnCopy, "BtnCopy");
    BtnSave = new QPushButton(this);
    named(BtnSave, "BtnSave");
    BtnDelete = new QPushButton(this);
    named(BtnDelete, "BtnDelete");
    cbFileType = new QComboBox(this);
    named(cbFileType, "cbFileType");
    cbFileType->addItems(FileTypeItems());
    // Empty until a file is saved automatically; in the window's own font.
    lblFileName = new QLabel(this);
    named(lblFileName, "lblFileName");
    lblFileName->setTextFormat(Qt::PlainText);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(kFirstCaptureDelayMs);
    m_idleCheck = new QTimer(this);
    m_idleCheck->setInterval(kIdleCheckMs);

    connect(Timer1, &QTimer::timeout, this, &TfrmScreenshot::Timer1Timer);
    connect(m_idleCheck, &QTimer::timeout, this, &TfrmScreenshot::CheckWorkerIdle);
    connect(BtnGetPicture, &QPushButton::clicked, this, &TfrmScreenshot::BtnGetPictureClick);
    connect(BtnCopy, &QPushButton::clicked, this, &TfrmScreenshot::btnCopyClick);
    connect(BtnSave, &QPushButton::clicked, this, &TfrmScreenshot::btnSaveToFileClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TfrmScreenshot::BtnDeleteClick);
    connect(BtnClose, &QPushButton::clicked, this, &TfrmScreenshot::BtnCloseClick);
    connect(cbFileType, &QComboBox::currentIndexChanged, this, &TfrmScreenshot::cbFileTypeChange);
    connect(cbDouble, &QCheckBox::toggled, this, &TfrmScreenshot::cbDoubleClick);
    connect(cbAutoInc, &QCheckBox::toggled, this, &TfrmScreenshot::cbAutoIncClick);
    connect(cbAutoCopy, &QCheckBox::toggled, this, &TfrmScreenshot::cbAutoCopyClick);
    connect(cbAutoSave, &QCheckBox::toggled, this, &TfrmScreenshot::cbAutoSaveClick);

    FormCreate();
    Timer1->start();
}

TfrmScreenshot::~TfrmScreenshot()
{
    if (g_window == this) {
        g_window = nullptr;
        g_windowOpen = false;
    }
}

void TfrmScreenshot::FormCreate()
{
    g_window = this;
    g_windowOpen = true;
    Loading = true;

    setWindowTitle(Text(TextCaption));
    cbDouble->setText(Text(TextDouble));
    cbAutoInc->setText(Text(TextAutoInc));
    BtnGetPicture->setText(Text(TextGetPicture));
    BtnDelete->setText(Text(TextDelete));
    BtnCopy->setText(Text(TextCopy));
    BtnSave->setText(Text(TextSave));
    BtnClose->setText(Text(TextClose));
    cbAutoCopy->setText(Text(TextAuto));
    cbAutoSave->setText(Text(TextAuto));

    // Nothing is saved automatically before the first capture.
    m_autoSaved.fill(true);
    m_autoCopied = false;

    cbDouble->setChecked(SwitchOn(ReadSetting(QStringLiteral("Double"), QStringLiteral("N"))));
    cbAutoInc->setChecked(SwitchOn(ReadSetting(QStringLiteral("AutoInc"), QStringLiteral("N"))));
    SetFormSize();
    PlaceWindow();
    {
        const QSignalBlocker quiet(cbFileType);
        cbFileType->setCurrentIndex(ItemForFileType(ReadSetting(QStringLiteral("FileType"), QStringLiteral(".png"))));
    }
    // Shows the frame around the (black) empty picture.
    cbFileTypeChange();
    cbAutoCopy->setChecked(SwitchOn(ReadSetting(QStringLiteral("Autocopy"), QStringLiteral("Y"))));
    cbAutoSave->setChecked(SwitchOn(ReadSetting(QStringLiteral("Autosave"), QStringLiteral("Y"))));

    Loading = false;
}

void TfrmScreenshot::PlaceWindow()
{
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect();
    const QRect ownerRect = owner ? owner->frameGeometry() : screenRect;
    const QSize outer = frameGeometry().size();

    const int defaultLeft = ownerRect.left() + (ownerRect.width() - outer.width()) / 2;
    const int defaultTop = ownerRect.top() + (ownerRect.height() - outer.height()) / 2;
    const int left = Settings() ? Settings()->ReadInteger(kSection, QStringLiteral("Left"), defaultLeft) : defaultLeft;
    const int top = Settings() ? Settings()->ReadInteger(kSection, QStringLiteral("Top"), defaultTop) : defaultTop;

    const int maxLeft = screenRect.width() - outer.width();
    const int maxTop = screenRect.height() - outer.height();
    const int x = left < 0 ? 0 : left > maxLeft ? maxLeft : left;
    const int y = top < 0 ? 0 : top > maxTop ? maxTop - kBottomMargin : top;
    move(x, KeepTopReachable(y));
}

void TfrmScreenshot::FormActivate()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect screenRect = screen->geometry();
    const QRect frame = frameGeometry();
    int x = frame.x();
    int y = frame.y();
    if (x < 0)
        x = 0;
    else if (x > screenRect.width() - frame.width())
        x = screenRect.width() - frame.width();
    if (y < 0)
        y = 0;
    else if (y > screenRect.height() - frame.height())
        y = screenRect.height() - frame.height();
    y = KeepTopReachable(y);
    if (x != frame.x() || y != frame.y())
        move(x, y);
}

bool TfrmScreenshot::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(e);
}

// ---- Layout -----------------------------------------------------------------------------

bool TfrmScreenshot::IsDouble() const
{
    return cbDouble->isChecked();
}

void TfrmScreenshot::SetFormSize()
{
    const bool doubleSize = IsDouble();
    CurrentImageLabel = doubleSize ? Image2x320x240 : Image320x240;
    QLabel *other = doubleSize ? Image320x240 : Image2x320x240;
    other->hide();
    CurrentImageLabel->show();

    // Every control as wide as its text needs in this font and language.
    ControlSizes needed;
    needed.CheckDouble = cbDouble->sizeHint();
    needed.CheckAutoCopy = cbAutoCopy->sizeHint();
    needed.CheckAutoSave = cbAutoSave->sizeHint();
    needed.CheckAutoInc = cbAutoInc->sizeHint();
    needed.FileType = cbFileType->sizeHint();
    needed.GetPicture = BtnGetPicture->sizeHint();
    needed.Delete = BtnDelete->sizeHint();
    needed.Copy = BtnCopy->sizeHint();
    needed.Save = BtnSave->sizeHint();
    needed.Close = BtnClose->sizeHint();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, PictureArea);
    const FormLayout l = ComputeFormLayout(doubleSize, FitControlSizes(needed), platform::ScreenRoom(this), scrollBar);
    Bevel1->setGeometry(l.Image);
    PictureArea->setGeometry(l.Image);
    PictureArea->widget()->resize(l.Picture);
    CurrentImageLabel->setGeometry(QRect(QPoint(0, 0), l.Picture));
    lblFileName->move(lblFileName->x(), l.FileNameTop);
    cbDouble->setGeometry(l.CheckDouble);
    cbFileType->setGeometry(l.FileType);
    cbAutoInc->setGeometry(l.CheckAutoInc);
    BtnGetPicture->setGeometry(l.GetPicture);
    BtnDelete->setGeometry(l.Delete);
    BtnCopy->setGeometry(l.Copy);
    cbAutoCopy->setGeometry(l.CheckAutoCopy);
    BtnSave->setGeometry(l.Save);
    cbAutoSave->setGeometry(l.CheckAutoSave);
    BtnClose->setGeometry(l.Close);
    setFixedSize(l.Client);

    // The label keeps its name (its hint), shortened anew for the width.
    ShowFileName(lblFileName, lblFileName->toolTip(), doubleSize, l.Client.width(), l.FileNameTop);
}

void TfrmScreenshot::FillFileName(const QString &name)
{
    ShowFileName(lblFileName, name, IsDouble(), width(), lblFileName->y());
}

// ---- Capture ----------------------------------------------------------------------------

void TfrmScreenshot::Timer1Timer()
{
    Timer1->stop();
    BtnGetPictureClick();
}

bool TfrmScreenshot::EarlierReadRunning()
{
    if (!m_timedOutRead)
        return false;
    // The worker holds its own reference while it reads into the buffer.
    if (m_timedOutRead.use_count() > 1)
        return true;
    // Pairs with the worker's release of its reference: what it did before
    // (its completion event among it) is visible from here on.
    std::atomic_thread_fence(std::memory_order_acquire);
    m_timedOutRead.reset();
    return false;
}

void TfrmScreenshot::BtnGetPictureClick()
{
    // Called again from inside its own wait or its picture's status text
    // (the main window's command): the read under way serves.
    if (m_capturing || m_closing)
        return;
    const ScreenLink &link = m_ctx.Link;
    if (!link.usable() || !link.state->isConnected())
        return;
    // A read that timed out may still be filling its buffer, and would end
    // a new wait with its completion: no new read until the worker is idle
    // again (the button stays disabled until then).
    if (m_workerBusy) {
        Status(OwnText(WindowText::StillBusy));
        return;
    }

    Busy busy(this);
    m_capturing = true;
    DisableButtons();
    // A fresh buffer for every read; the worker keeps it alive while it
    // writes, and fills it only when the whole screen arrived.
    auto target = std::make_shared<device::ScreenImage>();
    link.events->reset(device::SyncEvent::ScrReadedEvent);
    link.requestRead(target);
    if (WaitForCapture(target)) {
        // The picture and its flags are in place before the automatic save
        // shows its status text (which runs the window thread's events).
        *m_screenData = *target;
        m_autoSaved.fill(false);
        m_autoCopied = false;
        ShowPicture();
    } else {
        // The read was dropped (WaitForCapture): one not yet taken finds no
        // destination and reads nothing; one already running ends at its
        // next transfer and is waited out before the next.
        m_timedOutRead = std::move(target);
        m_workerBusy = true;
        CheckWorkerIdle();
        if (m_workerBusy)
            m_idleCheck->start();
    }
    m_capturing = false;
    EnableButtons();
}

// Waits for the read into target while the window thread's events go on.
// The wait for an instrument that does not answer is counted from the
// request and from every transfer since that moved data, so a slow capture
// that goes on is waited for to its end. When it passes, the buffer is
// dropped from the destination: the worker then never delivers that read
// (nor calls it read). Only a read the worker delivered first is still
// taken, its completion following at once.
bool TfrmScreenshot::WaitForCapture(const std::shared_ptr<device::ScreenImage> &target)
{
    const ScreenLink &link = m_ctx.Link;
    device::LinkSilenceGuard guard(*link.state, m_ctx.CaptureTimeoutMs);
    bool delivered = false;
    for (;;) {
        if (link.events->WaitForEventWithMessages(device::SyncEvent::ScrReadedEvent, 1)
            == device::WaitResult::Signalled)
            return true;
        if (!guard.passed())
            continue;
        if (delivered || link.state->ScreenTarget.drop(target))
            return false;
        delivered = true;
        guard.restart();
    }
}

void TfrmScreenshot::CheckWorkerIdle()
{
    if (!m_workerBusy) {
        m_idleCheck->stop();
        return;
    }
    const ScreenLink &link = m_ctx.Link;
    if (EarlierReadRunning() || (link.state && !link.state->isIdle()))
        return;
    m_workerBusy = false;
    m_idleCheck->stop();
    if (!m_capturing)
        EnableButtons();
}

void TfrmScreenshot::ShowPicture()
{
    Busy busy(this);
    const bool doubleSize = IsDouble();
    m_currentImage = ScreenPicture(*m_screenData, doubleSize);
    CurrentImageLabel->setPixmap(QPixmap::fromImage(m_currentImage));

    // The status text of the automatic save runs the window thread's
    // events: it comes last, when the file, the label, the flags and the
    // automatic copy are all done.
    QString savedText;
    if (cbAutoSave->isChecked()) {
        FileName.clear();
        const int item = cbFileType->currentIndex();
        const bool known = item >= 0 && item < kFileTypeCount;
        const int flag = 2 * item + (doubleSize ? 1 : 0);
        if (known && !m_autoSaved[static_cast<std::size_t>(flag)]) {
            if (m_ctx.DocDir.isEmpty()) {
                ReportError(OwnText(WindowText::NoDocumentsFolder));
                return;
            }
            FileName = cbAutoInc->isChecked() ? GenerateFileName(m_ctx.DocDir, kBaseName, m_defaultExt)
                                              : m_ctx.DocDir + kBaseName + m_defaultExt;
            if (FileName.isEmpty()) {
                ReportError(OwnText(WindowText::NoFreeNumber).arg(QDir::toNativeSeparators(m_ctx.DocDir)));
                return;
            }
            if (!SaveToFile(FileName))
                return;
            FillFileName(FileName);
            m_autoSaved[static_cast<std::size_t>(flag)] = true;
            savedText = Text(TextSavedToFile) + FileName + QLatin1Char('"');
        }
    }
    if (cbAutoCopy->isChecked() && !m_autoCopied) {
        m_autoCopied = true;
        CopyToClipboard();
    }
    if (!savedText.isEmpty())
        Status(savedText);
}

void TfrmScreenshot::DisableButtons()
{
    BtnGetPicture->setEnabled(false);
    BtnClose->setEnabled(false);
}

void TfrmScreenshot::EnableButtons()
{
    // The capture waits until the worker has finished a read that timed
    // out.
    BtnGetPicture->setEnabled(!m_workerBusy && !m_closing);
    BtnClose->setEnabled(true);
}

bool TfrmScreenshot::AutoSaved(int item, bool doubleSize) const
{
    if (item < 0 || item >= kFileTypeCount)
        return true;
    return m_autoSaved[static_cast<std::size_t>(2 * item + (doubleSize ? 1 : 0))];
}

// ---- Files and clipboard ------------------------------------------------------------------

bool TfrmScreenshot::SaveToFile(const QString &name)
{
    QString error;
    if (WritePictureFile(m_currentImage, NameWithExtension(name, m_defaultExt), m_defaultExt, &error))
        return true;
    ReportError(error);
    return false;
}

void TfrmScreenshot::CopyToClipboard()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setImage(m_currentImage);
}

void TfrmScreenshot::btnCopyClick()
{
    CopyToClipboard();
}

void TfrmScreenshot::btnSaveToFileClick()
{
    Busy busy(this);
    QString folder = ReadSetting(QStringLiteral("LastReadPath"), m_ctx.DocDir);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = m_ctx.DocDir;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    SaveDialogSetup setup;
    setup.Title = Text(TextSaveAs);
    setup.Folder = folder;
    setup.FileName = kBaseName + m_defaultExt;
    setup.Filter = m_filter;
    setup.DefaultExt = m_defaultExt;
    QString chosen;
    QString target;
    for (;;) {
        chosen = m_ctx.ExecuteSaveDialog(this, setup);
        if (chosen.isEmpty())
            return;
        // The dialog asked about the name it returned; the chosen type's
        // extension may name another file, which is not replaced without
        // asking either. No: back to the dialog, with the typed name.
        target = NameWithExtension(chosen, m_defaultExt);
        if (target == chosen || !QFileInfo(target).exists())
            break;
        const QString question = OwnText(WindowText::ReplaceQuestion).arg(QDir::toNativeSeparators(target));
        if (m_ctx.AskWarningYesNo(setup.Title, question))
            break;
        const QFileInfo typed(chosen);
        setup.Folder = typed.absolutePath() + QLatin1Char('/');
        setup.FileName = typed.fileName();
    }
    if (!SaveToFile(chosen))
        return;
    WriteSetting(QStringLiteral("LastReadPath"), QFileInfo(chosen).absolutePath() + QLatin1Char('/'));
}

void TfrmScreenshot::BtnDeleteClick()
{
    Busy busy(this);
    if (m_ctx.DocDir.isEmpty())
        return;
    const QStringList files = ScreenshotFiles(m_ctx.DocDir);
    if (files.isEmpty())
        return;
    const QString caption = m_ctx.ApplicationTitle ? m_ctx.ApplicationTitle() : QApplication::applicationDisplayName();
    if (!m_ctx.AskWarningYesNo(caption, Text(TextDeleteQuestion)))
        return;
    // A file that cannot be removed stays, without a message. The label is
    // emptied before the status text runs the window thread's events.
    for (const QString &file : files)
        RemoveScreenshotFile(file);
    lblFileName->setText(QString());
    lblFileName->setToolTip(QString());
    Status(Text(TextDeleted));
}

// ---- Options -------------------------------------------------------------------------------

void TfrmScreenshot::cbFileTypeChange()
{
    const int item = cbFileType->currentIndex();
    if (item >= 0 && item < kFileTypeCount) {
        m_filter = ScreenshotFilter(item, platform::LangIndex.load() == 0 ? 0 : 1);
        m_defaultExt = ItemExtension(item);
        if (!Loading)
            WriteSetting(QStringLiteral("FileType"), m_defaultExt);
    }
    // A picture not yet saved in this type is saved now.
    ShowPicture();
}

void TfrmScreenshot::cbDoubleClick()
{
    const int notedHeight = frameGeometry().height();
    if (Loading)
        return;
    // Size and place first: the key's write and the picture's automatic
    // save may show a box or a status text, which run the window thread's
    // events.
    m_autoCopied = false;
    SetFormSize();
    // The window grows or shrinks about its middle; its left edge stays
    // unless the wider window would reach past the screen's right edge, and
    // a window that fits the screen stays wholly on it (its column, on a
    // low screen beside the picture, within reach); its title bar stays
    // reachable.
    int top = y() + (notedHeight - frameGeometry().height()) / 2;
    if (top < 0)
        top = 0;
    int left = x();
    if (const QRect area = platform::AvailableScreenArea(); !area.isEmpty()) {
        left = std::max(area.left(), std::min(left, area.left() + area.width() - frameGeometry().width()));
        top = std::max(area.top(), std::min(top, area.top() + area.height() - frameGeometry().height()));
    }
    move(left, KeepTopReachable(top));
    WriteSetting(QStringLiteral("Double"), YesNo(cbDouble->isChecked()));
    ShowPicture();
}

void TfrmScreenshot::cbAutoIncClick()
{
    if (Loading)
        return;
    WriteSetting(QStringLiteral("AutoInc"), YesNo(cbAutoInc->isChecked()));
}

void TfrmScreenshot::cbAutoCopyClick()
{
    if (Loading)
        return;
    m_autoCopied = false;
    WriteSetting(QStringLiteral("AutoCopy"), YesNo(cbAutoCopy->isChecked()));
    ShowPicture();
}

void TfrmScreenshot::cbAutoSaveClick()
{
    if (Loading)
        return;
    WriteSetting(QStringLiteral("AutoSave"), YesNo(cbAutoSave->isChecked()));
    ShowPicture();
}

// ---- Closing -----------------------------------------------------------------------------

void TfrmScreenshot::BtnCloseClick()
{
    close();
}

void TfrmScreenshot::closeEvent(QCloseEvent *e)
{
    // A handler is still running (a capture's wait, a status text, a
    // dialog): the window closes when it has returned. A close asked for
    // while this one writes the keys is this one.
    if (m_busy > 0 || m_capturing || m_closing) {
        if (!m_closing)
            m_closePending = true;
        e->ignore();
        return;
    }
    // Closing from here on: no new capture starts, even from a box that the
    // keys' write may show.
    m_closing = true;
    BtnGetPicture->setEnabled(false);
    const QPoint place = pos();
    WriteSetting(QStringLiteral("Left"), place.x());
    WriteSetting(QStringLiteral("Top"), place.y());
    QThread::msleep(kClosePauseMs);
    if (g_window == this)
        g_windowOpen = false;
    e->accept();
}

// ---- Helpers -------------------------------------------------------------------------------

QString TfrmScreenshot::Text(int entry) const
{
    return m_ctx.Text ? m_ctx.Text(entry) : QString();
}

platform::IniFile *TfrmScreenshot::Settings() const
{
    return m_ctx.Settings ? m_ctx.Settings() : nullptr;
}

QString TfrmScreenshot::ReadSetting(const QString &key, const QString &defaultValue) const
{
    platform::IniFile *ini = Settings();
    return ini ? ini->ReadString(kSection, key, defaultValue) : defaultValue;
}

void TfrmScreenshot::WriteSetting(const QString &key, const QString &value)
{
    platform::IniFile *ini = Settings();
    if (!ini)
        return;
    try {
        ini->WriteString(kSection, key, value);
    } catch (const platform::IniError &e) {
        ReportError(platform::WithReason(OwnText(WindowText::CannotWriteSettings), QString::fromUtf8(e.what())));
    }
}

void TfrmScreenshot::WriteSetting(const QString &key, int value)
{
    platform::IniFile *ini = Settings();
    if (!ini)
        return;
    try {
        ini->WriteInteger(kSection, key, value);
    } catch (const platform::IniError &e) {
        ReportError(platform::WithReason(OwnText(WindowText::CannotWriteSettings), QString::fromUtf8(e.what())));
    }
}

void TfrmScreenshot::ReportError(const QString &message)
{
    Busy busy(this);
    m_ctx.ShowError(this, message);
}

void TfrmScreenshot::Status(const QString &text)
{
    if (m_ctx.SetStatusBarGeneral)
        m_ctx.SetStatusBarGeneral(text);
}

} // namespace screenshot
