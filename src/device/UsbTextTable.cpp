/*
 * Holds the worker's status texts as one flat array, two per entry, Russian first and English
 * second. usbText picks one by entry and language, falling back to an empty text for an entry out
 * of range and to English for any language but 0.
 */
#include "device/UsbTextTable.h"

#include "platform/Language.h"

namespace device {

// Each pair must stay in the order of UsbTextEntry, since the index is entry * 2. Where a text
// spans two lines, the adjacent literals join into one string, so that still counts as a single
// element.
const std::array<const char *, UsbTextEntryCount * 2> UsbTextTable = {
    "Чтение версии...", "Reading version...",
    "Чтение параметров...", "Reading parameters...",
    "Параметры считаны", "Param readed",
    "Чтение данных...", "Reading Data...",
    "Данные считаны", "Data readed",
    "Чтение параметров материалов...", "Reading material parameters...",
    "Параметры материалов считаны", "Material parameters readed",
    "Запись параметров материалов...", "Writing material parameters...",
    "Параметры материалов записаны", "Material parameters writed",
    "Чтение названий объектов...", "Reading object names...",
    "Названия объектов считаны", "Object names readed",
    "Запись названий объектов...", "Writing object names...",
    "Названия объектов записаны", "Object names writed",
    "Данных нет", "No Data",
    "Ошибка связи", "Link Error",
    "Проверьте подключение", "Check Connection",
    "Чтение образа экрана...", "Screenshot reading...",
    "Образ экрана считан", "Screenshot readed",
    "Синхронизация времени...", "Time synchronization...",
    "Синхронизация времени проведена", "Time synchronized",
    "Ошибка связи по USB. Выключите прибор, перезапустите программу",
    "USB connection error. Turn off the device, restart the program",
    "Версия ВЕЛОР-4.X: ", "VELOR-4.X version: ",
    "января", "january",
    "февраля", "february",
    "марта", "march",
    "апреля", "april",
    "мая", "may",
    "июня", "june",
    "июля", "july",
    "августа", "august",
    "сентября", "september",
    "октября", "october",
    "ноября", "november",
    "декабря", "december",
    "Ошибка контрольной суммы данных прибора. Повторите чтение",
    "Device data checksum error. Repeat the reading",
    "Ожидание окончания записи в прибор...", "Waiting for the end of writing to the device...",
    "Таблица в приборе записана не полностью: часть строк новые, остальные прежние. Запишите её в прибор снова.",
    "The instrument's table is now partly written: some rows are new, the others old. Write it to the instrument "
    "again.",
    "Таблица в приборе может быть записана не полностью: неизвестно, дошла ли до прибора строка, которая "
    "передавалась. Запишите её в прибор снова.",
    "The instrument's table may be partly written: whether the row on its way reached the instrument is not "
    "known. Write it to the instrument again.",
};

QString usbText(int entry, int lang)
{
    // This check keeps a negative or too-large entry from indexing outside the array.
    if (entry < 0 || entry >= UsbTextEntryCount)
        return {};
    // For example, entry 14 with lang 1 gives index 29, "Link Error"; lang 0 gives index 28.
    return QString::fromUtf8(UsbTextTable[static_cast<size_t>(entry * 2 + (lang == 0 ? 0 : 1))]);
}

QString usbText(int entry)
{
    // LangIndex is read with load(), so the worker thread can call this while the window thread
    // may change the language.
    return usbText(entry, platform::LangIndex.load());
}

} // namespace device
