#pragma once
// TfrmObjects: the object-name editor. The instrument's 29 object names,
// each in Russian and English, in a grid (StringGridObjects) that the user
// edits, reads from and writes to the instrument, fills with the built-in
// defaults and loads from or saves to an object-name file. Every typed
// character is accepted; names are cut to 17 characters when they are
// stored. Typing does not mark the list changed.
//
// Public API (namespace reftables):
//   ObjectsEmpty, ObjectsChanged, ObjectsWindowOpen   the flags
//   FocusObjectsEditor()            brings an open editor forward
//   ShowObjectsEditor(owner, ctx)   opens the editor (or brings it forward)

#include "reftables/TableEditor.h"

#include <QPointer>

namespace reftables {

// No usable list has been seen yet: writing and saving are refused.
inline bool ObjectsEmpty = true;
// The grid holds a list the instrument may not have (the defaults or a
// file); cleared by a read from the instrument.
inline bool ObjectsChanged = false;
// The editor window exists.
inline bool ObjectsWindowOpen = false;

class TfrmObjects : public TableEditorWindow
{
    Q_OBJECT
public:
    TfrmObjects(QWidget *owner, EditorContext context);

    platform::EditableGrid *StringGridObjects() const { return grid(); }

protected:
    void BufferToGrid(std::span<const quint8> table) override;
    bool GridToBuffer(std::span<quint8> table) override;
    void FillDefaultRows() override;

private:
    void fillGrid(std::span<const quint8> table);
};

// The open editor; null while there is none.
inline QPointer<TfrmObjects> frmObjects;

bool FocusObjectsEditor();
TfrmObjects *ShowObjectsEditor(QWidget *owner, EditorContext context);

} // namespace reftables
