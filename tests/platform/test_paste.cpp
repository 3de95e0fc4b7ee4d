// Pasting into the text inputs of our own widgets: the text box takes
// nothing from a missing source or one without a single format (Qt 6.4's
// own text box brings the program down on it) and everything else as
// QPlainTextEdit does, and gives its text with a non-breaking space kept; the grid's edit field and the report preview's find
// box take Ctrl+V, Shift+Insert and a middle click from an empty clipboard
// without harm and paste a text.

#include <gtest/gtest.h>

#include "common/PasteGestures.h"
#include "common/QtTestApplication.h"

#include "platform/widgets/EditableGrid.h"
#include "platform/widgets/ReportLanguage.h"
#include "platform/widgets/ReportPreview.h"
#include "platform/widgets/TextBox.h"

#include <QLineEdit>
#include <QMimeData>

#include <functional>
#include <memory>
#include <string>
#include <tuple>

using velortest::ClipboardState;
using velortest::PasteGesture;

namespace {

// The text box with its two hooks open to the test.
class OpenTextBox : public platform::TextBox {
public:
    using platform::TextBox::canInsertFromMimeData;
    using platform::TextBox::insertFromMimeData;
};

std::unique_ptr<QMimeData> MimeWith(const char *format, const QByteArray &data)
{
    auto mime = std::make_unique<QMimeData>();
    if (format)
        mime->setData(QLatin1String(format), data);
    return mime;
}

TEST(TextBox, TakesWhatASourceHoldsAndNothingFromAMissingOrEmptyOne)
{
    struct Case {
        const char *what;
        std::unique_ptr<QMimeData> source; // null: no source at all
        bool accepted;
        const char16_t *after;
    };
    Case cases[] = {
        {"no source", nullptr, false, u"memo"},
        {"no formats", MimeWith(nullptr, {}), false, u"memo"},
        {"plain text", MimeWith("text/plain", " text"), true, u"memo text"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OpenTextBox box;
        box.setPlainText(QStringLiteral("memo"));
        box.moveCursor(QTextCursor::End);
        EXPECT_EQ(box.canInsertFromMimeData(c.source.get()), c.accepted);
        box.insertFromMimeData(c.source.get());
        EXPECT_EQ(box.toPlainText().toStdU16String(), std::u16string(c.after));
    }
}

// The box's text as typed: line ends as toPlainText() gives them (between
// blocks, and a line break typed with Shift+Return), and a non-breaking
// space kept, which toPlainText() turns into a blank.
TEST(TextBox, TypedTextKeepsANonBreakingSpace)
{
    platform::TextBox box;
    box.setPlainText(QStringLiteral("\u00A0a\u00A0b\nc"));
    box.moveCursor(QTextCursor::End);
    box.textCursor().insertText(QString(QChar(QChar::LineSeparator)) + QStringLiteral("d\u00A0"));
    EXPECT_EQ(platform::TypedText(box.document()), QStringLiteral("\u00A0a\u00A0b\nc\nd\u00A0"));
    EXPECT_EQ(box.toPlainText(), QStringLiteral(" a b\nc\nd "));
}

// A line input of ours, made ready to be typed into.
struct LineInput {
    const char *name;
    std::function<QLineEdit *(std::unique_ptr<QWidget> &owner)> make;
};

const LineInput kLineInputs[] = {
    {"GridCell",
     [](std::unique_ptr<QWidget> &owner) {
         auto *grid = new platform::EditableGrid;
         owner.reset(grid);
         grid->setEditing(true);
         grid->model().setColCount(3);
         grid->model().setRowCount(3);
         grid->model().setCurrentCell(1, 1);
         grid->resize(300, 100);
         grid->show();
         grid->showEditor();
         return grid->inplaceEditor();
     }},
    {"ReportFindBox",
     [](std::unique_ptr<QWidget> &owner) {
         platform::PreparedReport report;
         report.pages.resize(1);
         auto *preview = new platform::ReportPreview(report, {}, platform::ReportLanguage());
         owner.reset(preview);
         preview->show();
         return preview->FindEdit;
     }},
};

using LineCase = std::tuple<int, PasteGesture, ClipboardState>;

class PasteIntoLine : public ::testing::TestWithParam<LineCase> {
protected:
    void TearDown() override { velortest::SetClipboard(ClipboardState::Cleared); }
};

TEST_P(PasteIntoLine, AnEmptyClipboardPastesNothingAndATextIsPasted)
{
    const auto [input, gesture, state] = GetParam();
    std::unique_ptr<QWidget> owner;
    QLineEdit *edit = kLineInputs[input].make(owner);
    ASSERT_TRUE(edit && edit->isVisible());
    edit->setFocus();
    velortest::Type(edit, u'a');
    velortest::SetClipboard(state, QStringLiteral("pasted"));
    velortest::Paste(edit, gesture);
    velortest::Type(edit, u'b');
    EXPECT_EQ(edit->text().toStdString(), velortest::Pastes(gesture, state) ? "apastedb" : "ab");
}

INSTANTIATE_TEST_SUITE_P(EveryInputGestureAndClipboard, PasteIntoLine,
                         ::testing::Combine(::testing::Range(0, int(std::size(kLineInputs))),
                                            ::testing::ValuesIn(velortest::AllPasteGestures),
                                            ::testing::ValuesIn(velortest::AllClipboardStates)),
                         [](const ::testing::TestParamInfo<LineCase> &info) {
                             return std::string(kLineInputs[std::get<0>(info.param)].name) + "_" +
                                    velortest::Name(std::get<1>(info.param)) + "_" +
                                    velortest::Name(std::get<2>(info.param));
                         });

} // namespace
