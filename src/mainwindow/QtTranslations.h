#pragma once
// Qt's own texts in the interface language: the buttons of message boxes
// ("Да", "Нет", "Отмена"), the file, print and page dialogs ("Папка",
// "Имя файла", "Сохранить"), the overwrite question. They come from Qt's
// translation catalogue qtbase_<language>.qm in Qt's translations folder
// (QLibraryInfo::TranslationsPath). Qt's source texts are English, so the
// English interface needs no catalogue.
//
// Dialogs opened after a switch speak the new language; one that is open
// keeps the texts it was built with. GUI thread only; needs the
// application object.

#include <QString>

namespace qttranslations {

// Installs the catalogue of lang (0 Russian, 1 English) in place of the one
// installed before. False when the Russian catalogue cannot be loaded (not
// installed): Qt's texts are then English.
bool Apply(int lang);

// The catalogue file of a language ("<translations>/qtbase_ru.qm"); empty
// for English.
QString CatalogueFile(int lang);

// The language whose catalogue is installed now: 0 Russian, 1 English
// (also when the Russian catalogue was missing), -1 before the first Apply.
int Installed();

} // namespace qttranslations
