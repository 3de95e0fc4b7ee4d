// The object-name editor on screen (offscreen), without a worker thread:
// its defaults, free typing that marks nothing changed, names cut to 17
// characters when stored, and its own file's validity rule.

#include <gtest/gtest.h>

#include "reftables/support_editors.h"

#include "device/DeviceState.h"
#include "mainwindow/Messages.h"
#include "platform/IniFile.h"
#include "platform/widgets/EditableGrid.h"
#include "reftables/Objects.h"
#include "reftables/TableRecords.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

using namespace reftables;
using namespace reftest;
using device::TableKind;

namespace {

// Fixture whose helpers open the object editor with the fixture's context and reach its grid
// model; the tests feed dialogs and questions through the fixture's saveAnswers, openAnswers and
// answers, and read what was shown from messages.
class ObjectEditor : public EditorTest
{
protected:
    // While the window is open, a second call returns the same window rather than a new one (see
    // the close test).
    TfrmObjects *open() { return ShowObjectsEditor(nullptr, context()); }
    // The model belongs to the grid, so the reference is valid only while the window lives; cell()
    // takes the column first, then the row.
    platform::StringGridModel &model(TfrmObjects *w) { return w->StringGridObjects()->model(); }
};

TEST_F(ObjectEditor, OpensEmptyAndDefaultFillsTheGridOnly)
{
    TfrmObjects *w = open();
    EXPECT_TRUE(ObjectsWindowOpen);
    EXPECT_EQ(w->windowTitle(), EnglishText(TxtObjectsCaption));
    auto &m = model(w);
    EXPECT_EQ(m.colCount(), 3);
    // Row 0 is the header and rows 1 to 29 are the objects, so 30 rows in all.
    EXPECT_EQ(m.rowCount(), 30);
    EXPECT_EQ(m.rowTexts(0), (QStringList{QStringLiteral("№"), QStringLiteral("Название объекта"),
                                          QStringLiteral("Object name")}));
    EXPECT_EQ(m.cell(0, 29), QStringLiteral("29"));
    EXPECT_TRUE(m.cell(1, 1).isEmpty());
    // The last row can be shown (the offscreen screen is too low for all
    // rows at once: they scroll).
    m.setTopRow(m.maxTopRow());
    // After scrolling to maxTopRow, a non-empty rectangle for column 2, row 29 means the last row
    // is on screen.
    EXPECT_FALSE(w->StringGridObjects()->cellRect(2, 29).isEmpty());
    m.setTopRow(1);
    // The device buttons sit below Panel1, and the Close button ends inside the window's width.
    EXPECT_GE(w->btnToDevice->geometry().top(), w->Panel1->geometry().bottom());
    EXPECT_LE(w->btnClose->geometry().right(), w->width());

    w->ButtonDefaultClick();
    EXPECT_EQ(m.rowTexts(1), (QStringList{QStringLiteral("1"), QStringLiteral("Балка"), QStringLiteral("Balcony")}));
    // The last seven rows hold numbered placeholders: i = 1 gives row 23 "Объект 1", and i = 7
    // gives row 29.
    for (int i = 1; i <= 7; ++i) {
        EXPECT_EQ(m.cell(1, 22 + i), QStringLiteral("Объект %1").arg(i));
        EXPECT_EQ(m.cell(2, 22 + i), QStringLiteral("Object %1").arg(i));
    }
    EXPECT_FALSE(ObjectsEmpty);
    EXPECT_TRUE(ObjectsChanged);
    // Default fills only the grid: the program's ObjectTable still holds no name, yet the list
    // counts as changed.
    EXPECT_FALSE(TableHasName(device::ProgramDeviceState()->ObjectTable.snapshot(), TableKind::Object));

    // A screenshot is saved only when this variable names a folder.
    if (const QByteArray shots = qgetenv("VELOR_REFTABLES_SHOTS"); !shots.isEmpty())
        w->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/objects.png"));
}

TEST_F(ObjectEditor, EveryRowTakesAnyTypingAndATypedNameMarksTheListChanged)
{
    TfrmObjects *w = open();
    w->ButtonDefaultClick();
    // Clearing the flag first makes the typing alone responsible for setting it again.
    ObjectsChanged = false;
    auto &m = model(w);
    m.setCurrentCell(1, 1);
    // Typing Cyrillic letters, digits, a comma, a stop and spaces is kept as typed; no character
    // is refused.
    typeText(w->StringGridObjects(), QStringLiteral("Мост, 1.5 x"));
    EXPECT_EQ(m.cell(1, 1), QStringLiteral("Мост, 1.5 x"));
    EXPECT_TRUE(ObjectsChanged);

    // Twenty characters are stored as their first seventeen.
    m.setCell(2, 29, QStringLiteral("abcdefghijklmnopqrst"));
    // The path has no extension; the save adds ".objvelor", which is why the file below is read as
    // list.objvelor.
    saveAnswers = {dir->path() + QStringLiteral("/list")};
    w->btnToFileClick();
    EXPECT_TRUE(messages.empty());
    // Saving to a file also writes the grid into the program's ObjectTable; grid row 29 is record
    // index 28.
    const std::vector<quint8> table = device::ProgramDeviceState()->ObjectTable.snapshot();
    EXPECT_EQ(RecordName(TableRow(std::span<const quint8>(table), TableKind::Object, 28), NameField::Eng),
              QStringLiteral("abcdefghijklmnopq"));
    // Sections are numbered with two digits (Name01 to Name29), and the file is read back as
    // Windows-1251.
    platform::IniFile file(dir->path() + QStringLiteral("/list.objvelor"), platform::IniFile::Encoding::Windows1251);
    EXPECT_EQ(file.ReadString(QStringLiteral("Name29"), QStringLiteral("NameEng"), QString()),
              QStringLiteral("abcdefghijklmnopq"));
    EXPECT_EQ(file.ReadString(QStringLiteral("Name01"), QStringLiteral("NameRus"), QString()),
              QStringLiteral("Мост, 1.5 x"));
}

TEST_F(ObjectEditor, AFileWithEnglishNamesOnlyIsRefused)
{
    TfrmObjects *w = open();
    const QString english = dir->path() + QStringLiteral("/english.objvelor");
    {
        QFile f(english);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A section with NameEng but no NameRus makes the whole file count as damaged: the grid
        // stays empty and nothing is marked changed.
        f.write("[Name01]\r\nNameEng=Beam\r\n");
    }
    openAnswers = {english};
    w->btnFromFileClick();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, EnglishText(TxtFileDamaged) + QStringLiteral(": english.objvelor"));
    EXPECT_TRUE(ObjectsEmpty);
    EXPECT_FALSE(ObjectsChanged);

