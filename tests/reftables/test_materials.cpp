// The material table editor on screen (offscreen), without a worker
// thread: opening, the defaults, typing and its filter, the red marking,
// the messages for bad numbers, the files through the dialogs, the close
// question and the flags that outlive the window.

#include <gtest/gtest.h>

#include "reftables/support_editors.h"

#include "device/DeviceState.h"
#include "mainwindow/Messages.h"
#include "platform/widgets/EditableGrid.h"
#include "reftables/Materials.h"
#include "reftables/TableFiles.h"
#include "reftables/TableRecords.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

using namespace reftables;
using namespace reftest;
using device::TableKind;

namespace {

// The English texts, handed to WriteTableFile when a test writes its own material file to load
// back.
const TableTexts kTexts = EnglishText;

// Fixture for the material editor; each test opens its window through ShowMaterialsEditor and
// reads results from the grid model, the program-wide material table and the recorded messages and
// dialogs.
class MaterialEditor : public EditorTest
{
protected:
    // The check is EXPECT rather than ASSERT, so a null window is reported and still returned; a
    // second call while a window is open returns that same window, as the opening test shows.
    TfrmMaterials *open()
    {
        TfrmMaterials *w = ShowMaterialsEditor(nullptr, context());
        EXPECT_TRUE(w != nullptr);
        return w;
    }
    platform::StringGridModel &model(TfrmMaterials *w) { return w->StringGridMaterialParam()->model(); }
    // A copy of the program-wide material table, the bytes the editor stores the grid into; tests
    // compare it before and after an action to see whether the grid reached it.
    std::vector<quint8> shared() { return device::ProgramDeviceState()->MaterialTable.snapshot(); }
    // Record r counts from zero, so grid row r + 1 is record r: record 0 holds the name shown in
    // grid row 1. The span points into t, which must outlive it.
    std::span<const quint8> record(const std::vector<quint8> &t, std::size_t r)
    {
        return TableRow(std::span<const quint8>(t), TableKind::Material, r);
    }
    // Closes the window as its close button does and lets it go.
    void closeWindow(TfrmMaterials *w)
    {
        // The close button goes through the close question (see the closing test); flushDeletes
        // runs the deferred deletion so the window and its open flag are gone before the next
        // check.
        w->btnCloseClick();
        flushDeletes();
    }
};

// Row 0 is the header and rows 1 to 25 are the materials, hence 26 rows; columns 1 and 2 hold the
// two names and 3 to 6 the coefficients a0, a1, a2 and Ks.
TEST_F(MaterialEditor, OpensWithHeadersAndRowNumbersOnlyAndReadsNothingWithoutAnInstrument)
{
    TfrmMaterials *w = open();
    EXPECT_TRUE(MaterialsWindowOpen);
    EXPECT_EQ(frmMaterials.data(), w);
    EXPECT_EQ(w->windowTitle(), EnglishText(TxtMaterialsCaption));
    EXPECT_EQ(w->btnFromDevice->text(), EnglishText(TxtFromDevice));
    EXPECT_EQ(w->ButtonDefault->text(), EnglishText(TxtDefault));
    EXPECT_EQ(w->minimumSize(), w->maximumSize()); // not resizable
    auto &m = model(w);
    EXPECT_EQ(m.colCount(), 7);
    EXPECT_EQ(m.rowCount(), 26);
    EXPECT_EQ(m.rowTexts(0), (QStringList{QStringLiteral("№"), QStringLiteral("Название материала"),
                                          QStringLiteral("Material name"), QStringLiteral("a0"), QStringLiteral("a1"),
                                          QStringLiteral("a2"), QStringLiteral("Ks")}));
    for (int r = 1; r <= 25; ++r) {
        EXPECT_EQ(m.cell(0, r), QString::number(r));
        for (int c = 1; c < 7; ++c)
            EXPECT_TRUE(m.cell(c, r).isEmpty());
    }
    // Every row is shown, the buttons lie below the grid inside the window.
    EXPECT_FALSE(w->StringGridMaterialParam()->cellRect(6, 25).isEmpty());
    EXPECT_GE(w->btnToDevice->geometry().top(), w->Panel1->geometry().bottom());
    EXPECT_LE(w->btnClose->geometry().bottom(), w->height());
    EXPECT_LE(w->btnClose->geometry().right(), w->width());

    // The first read's timer passes without a request or a message.
    pumpFor(300);
    // With no instrument connected the first read sends nothing, so no message is recorded and the
    // table stays marked empty.
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(MaterialsEmpty);

    // A second request brings the open window forward.
    EXPECT_TRUE(FocusMaterialsEditor());
    EXPECT_EQ(ShowMaterialsEditor(nullptr, context()), w);

    // Shown to the eye on request.
    if (const QByteArray shots = qgetenv("VELOR_REFTABLES_SHOTS"); !shots.isEmpty()) {
        // The screenshot fills the defaults, puts a non-number into an a1 cell so the red marking
        // shows, and types into a name cell so the edit field is open in the picture.
        w->ButtonDefaultClick();
        m.setCell(4, 3, QStringLiteral("abc"));
        m.setCurrentCell(2, 5);
        typeText(w->StringGridMaterialParam(), QStringLiteral("Edited name"));
        w->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/materials.png"));
    }
}

TEST_F(MaterialEditor, DefaultFillsOnlyTheGrid)
{
    TfrmMaterials *w = open();
    w->ButtonDefaultClick();
    auto &m = model(w);
    // Coefficients are shown with three decimals and a signed exponent, e.g. 1.09 as "1.090E+00",
    // using the current separator.
    EXPECT_EQ(m.rowTexts(1), (QStringList{QStringLiteral("1"), QStringLiteral("Бетон тяжелый"),
                                          QStringLiteral("Heavy concrete"), QStringLiteral("0.000E+00"),
                                          QStringLiteral("1.090E+00"), QStringLiteral("0.000E+00"),
                                          QStringLiteral("1.000E+00")}));
    EXPECT_EQ(m.cell(1, 14), QStringLiteral("Силикатный кирпич"));
    EXPECT_EQ(m.cell(2, 9), QStringLiteral("Polystyren-concr."));
    EXPECT_EQ(m.cell(4, 2), QStringLiteral("8.100E-01"));
    EXPECT_EQ(m.cell(1, 25), QStringLiteral("Материал 6"));
    // Defaults count as a change and clear the empty flag, even though the shared table is still
    // untouched.
    EXPECT_FALSE(MaterialsEmpty);
    EXPECT_TRUE(MaterialsChanged);
    // The shared table takes the defaults only when they are sent or saved.
    EXPECT_FALSE(TableHasName(shared(), TableKind::Material));
}

// One typed character and its expected effect; separator is set as the locale's decimal separator
// before the window opens.
struct KeyCase
{
    int col;
    int row;
    char16_t typed;
    const char16_t *separator;
    const char16_t *cell; // after typing; nullptr: unchanged
    bool changed;
};

TEST_F(MaterialEditor, TheKeyFilterGuardsTheFirstRowAndTheCoefficients)
{
    // Row 1 is the first material row and refuses every key; in coefficient cells the filter maps
    // stops to the separator and some letters to E, and refuses others.
    const KeyCase cases[] = {
        {1, 1, u'a', u".", nullptr, false},     // the first row takes nothing,
        {4, 1, u'5', u".", nullptr, false},     // not even a digit
        {1, 2, u'Z', u".", u"Z", true},         // names take anything, and a typed
        {2, 3, u'ж', u".", u"ж", true},         // name marks the table changed
        {3, 2, u'.', u",", u",", true},         // the stop becomes the locale's separator
        {3, 2, u',', u".", u".", true},
        {4, 2, u'у', u".", u"E", true},         // Cyrillic у, е and Latin t become E
        {4, 2, u'е', u".", u"E", true},
        {5, 2, u't', u".", u"E", true},
        {6, 2, u'7', u".", u"7", true},
        {6, 5, u'-', u".", u"-", true},
        {5, 25, u'x', u".", nullptr, true},     // refused, yet the table counts as changed
    };
    // Each case gets a fresh window with the defaults and a cleared changed flag, so the flag
    // reflects only the one typed key.
    for (const KeyCase &c : cases) {
        separator = QString::fromUtf16(c.separator);
        TfrmMaterials *w = open();
        w->ButtonDefaultClick();
        MaterialsChanged = false;
        auto &m = model(w);
        const QString before = m.cell(c.col, c.row);
        m.setCurrentCell(c.col, c.row);
        typeChar(w->StringGridMaterialParam(), QChar(c.typed));
        // Typing into a cell that is not being edited replaces its text with the character, so a
        // stop typed on "0.000E+00" leaves just the separator.
        const QString expected = c.cell ? QString::fromUtf16(c.cell) : before;
        EXPECT_EQ(m.cell(c.col, c.row), expected) << c.col << "," << c.row << " " << char(c.typed);
        EXPECT_EQ(MaterialsChanged, c.changed) << c.col << "," << c.row;
        delete w;
    }
}

TEST_F(MaterialEditor, NumbersTypedWithEitherStopUseTheLocalesSeparator)
{
    separator = QStringLiteral(",");
    TfrmMaterials *w = open();
    w->ButtonDefaultClick();
    auto &m = model(w);
    m.setCurrentCell(4, 2);
    // With "," as separator, "." becomes ",", "y" is refused and the rest passes: "1.5y-2" gives
    // "1,5-2".
    typeText(w->StringGridMaterialParam(), QStringLiteral("1.5y-2"));
    EXPECT_EQ(m.cell(4, 2), QStringLiteral("1,5-2"));
    // The two backspaces remove "-2", Cyrillic у becomes E and 2 follows, giving "1,5E2".
    typeText(w->StringGridMaterialParam(), QStringLiteral("\b\bу2"));
    EXPECT_EQ(m.cell(4, 2), QStringLiteral("1,5E2"));
    // A key typed while From file has the focus marks the table changed.
    MaterialsChanged = false;
    // A key typed outside the grid still sets the changed flag.
    typeChar(w->btnFromFile, u'q');
    EXPECT_TRUE(MaterialsChanged);
}

TEST_F(MaterialEditor, ACoefficientThatIsNotANumberIsRedAndNamedWhenTheTableIsStored)
{
    TfrmMaterials *w = open();
    w->ButtonDefaultClick();
    auto &m = model(w);
    m.setCell(4, 3, QStringLiteral("abc"));
    m.setCell(6, 7, QString()); // empty: not red, but not a number either

    platform::EditableGrid *grid = w->StringGridMaterialParam();
    const QImage image = grid->viewport()->grab().toImage();
    // Samples the pixel one in from the cell's bottom right corner, inside the painted cell rather
    // than on its grid line.
    const auto corner = [&](int c, int r) {
        const QRect rect = grid->cellRect(c, r);
        return QColor(image.pixel(rect.right() - 1, rect.bottom() - 1));
    };
    EXPECT_EQ(corner(4, 3), QColor(Qt::red));
    EXPECT_NE(corner(4, 4), QColor(Qt::red));
    EXPECT_NE(corner(6, 7), QColor(Qt::red));
    EXPECT_NE(corner(1, 3), QColor(Qt::red));

    // To file stores the grid first: each bad cell is named and becomes the
    // current cell; its coefficient keeps the value the table had.
    std::vector<quint8> before = shared();
    // Record 2 is grid row 3 and coefficient 1 is a1, column 4: the very cell holding "abc", so
    // the test can see that the bad cell leaves 4.25 in place.
    SetRecordCoefficient(TableRow(before, TableKind::Material, 2), 1, 4.25f);
    device::ProgramDeviceState()->MaterialTable.assign(before);
    std::vector<std::pair<int, int>> currentAtMessage;
    // Records the current cell at each message, to prove the editor moves to each bad cell before
    // naming it.
    onMessage = [&](const MessageRequest &) { currentAtMessage.push_back({m.col(), m.row()}); };
    w->btnToFileClick(); // the dialog is cancelled
    // The empty Ks cell is not red, yet it is reported as well; the cells are named in row order,
    // (4,3) before (6,7).
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, NotANumber(QStringLiteral("abc")));
    EXPECT_EQ(messages[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(messages[0].title, kAppTitle);
    EXPECT_EQ(messages[1].text, NotANumber(QString()));
    EXPECT_EQ(currentAtMessage, (std::vector<std::pair<int, int>>{{4, 3}, {6, 7}}));
    ASSERT_EQ(saved.size(), 1u);

    // Cancelling the dialog still leaves the grid in the shared table.
    const std::vector<quint8> after = shared();
    // Record 4 is grid row 5, whose a1 default 1.02 is stored; record 6 coefficient 3 is the
    // emptied Ks of grid row 7, which keeps the table's earlier value.
    EXPECT_FLOAT_EQ(RecordCoefficient(record(after, 2), 1), 4.25f);
    EXPECT_FLOAT_EQ(RecordCoefficient(record(after, 4), 1), 1.02f);
    EXPECT_FLOAT_EQ(RecordCoefficient(record(after, 6), 3), 0.0f); // kept
    EXPECT_EQ(RecordName(record(after, 0), NameField::Rus), QStringLiteral("Бетон тяжелый"));
}

TEST_F(MaterialEditor, TheNotANumberMessageQuotesTheCellOnceInEitherLanguage)
{
    // lang selects the interface language for the window and its messages; both languages are
    // checked with a fresh window each time.
    for (const int language : {0, 1}) {
        lang = language;
        messages.clear();
        TfrmMaterials *w = open();
        w->ButtonDefaultClick();
        model(w).setCell(5, 3, QStringLiteral("1-2"));
        w->btnToFileClick(); // stores the grid, then the dialog is cancelled
        ASSERT_EQ(messages.size(), 1u) << language;
        const QString text = messages[0].text;
        EXPECT_EQ(text.count(QLatin1Char('"')), 2) << text.toStdString();
        EXPECT_TRUE(text.startsWith(QStringLiteral("\"1-2\" "))) << text.toStdString();
        // The message is the cell text in quotes followed by the language's not-a-number text from
        // its second character on.
        EXPECT_TRUE(text.endsWith(UiText(TxtNotANumber, language).mid(1))) << text.toStdString();
        delete w;
    }
}

TEST_F(MaterialEditor, AMaterialFileGivesKsOneToRecordsNeverFilled)
{
    // Row 6 was filled before (from the instrument, or a send or save):
    // it keeps its Ks. Every other record never held anything.
    std::vector<quint8> table = shared();
    // Record 5 is grid row 6; giving it a name and Ks 2.5 makes it a record that was filled before
    // the file is loaded.
    SetRecordName(TableRow(table, TableKind::Material, 5), NameField::Eng, u"seen");
    SetRecordCoefficient(TableRow(table, TableKind::Material, 5), 3, 2.5f);
    device::ProgramDeviceState()->MaterialTable.assign(table);

    const QString file = dir->path() + QStringLiteral("/defaults.mtvelor");
    // A zeroed buffer of 25 * 56 bytes with only Russian names written, so the file carries no Ks
    // for any record.
    std::vector<quint8> defaults(25 * 56, 0);
    for (std::size_t r = 0; r < 25; ++r)
        SetRecordName(TableRow(defaults, TableKind::Material, r), NameField::Rus, QStringLiteral("M%1").arg(r));
    // An empty returned string means the file was written.
    ASSERT_EQ(WriteTableFile(file, TableKind::Material, defaults, u".", kTexts), QString());

    TfrmMaterials *w = open();
    openAnswers = {file};
    w->btnFromFileClick();
    ASSERT_TRUE(messages.empty());
    const std::vector<quint8> after = shared();
    for (int r = 1; r <= 25; ++r) {
        const float ks = r == 6 ? 2.5f : 1.0f;
        // Every row but 6 gets Ks 1, shown in the grid and stored in the shared table; row 6 keeps
        // its 2.5.
        EXPECT_EQ(model(w).cell(6, r), FormatCoefficient(ks, separator)) << r;
        EXPECT_EQ(RecordCoefficient(record(after, std::size_t(r - 1)), 3), ks) << r;
    }
}

TEST_F(MaterialEditor, SavingAndLoadingGoThroughTheDialogsAndTheLastFolder)
{
    TfrmMaterials *w = open();
    // Nothing to save before a table was seen: no dialog, no message.
    w->btnToFileClick();
    EXPECT_TRUE(saved.empty());

    w->ButtonDefaultClick();
    const QString folder = dir->path() + QStringLiteral("/tables");
    ASSERT_TRUE(QDir().mkpath(folder));
    // A project file's extension sends the user back with the table's one.
    saveAnswers = {folder + QStringLiteral("/mine.velor"), folder + QStringLiteral("/mine")};
    w->btnToFileClick();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].title, EnglishText(TxtSaveAs));
    EXPECT_TRUE(saved[0].path.startsWith(docDir)); // nothing remembered yet
    EXPECT_TRUE(saved[0].path.endsWith(QStringLiteral(".mtvelor")));
    // The proposed name has the length of a date and time stamp plus the extension.
    EXPECT_EQ(QFileInfo(saved[0].path).fileName().size(), QStringLiteral("yymmdd.hhmm.mtvelor").size());
    EXPECT_EQ(saved[0].filter, QStringLiteral("*.mtvelor (*.mtvelor);;*.* (*)"));
    EXPECT_EQ(saved[1].path, folder + QStringLiteral("/mine.mtvelor"));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/mine.velor")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/mine.mtvelor")));
    // The folder of the saved file is remembered with a trailing slash for the next dialog.
    EXPECT_EQ(settings->ReadString(QStringLiteral("Config"), QStringLiteral("LastReadPath"), QString()),
              folder + QLatin1Char('/'));
    EXPECT_TRUE(messages.empty());
    closeWindow(w);
    EXPECT_FALSE(MaterialsWindowOpen);

    // A new window loads it back, starting in the remembered folder.
    device::ProgramDeviceState()->MaterialTable.assign(std::vector<quint8>(25 * 56, 0));
    MaterialsChanged = false;
    w = open();
    openAnswers = {folder + QStringLiteral("/mine.mtvelor")};
    w->btnFromFileClick();
    ASSERT_EQ(opened.size(), 1u);
    // The open dialog proposes a fixed file name inside the remembered folder, not the name last
    // saved.
    EXPECT_EQ(opened[0].path, folder + QStringLiteral("/Materials.mtvelor"));
    EXPECT_EQ(opened[0].title, EnglishText(TxtOpenFile));
    auto &m = model(w);
    EXPECT_EQ(m.cell(1, 1), QStringLiteral("Бетон тяжелый"));
    EXPECT_EQ(m.cell(4, 2), QStringLiteral("8.100E-01"));
    // Ks is not in the file: the records were never filled, so Ks is 1.
    EXPECT_EQ(m.cell(6, 2), QStringLiteral("1.000E+00"));
    EXPECT_TRUE(MaterialsChanged);
    // Loading also stores the grid: record 24, grid row 25, holds the default English name.
    EXPECT_EQ(RecordName(record(shared(), 24), NameField::Eng), QStringLiteral("Material 6"));
}

