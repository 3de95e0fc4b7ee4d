/*
 * Implements the material editor on top of TableEditorWindow. The constructor hands the base the
 * table kind, the caption entry, the read and write sync events, the addresses of the three shared
 * flags and the column set-up, then installs the grid's key filter and cell painter. The overrides
 * move data between a table buffer and the grid. Grid row r stands for record r - 1, with the
 * names in columns 1 and 2 and the four coefficients in columns 3 to 6. frmMaterials holds the
 * open window, and ShowMaterialsEditor reuses it instead of opening a second one.
 */
#include "reftables/Materials.h"

#include "platform/widgets/EditableGrid.h"
#include "reftables/DefaultTables.h"
#include "reftables/TableRecords.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

namespace reftables {
namespace {

using device::TableKind;

// Column c holds coefficient c - 3, so columns 3 to 6 carry coefficients 0 to 3.
constexpr int kFirstCoefficientCol = 3;
constexpr int kLastCoefficientCol = 6;

bool isCoefficientCol(int col)
{
    return col >= kFirstCoefficientCol && col <= kLastCoefficientCol;
}

} // namespace

TfrmMaterials::TfrmMaterials(QWidget *owner, EditorContext context)
    : TableEditorWindow(owner, std::move(context),
                        Setup{TableKind::Material,
                              TxtMaterialsCaption,
                              device::SyncEvent::MtrRdEvent,
                              device::SyncEvent::MtrReadedEvent,
                              device::SyncEvent::MtrWrEvent,
                              device::SyncEvent::MtrWritedEvent,
                              Flags{&MaterialsEmpty, &MaterialsChanged, &MaterialsWindowOpen},
                              {QStringLiteral("№"), QStringLiteral("Название материала"),
                               QStringLiteral("Material name"), QStringLiteral("a0"), QStringLiteral("a1"),
                               QStringLiteral("a2"), QStringLiteral("Ks")},
                              {25, 120, 120, 60, 60, 60, 60},
                              {QStringLiteral("25"), QStringLiteral("Силикатный кирпич"),
                               QStringLiteral("Polystyren-concr."), QStringLiteral("-0.000E+00"),
                               QStringLiteral("-0.000E+00"), QStringLiteral("-0.000E+00"), QStringLiteral("-0.000E+00")},
                              110,
                              0})
{
    setObjectName(QStringLiteral("frmMaterials"));
    grid()->setObjectName(QStringLiteral("StringGridMaterialParam"));
    grid()->setKeyFilter([this](QChar key) { return StringGridMaterialParamKeyPress(key); });
    grid()->setCellPainter([this](QPainter &painter, const QRect &rect, int col, int row) {
        StringGridMaterialParamDrawCell(painter, rect, col, row);
    });
    // The eventFilter below sees this button's key presses before the button handles them.
    btnFromFile->installEventFilter(this);
    ShowSeenTable();
}

void TfrmMaterials::BufferToGrid(std::span<const quint8> table)
{
    // A table without a name leaves MaterialsEmpty as it was; nothing here sets it back to true.
    if (TableHasName(table, TableKind::Material))
        MaterialsEmpty = false;
    fillGrid(table);
}

// Every cell from its record; each remembers the bytes it stands for.
void TfrmMaterials::fillGrid(std::span<const quint8> table)
{
    const QString separator = decimalSeparator();
    for (int i = 0; i < rows(); ++i) {
        // Row 0 is the header, so grid row i + 1 shows record i.
        const std::span<const quint8> record = TableRow(table, TableKind::Material, std::size_t(i));
        fillNameCells(i + 1, record);
        // Each coefficient cell also receives its record and field. A cell the user leaves alone
        // is later written back from those bytes, not from its formatted and possibly rounded
        // text.
        for (int k = 0; k < kCoefficientCount; ++k)
            fillCell(kFirstCoefficientCol + k, i + 1, FormatCoefficient(RecordCoefficient(record, k), separator),
                     record, CoefficientFieldOf(k));
    }
}

bool TfrmMaterials::GridToBuffer(std::span<quint8> table)
{
    // message() shows a modal box, and the window can be closed and freed while it is up. self
    // turns null in that case, so the loop stops without touching the window.
    QPointer<TfrmMaterials> self(this);
    platform::StringGridModel &m = grid()->model();
    const QString separator = decimalSeparator();
    for (int r = 1; r <= rows(); ++r) {
        const std::span<quint8> record = TableRow(table, TableKind::Material, std::size_t(r - 1));
        storeNameCells(r, record);
        for (int c = kFirstCoefficientCol; c <= kLastCoefficientCol; ++c) {
            const int k = c - kFirstCoefficientCol;
            // A cell as it was filled keeps the exact value it stands for.
            if (keepUnchangedCell(c, r, record, CoefficientFieldOf(k)))
                continue;
            const QString cell = m.cell(c, r);
            if (const std::optional<float> value = ParseCoefficient(cell, separator)) {
                SetRecordCoefficient(record, k, *value);
                continue;
            }
            // The bad cell becomes the current one and is named; its
            // coefficient keeps the value it had. The text of the message
            // brings the closing quotation mark.
            m.setCol(c);
            m.setRow(r);
            // A bad cell does not make the result false: the loop goes on and names each further
            // bad cell in its own message. Only the window's destruction during a message returns
            // false.
            message(QMessageBox::NoIcon, QLatin1Char('"') + cell + text(TxtNotANumber));
            if (!self)
                return false;
        }
    }
    return true;
}

void TfrmMaterials::FillDefaultRows()
{
    // The defaults go into the grid only; this sets no flag itself.
    fillGrid(DefaultTable(TableKind::Material));
}

QChar TfrmMaterials::StringGridMaterialParamKeyPress(QChar key)
{
    const platform::StringGridModel &m = grid()->model();
    // The first material takes no typed character at all.
    if (m.row() == 1)
        return QChar();
    if (!isCoefficientCol(m.col()))
        return key;
    // Set before the character is checked, so even a refused character marks the table changed.
    // For example, typing x in a coefficient cell sets the flag and then returns QChar().
    MaterialsChanged = true;
    switch (key.unicode()) {
    case u',':
    case u'.': {
        const QString separator = decimalSeparator();
        // Both marks become the separator's first character, so with "," as separator a typed "."
        // enters a comma. With an empty separator the key passes as typed.
        return separator.isEmpty() ? key : separator[0];
    }
    case u'\b':
    case u'\t':
    case u'\n':
    case u'\r':
    case u'-':
    case u'+':
        return key;
    case u'E':
    case u'e':
    case u'T':
    case u't':
    case u'\u0415': // Е
    case u'\u0435': // е
    case u'\u0423': // У
    case u'\u0443': // у
        // Each of these letters becomes a Latin capital E, the exponent mark.
        return QChar(u'E');
    default:
        break;
    }
    return key >= u'0' && key <= u'9' ? key : QChar();
}

void TfrmMaterials::StringGridMaterialParamDrawCell(QPainter &painter, const QRect &rect, int col, int row)
{
    const platform::StringGridModel &m = grid()->model();
    // Fixed cells and the name columns are never painted here.
    if (row < m.fixedRows() || col < m.fixedCols() || !isCoefficientCol(col))
        return;
    const QString cell = m.cell(col, row);
    // An empty cell, or one that parses, is left unpainted by this function; only text that
    // ParseCoefficient rejects gets the red background.
    if (cell.isEmpty() || ParseCoefficient(cell, decimalSeparator()))
        return;
    painter.fillRect(rect, Qt::red);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, cell);
}

