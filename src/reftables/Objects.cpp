/*
 * Implements the object-name editor on the same TableEditorWindow hooks as the material editor,
 * with rows that carry only a Russian and an English name. Grid row r shows record r - 1. The
 * constructor installs no key filter or cell painter, and GridToBuffer has no cell to reject, so
 * it always returns true. frmObjects holds the open window, which ShowObjectsEditor brings forward
 * instead of creating another.
 */
#include "reftables/Objects.h"

#include "platform/widgets/EditableGrid.h"
#include "reftables/DefaultTables.h"
#include "reftables/TableRecords.h"

namespace reftables {
namespace {
using device::TableKind;
} // namespace

TfrmObjects::TfrmObjects(QWidget *owner, EditorContext context)
    : TableEditorWindow(owner, std::move(context),
                        Setup{TableKind::Object,
                              TxtObjectsCaption,
                              device::SyncEvent::ObjRdEvent,
                              device::SyncEvent::ObjReadedEvent,
                              device::SyncEvent::ObjWrEvent,
                              device::SyncEvent::ObjWritedEvent,
                              Flags{&ObjectsEmpty, &ObjectsChanged, &ObjectsWindowOpen},
                              {QStringLiteral("№"), QStringLiteral("Название объекта"), QStringLiteral("Object name")},
                              {25, 120, 120},
                              {QStringLiteral("29"), QStringLiteral("Перекрытие Ригель"), QStringLiteral("Lattice girder")},
                              87,
                              4})
{
    setObjectName(QStringLiteral("frmObjects"));
    grid()->setObjectName(QStringLiteral("StringGridObjects"));
    ShowSeenTable();
}

void TfrmObjects::BufferToGrid(std::span<const quint8> table)
{
    // A table without a name leaves ObjectsEmpty as it was.
    if (TableHasName(table, TableKind::Object))
        ObjectsEmpty = false;
    fillGrid(table);
}

// Every name cell from its record; each remembers the bytes it stands for.
void TfrmObjects::fillGrid(std::span<const quint8> table)
{
    for (int i = 0; i < rows(); ++i) {
        const std::span<const quint8> record = TableRow(table, TableKind::Object, std::size_t(i));
        fillNameCells(i + 1, record);
    }
}

bool TfrmObjects::GridToBuffer(std::span<quint8> table)
{
    for (int r = 1; r <= rows(); ++r) {
        const std::span<quint8> record = TableRow(table, TableKind::Object, std::size_t(r - 1));
        storeNameCells(r, record);
    }
    return true;
}

void TfrmObjects::FillDefaultRows()
{
    // The default object names fill the grid; no flag is changed here.
    fillGrid(DefaultTable(TableKind::Object));
}

bool FocusObjectsEditor()
{
    if (!ObjectsWindowOpen || !frmObjects)
        return false;
    frmObjects->show();
    frmObjects->raise();
    frmObjects->activateWindow();
    return true;
}

TfrmObjects *ShowObjectsEditor(QWidget *owner, EditorContext context)
{
    // When an editor is already open, the given context is dropped and that editor is returned.
    if (FocusObjectsEditor())
        return frmObjects;
    auto *window = new TfrmObjects(owner, std::move(context));
    // Set before ShowCentred, so later calls find this window.
    frmObjects = window;
    ShowCentred(window, owner);
    return window;
}

} // namespace reftables