TEST_F(MaterialEditor, ADamagedFileIsReportedAndChangesNothingButTheFolder)
{
    TfrmMaterials *w = open();
    const QString folder = dir->path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/bad.mtvelor");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A section header and a single key only, which the reader treats as damaged, as it does
        // the missing file tried next.
        f.write("[Mt000]\r\na0=1\r\n");
    }
    for (const QString &chosen : {file, folder + QStringLiteral("/missing.mtvelor")}) {
        messages.clear();
        openAnswers = {chosen};
        w->btnFromFileClick();
        ASSERT_EQ(messages.size(), 1u);
        // Both failures give the damaged-file text followed by the chosen file's name; the grid
        // stays empty and both flags keep their values.
        EXPECT_EQ(messages[0].text, EnglishText(TxtFileDamaged) + QStringLiteral(": ") + QFileInfo(chosen).fileName());
        EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
        EXPECT_EQ(messages[0].title, kAppTitle);
        EXPECT_TRUE(model(w).cell(1, 1).isEmpty());
        EXPECT_TRUE(MaterialsEmpty);
        EXPECT_FALSE(MaterialsChanged);
        // The folder is remembered even though loading failed.
        EXPECT_EQ(settings->ReadString(QStringLiteral("Config"), QStringLiteral("LastReadPath"), QString()),
                  folder + QLatin1Char('/'));
    }
}

