#pragma once
// The screenshot window's own texts that the main window's text table does
// not hold: the overwrite question of the save, the busy instrument, and
// the failed writes. Russian and English, by platform::LangIndex.

#include <QString>

namespace screenshot {

enum class WindowText {
    // "%1 already exists. Do you want to replace it?" (%1 the file name)
    ReplaceQuestion,
    // The capture asked for while a read that timed out still runs.
    StillBusy,
    // "Can't write the file %1" (%1 the file name)
    CannotWriteFile,
    // The picture could not be turned into the chosen file type.
    CannotEncode,
    // No documents folder to save the automatic screenshot in.
    NoDocumentsFolder,
    // "Every screenshot number is taken in %1" (%1 the folder)
    NoFreeNumber,
    // The window's settings could not be written.
    CannotWriteSettings,
};

// The text in a language (0 Russian, 1 English; anything else English).
QString OwnText(WindowText text, int lang);
// The text in the language of the user interface.
QString OwnText(WindowText text);

} // namespace screenshot
