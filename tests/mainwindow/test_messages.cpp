// The bilingual text table: its shape, the texts whose exact form other code
// relies on (blanks, quotation marks, plural forms), and the language lookup.

#include "mainwindow/Messages.h"
#include "platform/Language.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

bool hasCyrillic(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
            return true;
    return false;
}

// Restores the process-wide language after a test changes it.
class LangGuard {
public:
    LangGuard() : saved_(platform::LangIndex.load()) {}
    ~LangGuard() { platform::LangIndex.store(saved_); }

private:
    int saved_;
};

TEST(UiTextTable, HoldsTwoTextsPerEntryAndFourForTheStatusCaption)
{
    static_assert(std::size(UiTextTable) == UiTextStringCount);
    EXPECT_EQ(UiTextEntryCount * 2 + 2, UiTextStringCount);
    for (int i = 0; i < UiTextStringCount; ++i) {
        ASSERT_NE(UiTextTable[i], nullptr) << "string " << i;
        EXPECT_FALSE(QString::fromUtf16(UiTextTable[i]).isEmpty()) << "string " << i;
    }
    // Element 2 * entry + language up to the status-history caption, two
    // strings further on after it.
    for (int e = 0; e < UiTextEntryCount; ++e)
        for (int lang : {UiLangRussian, UiLangEnglish})
            EXPECT_EQ(UiText(e, lang), QString::fromUtf16(UiTextTable[2 * e + (e > 126 ? 2 : 0) + lang]))
                << "entry " << e << " lang " << lang;
    EXPECT_EQ(QString::fromUtf16(UiTextTable[253]), u"History of messages in the status bar");
    EXPECT_EQ(UiText(127, UiLangRussian), QString::fromUtf16(UiTextTable[256]));
    EXPECT_EQ(UiText(UiTextEntryCount - 1, UiLangEnglish), QString::fromUtf16(UiTextTable[UiTextStringCount - 1]));
}

// A Russian text in the English column or the reverse shifts every text after
// it; each column must hold its own language throughout.
TEST(UiTextTable, EachColumnHoldsItsOwnLanguage)
{
    for (int e = 0; e < UiTextEntryCount; ++e) {
        const QString ru = UiText(e, UiLangRussian);
        const QString en = UiText(e, UiLangEnglish);
        if (e != 31) { // "№" is the Russian form of "#"
            EXPECT_TRUE(hasCyrillic(ru)) << "entry " << e << ": " << ru.toStdString();
        }
        if (e != 15) { // "Language (Язык)" names both languages
            EXPECT_FALSE(hasCyrillic(en)) << "entry " << e << ": " << en.toStdString();
        }
    }
}

TEST(UiTextTable, TextsJoinedWithValuesKeepTheirBlanksAndQuotes)
{
    struct Case {
        int entry;
        const char16_t *ru;
        const char16_t *en;
    };
    const Case cases[] = {
        {0, u"ВЕЛОР-3.9/4.1", u"VELOR-3.9/4.1"},
        {15, u"Язык (Language)", u"Language (Язык)"},
        {31, u"№", u"#"},
        {45, u"-й удар", u"-st impact"},
        {54, u"Версия ", u"Version"},
        {60, u"Считан файл \"", u"File readed \""},
        {76, u"Удаление результата(ов): ", u"Delete Result(s): "},
        {87, u" удара)", u" impacts)"},
        {88, u" ударов)", u" impacts)"},
        {90, u"Сформировать отчет по выделенному блоку? (\"Нет\" - по всему архиву)",
         u"Generate a report on the selected block? (\"No\" - for the entire archive)"},
        {99, u"Файлы проекта (*.velor)|*.velor|Все файлы (*.*)|*.*",
         u"Projects Files (*.velor)|*.velor|All Files (*.*)|*.*"},
        {119, u"Образ экрана прибора считан в файл \"",
         u"The image display device is read to file \""},
        {120, u"К USB-порту подключен прибор \"", u"\" is connected to the USB port"},
        {125, u"\" не является числом", u"\" is not a number"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(UiText(c.entry, UiLangRussian), QString::fromUtf16(c.ru)) << "entry " << c.entry;
        EXPECT_EQ(UiText(c.entry, UiLangEnglish), QString::fromUtf16(c.en)) << "entry " << c.entry;
    }
}

TEST(UiTextTable, StatusWindowCaptionHasFourForms)
{
    EXPECT_EQ(UiText(126, UiLangRussian), u"История сообщений в строке состояния");
    EXPECT_EQ(UiText(126, UiLangEnglish), u"History of messages in the status bar");
    EXPECT_EQ(UiText(126, UiLangGerman), u"Verlauf der Nachrichten in der Statusleiste");
    EXPECT_EQ(UiText(126, UiLangFrench), u"Historique des messages dans la barre d'etat");
    EXPECT_EQ(QString::fromUtf16(UiTextTable[254]), UiText(126, UiLangGerman));
    EXPECT_EQ(QString::fromUtf16(UiTextTable[255]), UiText(126, UiLangFrench));
}

TEST(UiText, FollowsTheInterfaceLanguage)
{
    LangGuard guard;
    platform::LangIndex.store(0);
    EXPECT_EQ(UiText(54), u"Версия ");
    EXPECT_EQ(UiText(126), u"История сообщений в строке состояния");
    platform::LangIndex.store(1);
    EXPECT_EQ(UiText(54), u"Version");
    EXPECT_EQ(UiText(126), u"History of messages in the status bar");
}

// An index outside the table, or a third language for an entry that has only
// two, must not read a neighbouring entry's text.
TEST(UiText, OutOfRangeGivesEmptyText)
{
    LangGuard guard;
    const struct {
        int entry;
        int lang;
    } bad[] = {{-1, 0}, {UiTextEntryCount, 0}, {UiTextEntryCount + 1, 1}, {0, -1}, {125, 2}, {54, 2}, {126, 4},
               {127, 2}, {UiTextEntryCount - 1, 2}};
    for (const auto &b : bad)
        EXPECT_TRUE(UiText(b.entry, b.lang).isNull()) << b.entry << "," << b.lang;
    platform::LangIndex.store(2);
    EXPECT_TRUE(UiText(54).isNull());
}

} // namespace
