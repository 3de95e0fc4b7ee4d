#pragma once
// TfrmMaterials: the material table editor. The instrument's 25 materials,
// each with a Russian and an English name and the coefficients a0, a1, a2
// and Ks, in a grid (StringGridMaterialParam) that the user edits, reads
// from and writes to the instrument, fills with the built-in defaults and
// loads from or saves to a material table file.
//
// Typing is filtered: the first material row takes no typed character; in
// the coefficient columns a comma or full stop becomes the decimal
// separator, E, e, T, t and the Cyrillic Е, е, У, у become E, digits,
// signs and the editing keys pass and every other character is refused;
// every character typed into a coefficient cell marks the table changed.
// A coefficient cell whose text is not a number is painted red; sending or
// saving names each such cell in a message and keeps that coefficient's
// previous value.
//
// Public API (namespace reftables):
//   MaterialsEmpty, MaterialsChanged, MaterialsWindowOpen   the flags
//   FocusMaterialsEditor()          brings an open editor forward
//   ShowMaterialsEditor(owner, ctx) opens the editor (or brings it forward)

#include "reftables/TableEditor.h"

#include <QPointer>

namespace reftables {

// No usable material table has been seen yet: writing to the instrument
// and saving to a file are refused. Cleared for good by the first table
// with a name, or by the defaults.
inline bool MaterialsEmpty = true;
// The grid may hold what the instrument has not: set by the defaults, a
// table file and typing into a coefficient cell; cleared by a read from
// the instrument. While it is set and an instrument is connected, closing
// the editor asks whether to write the table.
inline bool MaterialsChanged = false;
// The editor window exists.
inline bool MaterialsWindowOpen = false;

class TfrmMaterials : public TableEditorWindow
{
    Q_OBJECT
public:
    TfrmMaterials(QWidget *owner, EditorContext context);

    platform::EditableGrid *StringGridMaterialParam() const { return grid(); }

    // The key filter of the grid: the character to pass on, or QChar() to
    // refuse it.
    QChar StringGridMaterialParamKeyPress(QChar key);

protected:
    void BufferToGrid(std::span<const quint8> table) override;
    bool GridToBuffer(std::span<quint8> table) override;
    void FillDefaultRows() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillGrid(std::span<const quint8> table);
    void StringGridMaterialParamDrawCell(QPainter &painter, const QRect &rect, int col, int row);
};

// The open editor; null while there is none.
inline QPointer<TfrmMaterials> frmMaterials;

// When the editor is open: shows it, brings it forward, gives it the focus
// and returns true.
bool FocusMaterialsEditor();
// Brings the open editor forward, or creates one centred on the owner and
// shows it (it frees itself when closed, and reads the instrument's table
// 100 ms after opening when an instrument is connected and idle).
TfrmMaterials *ShowMaterialsEditor(QWidget *owner, EditorContext context);

} // namespace reftables
