/*
 * Keeps at most one Qt catalogue installed, in one function-local state holding the translator and
 * the language last applied. Apply maps every language but 0 to 1, and swaps translators only
 * after the new one has loaded. When the Russian file fails to load, it records English, so
 * Installed reads back the language whose texts Qt actually shows.
 */
#include "mainwindow/QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace qttranslations {
namespace {

struct State {
    std::unique_ptr<QTranslator> translator;
    int lang = -1;
};

State &state()
{
    static State s;
    return s;
}

} // namespace

QString CatalogueFile(int lang)
{
    if (lang != 0)
        return QString();
    return QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(QStringLiteral("qtbase_ru.qm"));
}

bool Apply(int lang)
{
    lang = lang == 0 ? 0 : 1;
    State &s = state();
    // A repeat call changes nothing; for Russian it reports whether a catalogue is still
    // installed.
    if (s.lang == lang)
        return lang != 0 || s.translator != nullptr;

    // The new catalogue is loaded whole before the old one goes, so a
    // missing file leaves no half state behind.
    std::unique_ptr<QTranslator> next;
    bool loaded = true;
    if (lang == 0) {
        next = std::make_unique<QTranslator>();
        if (!next->load(CatalogueFile(0))) {
            next.reset();
            loaded = false;
        }
    }
    if (s.translator)
        QCoreApplication::removeTranslator(s.translator.get());
    s.translator = std::move(next);
    if (s.translator)
        QCoreApplication::installTranslator(s.translator.get());
    s.lang = loaded ? lang : 1;
    return loaded;
}

int Installed()
{
    return state().lang;
}

} // namespace qttranslations