TEST_F(MaterialEditor, WhileTheWorkerIsBusyFilesChangeOnlyTheGrid)
{
    device::DeviceState &state = *device::ProgramDeviceState();
    TfrmMaterials *w = open();
    w->ButtonDefaultClick();
    // While a transfer is under way, saving writes the file and loading fills the grid, but
    // neither reaches the shared table.
    state.LinkState = device::LinkReadMaterials; // a transfer still under way
    saveAnswers = {dir->path() + QStringLiteral("/busy")};
    w->btnToFileClick();
    EXPECT_TRUE(QFile::exists(dir->path() + QStringLiteral("/busy.mtvelor")));
    EXPECT_FALSE(TableHasName(shared(), TableKind::Material));
    openAnswers = {dir->path() + QStringLiteral("/busy.mtvelor")};
    model(w).setCell(1, 1, QString());
    w->btnFromFileClick();
    EXPECT_EQ(model(w).cell(1, 1), QStringLiteral("Бетон тяжелый"));
    EXPECT_FALSE(TableHasName(shared(), TableKind::Material));
}

// One close scenario: the flags and connection set before closing, the button fed to the question,
// whether the question is expected and whether the window should survive.
struct CloseCase
{
    const char *what;
    bool changed;
    bool connected;
    bool empty;
    int answer;
    bool asks;
    bool staysOpen;
};