    const QString russian = dir->path() + QStringLiteral("/russian.objvelor");
    {
        QFile f(russian);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // This file has both keys, so it is accepted; only row 2 is filled, and row 1 stays empty
        // because the file has no Name01.
        f.write("[Name02]\r\nNameRus=\xD1\xE2\xE0\xFF\r\nNameEng=Manhole\r\n"); // Свая
    }
    openAnswers = {russian};
    w->btnFromFileClick();
    // The count is still one, so an accepted file adds no message.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(model(w).cell(1, 2), QStringLiteral("Свая"));
    EXPECT_EQ(model(w).cell(2, 2), QStringLiteral("Manhole"));
    EXPECT_TRUE(model(w).cell(1, 1).isEmpty());
    EXPECT_FALSE(ObjectsEmpty);
    EXPECT_TRUE(ObjectsChanged);
    // The open dialog was asked twice, and the first ask already offered Objects.objvelor and the
    // table's filter.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(opened[0].path.endsWith(QStringLiteral("/Objects.objvelor")));
    EXPECT_EQ(opened[0].filter, QStringLiteral("*.objvelor (*.objvelor);;*.* (*)"));
}

TEST_F(ObjectEditor, CancelInTheCloseQuestionKeepsTheWindowAndItsFlag)
{
    TfrmObjects *w = open();
    QPointer<TfrmObjects> alive(w);
    w->ButtonDefaultClick();
    // With the list changed and the instrument marked connected, closing asks whether to write
    // first.
    device::ProgramDeviceState()->DeviceConnected = 1;
    answers = {QMessageBox::Cancel};
    w->btnCloseClick();
    // Runs the deferred deletion, so alive would be null by now if Cancel had closed the window.
    flushDeletes();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(alive);
    EXPECT_TRUE(ObjectsWindowOpen);
    EXPECT_EQ(ShowObjectsEditor(nullptr, context()), w);
    // No closes without writing, and clears ObjectsWindowOpen.
    answers = {QMessageBox::No};
    w->btnCloseClick();
    flushDeletes();
    EXPECT_FALSE(alive);
    EXPECT_FALSE(ObjectsWindowOpen);
}