// Every character typed while the From file button has the focus marks the
// table changed.
bool TfrmMaterials::eventFilter(QObject *watched, QEvent *event)
{
    // Presses that carry no text, such as a lone Shift, do not count. Every event then goes on to
    // the base filter.
    if (watched == btnFromFile && event->type() == QEvent::KeyPress
        && !static_cast<QKeyEvent *>(event)->text().isEmpty())
        MaterialsChanged = true;
    return TableEditorWindow::eventFilter(watched, event);
}

bool FocusMaterialsEditor()
{
    // Brings a window forward only when the flag is set and the QPointer still points at a live
    // window.
    if (!MaterialsWindowOpen || !frmMaterials)
        return false;
    frmMaterials->show();
    frmMaterials->raise();
    frmMaterials->activateWindow();
    return true;
}

TfrmMaterials *ShowMaterialsEditor(QWidget *owner, EditorContext context)
{
    // When an editor is already open, that editor keeps its own context and the one passed in is
    // dropped.
    if (FocusMaterialsEditor())
        return frmMaterials;
    auto *window = new TfrmMaterials(owner, std::move(context));
    // Stored before the window is shown, so later calls find it through FocusMaterialsEditor.
    frmMaterials = window;
    ShowCentred(window, owner);
    return window;
}

} // namespace reftables
