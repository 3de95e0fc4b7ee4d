// The keyboard shortcuts of the main window (FormKeyDown): help, open, read
// from the instrument and save from anywhere in the window, select-all and
// copy in the three grids. The keys are taken by their place on the
// keyboard, so they work with any layout; the key still goes on to the
// control afterwards.

#include "mainwindow/Formmain.h"

#include "mainwindow/Shortcuts.h"
#include "mainwindow/Tables.h"
#include "platform/widgets/StringGridView.h"

#include <QPlainTextEdit>
#include <QRadioButton>

void TForm1::SetUpKeys()
{
    using shortcuts::Source;
    KeyDown = new shortcuts::KeyDownFilter(this);
    KeyDown->setObjectName(QStringLiteral("KeyDown"));
    KeyDown->watch(this, Source::Form);
    KeyDown->watch(StringGrid1, Source::Table1);
    KeyDown->watch(StringGrid2, Source::Table2);
    KeyDown->watch(StringGridCoef, Source::CoefTable);
    KeyDown->watch(MemoComment, Source::Memo);
    for (QRadioButton *button : {RadioButtonReject10, RadioButtonReject20, RadioButtonMPa, RadioButtonKgf})
        KeyDown->watch(button, Source::RadioButton);
    KeyDown->Table1MultiRow = [this] { return StringGrid1->model().multiRowSelection(); };
    connect(KeyDown, &shortcuts::KeyDownFilter::triggered, this,
            [this](shortcuts::Action action, QObject *sender) { FormKeyDown(sender, action); });
}

void TForm1::FormKeyDown(QObject *sender, shortcuts::Action action)
{
    using shortcuts::Action;
    Guarded("FormKeyDown", [&] {
        switch (action) {
        case Action::None:
            break;
        case Action::Help:
            AChmHelpExecute(sender);
            break;
        case Action::Open:
            AOpenExecute(sender);
            break;
        case Action::GaugeRead:
            AGaugeReadExecute(sender);
            break;
        case Action::Save:
            ASaveExecute(sender);
            break;
        case Action::SelectAllTable1:
            tables::SelectAllSeries(StringGrid1->model());
            StringGrid1->viewport()->update();
            break;
        case Action::CopyBlockTable1:
            ACopyBlockTable1Execute(sender);
            break;
        case Action::CopyTable1:
            ACopyTable1Execute(sender);
            break;
        case Action::CopyTable2:
            ACopyTable2Execute(sender);
            break;
        case Action::CopyTable3:
            ACopyTable3Execute(sender);
            break;
        }
    });
}