// A name the instrument cannot hold, loaded from a UTF-8 file or typed into
// a cell, is shown as it will be stored, and the user is told which
// characters were replaced, in the interface language.
TEST_F(ObjectEditor, ACharacterTheInstrumentCannotHoldIsShownAsStoredAndNamed)
{
    // Unlike the Windows-1251 files above, this one is UTF-8 with bare line feeds, and it still
    // loads.
    const QString file = dir->path() + QStringLiteral("/linux.objvelor");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Name01]\nNameRus=Мост 1\nNameEng=Bridge 1\n[Name02]\nNameRus=Фундамент\n"
                               "[Name03]\nNameRus=Труба Ø100\n")
                    .toUtf8());
    }
    // Each pass opens its own window, so both interface languages are checked with a fresh grid.
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        lang = language;
        messages.clear();
        TfrmObjects *w = open();
        auto &m = model(w);
        openAnswers = {file};
        w->btnFromFileClick();
        EXPECT_EQ(m.cell(1, 1), QStringLiteral("Мост 1"));
        EXPECT_EQ(m.cell(2, 1), QStringLiteral("Bridge 1"));
        EXPECT_EQ(m.cell(1, 2), QStringLiteral("Фундамент"));
        // "Ø" has no place in the instrument's encoding, so it is shown as "?", just as it will be
        // stored.
        EXPECT_EQ(m.cell(1, 3), QStringLiteral("Труба ?100"));
        EXPECT_TRUE(ObjectsChanged);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
        // A single warning names the character that was replaced, in the language of this pass.
        EXPECT_EQ(messages[0].text, UiText(TxtNameCharactersUnheld, language).arg(QStringLiteral("Ø")));
        if (const QByteArray shots = qgetenv("VELOR_REFTABLES_SHOTS"); !shots.isEmpty()) {
            const QString name = QString::fromLocal8Bit(shots) + QStringLiteral("/unheld-%1").arg(language);
            w->grab().save(name + QStringLiteral("-editor.png"));
            // The box is built from the recorded message only to grab its picture.
            const std::unique_ptr<QMessageBox> box = MakeEditorMessageBox(messages[0]);
            box->show();
            box->grab().save(name + QStringLiteral("-box.png"));
        }

        // Typed: each such character becomes "?" in the cell and its edit
        // field as it is typed, the cursor where it was, and is named.
        messages.clear();
        // Column 2 is the English name, row 4.
        m.setCurrentCell(2, 4);
        typeText(w->StringGridObjects(), QStringLiteral("Ø16 m²"));
        QLineEdit *field = w->StringGridObjects()->inplaceEditor();
        EXPECT_EQ(m.cell(2, 4), QStringLiteral("?16 m?"));
        EXPECT_EQ(field->text(), QStringLiteral("?16 m?"));
        pressKey(field, Qt::Key_Home);
        typeText(w->StringGridObjects(), QStringLiteral("×"));
        EXPECT_EQ(field->text(), QStringLiteral("??16 m?"));
        // After Home, "×" goes in at position 0 and becomes "?"; the cursor stays just after it,
        // at position 1.
        EXPECT_EQ(field->cursorPosition(), 1);
        // One warning per replaced character, in the order it was typed.
        ASSERT_EQ(messages.size(), 3u);
        EXPECT_EQ(messages[0].text, UiText(TxtNameCharactersUnheld, language).arg(QStringLiteral("Ø")));
        EXPECT_EQ(messages[1].text, UiText(TxtNameCharactersUnheld, language).arg(QStringLiteral("²")));
        EXPECT_EQ(messages[2].text, UiText(TxtNameCharactersUnheld, language).arg(QStringLiteral("×")));
        // Return ends the edit, so the cell's text is final before the save.
        pressKey(field, Qt::Key_Return, QStringLiteral("\r"));

        // Stored as shown.
        saveAnswers = {dir->path() + QStringLiteral("/back")};
        w->btnToFileClick();
        // Saving adds no warning of its own; the stored text already equals the shown text.
        EXPECT_EQ(messages.size(), 3u);
        platform::IniFile back(dir->path() + QStringLiteral("/back.objvelor"), platform::IniFile::Encoding::Windows1251);
        EXPECT_EQ(back.ReadString(QStringLiteral("Name03"), QStringLiteral("NameRus"), QString()),
                  QStringLiteral("Труба ?100"));
        EXPECT_EQ(back.ReadString(QStringLiteral("Name04"), QStringLiteral("NameEng"), QString()),
                  QStringLiteral("??16 m?"));
        // The window is deleted at once, and the flush settles deferred work before the next
        // language opens a new editor.
        delete w;
        flushDeletes();
    }
}

} // namespace
