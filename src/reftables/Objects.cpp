#include "reftables/Objects.h"

#include "archive/PStr.h"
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
    platform::StringGridModel &m = grid()->model();
    for (int i = 0; i < rows(); ++i) {
        const std::span<const quint8> record = TableRow(table, TableKind::Object, std::size_t(i));
        const QString rus = RecordName(record, NameField::Rus);
        const QString eng = RecordName(record, NameField::Eng);
        if (!rus.isEmpty() || !eng.isEmpty())
            ObjectsEmpty = false;
        m.setCell(1, i + 1, rus);
        m.setCell(2, i + 1, eng);
    }
}

bool TfrmObjects::GridToBuffer(std::span<quint8> table)
{
    const platform::StringGridModel &m = grid()->model();
    for (int r = 1; r <= rows(); ++r) {
        const std::span<quint8> record = TableRow(table, TableKind::Object, std::size_t(r - 1));
        SetRecordName(record, NameField::Rus, m.cell(1, r));
        SetRecordName(record, NameField::Eng, m.cell(2, r));
    }
    return true;
}

void TfrmObjects::FillDefaultRows()
{
    platform::StringGridModel &m = grid()->model();
    for (int r = 1; r <= rows(); ++r) {
        const DefaultNames &names = DefaultObjectNames[std::size_t(r - 1)];
        m.setCell(1, r, archive::PStrToString(names.Rus, kNameLimit));
        m.setCell(2, r, archive::PStrToString(names.Eng, kNameLimit));
    }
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
    if (FocusObjectsEditor())
        return frmObjects;
    auto *window = new TfrmObjects(owner, std::move(context));
    frmObjects = window;
    ShowCentred(window, owner);
    return window;
}

} // namespace reftables
