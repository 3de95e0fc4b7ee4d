#include "support_window.h"

#include "archive/ProjectFile.h"
#include "platform/Language.h"
#include "platform/widgets/StatusBar.h"
#include "platform/widgets/StringGridView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

namespace windowsupport {

void ProcessEvents(int ms)
{
    QElapsedTimer t;
    t.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (t.elapsed() < ms);
}

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // Wakes the wait below when nothing else happens, so that a condition
    // set by another thread is seen soon.
    QTimer tick;
    tick.start(2);
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void Settle()
{
    // Posted events run in the order they were posted; a second round
    // covers what the first one posted.
    for (int round = 0; round < 2; ++round) {
        bool ran = false;
        QMetaObject::invokeMethod(qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
        if (!WaitUntil([&ran] { return ran; }))
            ADD_FAILURE() << "the queued call never ran";
    }
}

bool ShowExposed(QWidget *window)
{
    window->show();
    const bool exposed =
        WaitUntil([window] { return window->windowHandle() && window->windowHandle()->isExposed(); });
    Settle();
    return exposed;
}

QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---- Answerer ------------------------------------------------------------------

Answerer::Answerer()
{
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
    timer_.start();
}

Answerer::~Answerer() = default;

QStringList Answerer::texts() const
{
    QStringList list;
    for (const Message &m : messages)
        list << m.text;
    return list;
}

void Answerer::answer()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        if (box == answering_)
            return;
        Message m;
        m.caption = box->windowTitle();
        m.text = box->text();
        m.icon = box->icon();
        m.format = box->textFormat();
        m.buttons = box->standardButtons();
        m.defaultButton = box->standardButton(box->defaultButton());
        messages.push_back(m);
        if (inside) {
            const std::function<void(const Message &)> once = std::move(inside);
            inside = nullptr;
            QPointer<QMessageBox> guard(box);
            QObject *const outer = answering_;
            answering_ = box;
            once(m);
            answering_ = outer;
            if (!guard)
                return;
        }
        QMessageBox::StandardButton which = button;
        if (!buttons.empty()) {
            which = buttons.front();
            buttons.pop_front();
        }
        QAbstractButton *b = box->button(which);
        (b ? b : box->buttons().front())->click();
        return;
    }
    auto *dialog = qobject_cast<QFileDialog *>(modal);
    if (!dialog || dialog == pending_)
        return;
    Dialog d;
    d.name = dialog->objectName();
    d.title = dialog->windowTitle();
    d.directory = dialog->directory().absolutePath();
    if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        d.fileName = edit->text();
    d.nameFilters = dialog->nameFilters();
    d.mode = dialog->acceptMode();
    d.native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
    dialogs.push_back(d);
    QString file;
    if (!files.empty()) {
        file = files.front();
        files.pop_front();
    }
    // Closed from an event of its own: accepting may ask a question (a
    // file to be replaced), which this timer must be free to answer.
    pending_ = dialog;
    QPointer<QFileDialog> guard(dialog);
    QTimer::singleShot(0, dialog, [this, guard, file] {
        if (!guard)
            return;
        if (file.isEmpty()) {
            guard->reject();
        } else {
            // As the user would: the folder, then the name typed into the
            // name field (which has the focus, so selectFile leaves it).
            guard->setDirectory(QFileInfo(file).absolutePath());
            if (auto *edit = guard->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                edit->setText(QFileInfo(file).fileName());
            // The dialog's own accept: its checks (a file to replace) run.
            static_cast<QDialog *>(guard.data())->accept();
        }
        // Still open (the replacement question was answered No): next turn.
        pending_ = nullptr;
    });
}

// ---- WindowTest ------------------------------------------------------------------

void WindowTest::SetUp()
{
    platform::LangIndex = 1;
    archive::Archive() = archive::ArchiveStore{};
}

void WindowTest::TearDown()
{
    form.reset();
    archive::Archive() = archive::ArchiveStore{};
    archive::SetRejectionBand(archive::RejectionBand::Percent10);
}

void WindowTest::Start(const QByteArray &settings)
{
    home.WriteSettings(settings);
    form = std::make_unique<TForm1>();
    form->FormCreate();
    form->CreateStatusHistoryWindow();
}

QString WindowTest::WriteProject(const QString &name, const archive::ArchiveStore &store, const QByteArray &comments)
{
    const QString path = home.FilePath(name);
    EXPECT_EQ(archive::WriteProjectFile(path, store, comments), archive::ProjectWriteStatus::Written);
    return path;
}

void WindowTest::OpenFromCommandLine(const QString &path)
{
    form->CommandLine = QStringList{path};
    form->CommandString();
}

void WindowTest::CloseWindow()
{
    form->FormClose(form.get());
    // The shutdown ends the application's event loop, which would end
    // every later modal loop at once: one short run puts that right.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

void WindowTest::TypeComment(const QString &text)
{
    form->MemoComment->setFocus();
    form->MemoComment->selectAll();
    form->MemoComment->insertPlainText(text);
}

QString WindowTest::Panel0() const
{
    return form->StatusBar1->panelText(0);
}

QString WindowTest::Cell(const platform::StringGridView *grid, int col, int row) const
{
    return grid->model().cell(col, row);
}

QStringList WindowTest::Column(int col) const
{
    QStringList list;
    const platform::StringGridModel &t1 = form->StringGrid1->model();
    for (int r = 2; r < t1.rowCount(); ++r)
        list << t1.cell(col, r);
    return list;
}

} // namespace windowsupport
