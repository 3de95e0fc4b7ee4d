/*
 * Returns the window's own texts from a fixed table of ids, each with a Russian and an English
 * form. The language-free overload reads the interface language on every call, so a language
 * change shows at the next lookup.
 */
#include "screenshot/ScreenshotTexts.h"

#include "platform/Language.h"

namespace screenshot {

namespace {

struct Entry {
    WindowText id;
    const char16_t *russian;
    const char16_t *english;
};

const Entry kTexts[] = {
    {WindowText::ReplaceQuestion, u"Файл %1 уже существует.\nЗаменить его?",
     u"%1 already exists.\nDo you want to replace it?"},
    {WindowText::StillBusy, u"Прибор ещё занят предыдущим чтением экрана",
     u"The instrument is still busy with the previous screen read"},
    {WindowText::CannotWriteFile, u"Не удалось записать файл %1", u"Can't write the file %1"},
    {WindowText::CannotEncode, u"Не удалось преобразовать изображение в формат файла",
     u"The picture could not be converted to the file type"},
    {WindowText::NoDocumentsFolder, u"Нет папки документов, в которую можно сохранить образ экрана",
     u"There is no documents folder to save the screenshot in"},
    {WindowText::NoFreeNumber, u"В папке %1 заняты все номера файлов образа экрана",
     u"Every screenshot number is taken in the folder %1"},
    {WindowText::CannotWriteSettings, u"Не удалось сохранить настройки окна", u"Can't save the window's settings"},
};

} // namespace

QString OwnText(WindowText text, int lang)
{
    for (const Entry &e : kTexts) {
        if (e.id == text)
            return QString::fromUtf16(lang == 0 ? e.russian : e.english);
    }
    // An id missing from the table gives an empty text.
    return {};
}

QString OwnText(WindowText text)
{
    // Loaded afresh on each call, never cached.
    return OwnText(text, platform::LangIndex.load());
}

} // namespace screenshot