TEST_F(MaterialEditor, ClosingAsksOnlyAboutChangesWhileAnInstrumentIsConnected)
{
    // Only a changed table with an instrument connected is asked about; Cancel keeps the window,
    // and Yes with an empty table closes without a send.
    const CloseCase cases[] = {
        {"unchanged", false, true, false, 0, false, false},
        {"no instrument", true, false, false, 0, false, false},
        {"cancel", true, true, false, QMessageBox::Cancel, true, true},
        {"no", true, true, false, QMessageBox::No, true, false},
        {"yes, nothing to send", true, true, true, QMessageBox::Yes, true, false},
    };
    for (const CloseCase &c : cases) {
        messages.clear();
        TfrmMaterials *w = open();
        // QPointer becomes null when the window is deleted, which is how the test tells whether
        // closing destroyed it.
        QPointer<TfrmMaterials> alive(w);
        MaterialsChanged = c.changed;
        MaterialsEmpty = c.empty;
        device::ProgramDeviceState()->DeviceConnected = c.connected ? 1 : 0;
        if (c.asks)
            answers = {c.answer};
        closeWindow(w);
        ASSERT_EQ(messages.size(), c.asks ? 1u : 0u) << c.what;
        if (c.asks) {
            EXPECT_EQ(messages[0].text, EnglishText(TxtParametersChanged));
            EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
            EXPECT_EQ(messages[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            EXPECT_EQ(messages[0].defaultButton, QMessageBox::No);
            EXPECT_EQ(messages[0].title, kAppTitle);
        }
        EXPECT_EQ(bool(alive), c.staysOpen) << c.what;
        EXPECT_EQ(MaterialsWindowOpen, c.staysOpen) << c.what;
        // A surviving window can still be brought forward; deleting it clears the open flag, as
        // the check after this block requires.
        if (c.staysOpen) {
            EXPECT_TRUE(FocusMaterialsEditor());
            delete w;
        }
        EXPECT_FALSE(MaterialsWindowOpen);
    }
}

TEST_F(MaterialEditor, AReopenedEditorShowsTheTableSeenBefore)
{
    TfrmMaterials *w = open();
    // The defaults are in the grid only; closing without storing them leaves the shared table as
    // it was.
    w->ButtonDefaultClick();
    // Defaults not yet stored: a new window has nothing to show.
    closeWindow(w);
    w = open();
    EXPECT_TRUE(model(w).cell(1, 1).isEmpty());
    w->ButtonDefaultClick();
    model(w).setCell(2, 5, QStringLiteral("Edited"));
    // To file stores the grid into the shared table before the dialog, so the cancelled dialog
    // still leaves the edit behind for the next window.
    w->btnToFileClick(); // stores the grid, then the dialog is cancelled
    closeWindow(w);
    w = open();
    EXPECT_EQ(model(w).cell(2, 5), QStringLiteral("Edited"));
    EXPECT_EQ(model(w).cell(4, 1), QStringLiteral("1.090E+00"));
}

TEST(EditorMessageBox, HasNoOwnerTheTitleTheIconAndTheDefaultButton)
{
    MessageRequest request;
    request.icon = QMessageBox::Warning;
    request.title = QStringLiteral("VELOR-3.9/4.1");
    request.text = QStringLiteral("<b>not markup</b>");
    request.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    request.defaultButton = QMessageBox::No;
    // The box has no owner, is application modal, shows its text as plain text so the markup
    // appears literally, and makes No the default button.
    const std::unique_ptr<QMessageBox> box = MakeEditorMessageBox(request);
    EXPECT_EQ(box->parent(), nullptr);
    EXPECT_EQ(box->windowTitle(), request.title);
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->standardButtons(), request.buttons);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
}

} // namespace
