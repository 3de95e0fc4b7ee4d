#pragma once
// The worker thread's own status texts, Russian and English, read as
// entry * 2 + LangIndex.

#include <QString>

#include <array>

namespace device {

enum UsbTextEntry : int {
    TxtReadingVersion = 0,
    TxtReadingParameters = 1,
    TxtParamReaded = 2,
    TxtReadingData = 3,
    TxtDataReaded = 4,
    TxtReadingMaterials = 5,
    TxtMaterialsReaded = 6,
    TxtWritingMaterials = 7,
    TxtMaterialsWrited = 8,
    TxtReadingObjects = 9,
    TxtObjectsReaded = 10,
    TxtWritingObjects = 11,
    TxtObjectsWrited = 12,
    TxtNoData = 13,
    TxtLinkError = 14,
    TxtCheckConnection = 15,
    TxtScreenshotReading = 16,
    TxtScreenshotReaded = 17,
    TxtTimeSynchronization = 18,
    TxtTimeSynchronized = 19,
    TxtUsbConnectionError = 20,
    TxtVersionPrefix = 21,
    TxtMonthFirst = 22, // "january"; the twelve months in the genitive follow
    TxtMonthLast = 33,
    // A table row whose checksum never came right (instead of entry 20).
    TxtDataCheckFailed = 34,
    // The program waits, before it ends, for a table write under way.
    TxtWaitingForWrite = 35,
    // A table write that stopped after rows of it went out (it failed, was
    // given up on, or the program ends): after "Can't write data to
    // instrument" (the editors' text).
    TxtTablePartlyWritten = 36,
    // The same where a record was on its way when the write stopped, so
    // that the instrument may or may not hold it: the first row (the table
    // may be as it was) or the last (it may be whole).
    TxtTableMaybePartlyWritten = 37,
    UsbTextEntryCount = 38,
};

// UTF-8 texts: entry e in language l (0 Russian, 1 English) is at e * 2 + l.
extern const std::array<const char *, UsbTextEntryCount * 2> UsbTextTable;

// The text of an entry in the given language; an entry out of range gives
// an empty text, a language other than 0 gives English.
QString usbText(int entry, int lang);
// The same in the current language (platform::LangIndex).
QString usbText(int entry);

} // namespace device
