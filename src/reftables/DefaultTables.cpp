/*
 * Holds the built-in material and object-name tables as compile-time constants and turns either
 * one into a buffer of instrument records. Field packs each literal into a 20-byte length-prefixed
 * name field while compiling, so a name that is too long stops the build instead of being cut.
 * DefaultTable reads those fields back as text with archive::PStrToString. It then writes the
 * names, and for materials four coefficients, into a zero-filled buffer through the TableRecords
 * setters, one record per row index.
 */
#include "reftables/DefaultTables.h"

#include "archive/PStr.h"
#include "reftables/TableRecords.h"

namespace reftables {
namespace {

// A name field from Windows-1251 bytes; a name that does not fit is a
// compile error.
template <std::size_t N>
consteval DefaultNameField Field(const char (&text)[N])
{
    // N counts the literal's terminating zero, so N - 1 is the number of characters. The longest
    // names here, such as "Claydite-concrete", use all 17, which with the length byte fill 18 of
    // the 20 bytes.
    static_assert(N - 1 <= 17, "a name field holds at most 17 characters");
    // Value-initialised, so every byte after the last character stays zero.
    DefaultNameField field{};
    // The length byte. For example, Field("Bricks 1") has N = 9, stores 8 here and puts the eight
    // characters in bytes 1 to 8.
    field[0] = static_cast<std::uint8_t>(N - 1);
    // Stops before the terminating zero. Each char is converted to uint8_t modulo 256, so bytes
    // above 0x7F keep their value whether char is signed or not.
    for (std::size_t i = 0; i + 1 < N; ++i)
        field[i + 1] = static_cast<std::uint8_t>(text[i]);
    return field;
}

} // namespace

// constinit makes both tables static data that is set before any code runs, so DefaultTable may be
// called at any time. Row i's a1 is A1[i]: the first material gets 1.09 and the second 0.81. Both
// inner arrays need exactly 25 initialisers, because std::array would silently zero-fill any that
// are missing.
constinit const DefaultMaterialTable DefaultMaterials = {
    {{
        {Field("\xC1\xE5\xF2\xEE\xED \xF2\xFF\xE6\xE5\xEB\xFB\xE9"), Field("Heavy concrete")},       // Бетон тяжелый
        {Field("\xC1\xE5\xF2\xEE\xED \xE3\xF0\xE0\xE2\xE8\xE9\xED\xFB\xE9"), Field("Concrete gravel")}, // Бетон гравийный
        {Field("\xC1\xE5\xF2\xEE\xED \xE3\xF0\xE0\xED\xE8\xF2\xED\xFB\xE9"), Field("Concrete granite")}, // Бетон гранитный
        {Field("\xC1\xE5\xF2\xEE\xED \xE3\xF0\xE0\xED\xF8\xEB\xE0\xEA."), Field("Concrete gr. slag")}, // Бетон граншлак.
        {Field("\xC1\xE5\xF2\xEE\xED \xE8\xE7\xE2\xE5\xF1\xF2\xED\xFF\xEA."), Field("Concrete limest.")}, // Бетон известняк.
        {Field("\xC1\xE5\xF2\xEE\xED \xEC\xE5\xEB\xEA\xEE\xE7\xE5\xF0\xED."), Field("Concrete fine")}, // Бетон мелкозерн.
        {Field("\xC1\xE5\xF2\xEE\xED \xEB\xE5\xE3\xEA\xE8\xE9"), Field("Light concrete")},           // Бетон легкий
        {Field("\xCA\xE5\xF0\xE0\xEC\xE7\xE8\xF2\xEE\xE1\xE5\xF2\xEE\xED"), Field("Claydite-concrete")}, // Керамзитобетон
        {Field("\xCF\xEE\xEB\xE8\xF1\xF2\xE8\xF0\xEE\xEB\xE1\xE5\xF2\xEE\xED"), Field("Polystyren-concr.")}, // Полистиролбетон
        {Field("\xCF\xE5\xEC\xE7\xEE\xE1\xE5\xF2\xEE\xED"), Field("Concr. slag-pumic")},             // Пемзобетон
        {Field("\xC1\xE5\xF2\xEE\xED \xF1\xEE\xF1\xF2\xE0\xE2\xE0 1"), Field("Concrete x 1")},       // Бетон состава 1
        {Field("\xCA\xE8\xF0\xEF\xE8\xF7 \xE1\xE0\xE7\xEE\xE2\xFB\xE9"), Field("Bricks basic")},     // Кирпич базовый
        {Field("\xCA\xE5\xF0\xE0\xEC\xE8\xF7. \xEA\xE8\xF0\xEF\xE8\xF7"), Field("Ceramic brick")},   // Керамич. кирпич
        {Field("\xD1\xE8\xEB\xE8\xEA\xE0\xF2\xED\xFB\xE9 \xEA\xE8\xF0\xEF\xE8\xF7"), Field("Silicate brick")}, // Силикатный кирпич
        {Field("\xD8\xEB\xE0\xEA\xEE\xE2\xFB\xE9 \xEA\xE8\xF0\xEF\xE8\xF7"), Field("Bricks cindery")}, // Шлаковый кирпич
        {Field("\xCA\xE8\xF0\xEF\xE8\xF7 \xF1\xEE\xF1\xF2\xE0\xE2\xE0 1"), Field("Bricks 1")},       // Кирпич состава 1
        {Field("\xCA\xE8\xF0\xEF\xE8\xF7 \xF1\xEE\xF1\xF2\xE0\xE2\xE0 2"), Field("Bricks 2")},       // Кирпич состава 2
        {Field("\xC3\xE8\xEF\xF1\xEE\xEA\xE0\xF0\xF2\xEE\xED"), Field("Gypsum")},                   // Гипсокартон
        {Field("\xD8\xF2\xF3\xEA\xE0\xF2\xF3\xF0\xEA\xE0"), Field("Plasterwork")},                   // Штукатурка
        {Field("\xCC\xE0\xF2\xE5\xF0\xE8\xE0\xEB 1"), Field("Material 1")},                         // Материал 1
        {Field("\xCC\xE0\xF2\xE5\xF0\xE8\xE0\xEB 2"), Field("Material 2")},                         // Материал 2
        {Field("\xCC\xE0\xF2\xE5\xF0\xE8\xE0\xEB 3"), Field("Material 3")},                         // Материал 3
        {Field("\xCC\xE0\xF2\xE5\xF0\xE8\xE0\xEB 4"), Field("Material 4")},                         // Материал 4
        {Field("\xCC\xE0\xF2\xE5\xF0\xE8\xE0\xEB 5"), Field("Material 5")},                         // Материал 5
        {Field("\xCC\xE0\xF2\xE5\xF0\xE8\xE0\xEB 6"), Field("Material 6")},                         // Материал 6
    }},
    {{1.09f, 0.81f, 1.09f, 0.93f, 1.02f, 1.02f, 1.00f, 0.86f, 1.00f, 1.03f, 1.00f, 1.00f, 1.00f,
      0.92f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f, 1.00f}},
};

// Twenty-nine rows in the same name layout, with no coefficients; DefaultTable reads row i for
// record i.
constinit const std::array<DefaultNames, 29> DefaultObjectNames = {{
    {Field("\xC1\xE0\xEB\xEA\xE0"), Field("Balcony")},                       // Балка
    {Field("\xC1\xEB\xEE\xEA"), Field("Bay")},                               // Блок
    {Field("\xCA\xEE\xEB\xEE\xE4\xE5\xF6"), Field("Beam")},                  // Колодец
    {Field("\xCA\xEE\xEB\xEE\xED\xED\xE0"), Field("Bearer")},                // Колонна
    {Field("\xCA\xEE\xEB\xFC\xF6\xEE"), Field("Breastplate")},               // Кольцо
    {Field("\xCB\xEE\xF2\xEE\xEA"), Field("Bridging")},                      // Лоток
    {Field("\xCC\xE0\xF0\xF8"), Field("Chute")},                             // Марш
    {Field("\xCE\xEF\xEE\xF0\xE0"), Field("Dollyway")},                      // Опора
    {Field("\xCF\xE5\xF0\xE5\xEA\xF0\xFB\xF2\xE8\xE5"), Field("Echelon")},   // Перекрытие
    {Field("\xCF\xE5\xF0\xE5\xEC\xFB\xF7\xEA\xE0"), Field("FBS")},           // Перемычка
    {Field("\xCF\xEB\xE8\xF2\xE0"), Field("Flagstone")},                     // Плита
    {Field("\xCF\xEB\xEE\xF9\xE0\xE4\xEA\xE0"), Field("Flyer")},             // Площадка
    {Field("\xCF\xF0\xEE\xEB\xE5\xF2"), Field("Girder")},                    // Пролет
    {Field("\xD0\xE8\xE3\xE5\xEB\xFC"), Field("Hoists")},                    // Ригель
    {Field("\xD0\xEE\xF1\xF2\xE2\xE5\xF0\xEA"), Field("Lattice girder")},    // Ростверк
    {Field("\xD1\xE2\xE0\xFF"), Field("Manhole")},                           // Свая
    {Field("\xD1\xF2\xEE\xEB\xE1"), Field("Mast")},                          // Столб
    {Field("\xD1\xF2\xF3\xEF\xE5\xED\xFC"), Field("Mattress")},              // Ступень
    {Field("\xD2\xF0\xF3\xE1\xE0"), Field("Ring")},                          // Труба
    {Field("\xD4\xE5\xF0\xEC\xE0"), Field("Spile")},                         // Ферма
    {Field("\xD4\xC1\xD1"), Field("Stanchion")},                             // ФБС
    {Field("\xDD\xF1\xF2\xE0\xEA\xE0\xE4\xE0"), Field("Tubing")},            // Эстакада
    {Field("\xCE\xE1\xFA\xE5\xEA\xF2 1"), Field("Object 1")},                // Объект 1
    {Field("\xCE\xE1\xFA\xE5\xEA\xF2 2"), Field("Object 2")},                // Объект 2
    {Field("\xCE\xE1\xFA\xE5\xEA\xF2 3"), Field("Object 3")},                // Объект 3
    {Field("\xCE\xE1\xFA\xE5\xEA\xF2 4"), Field("Object 4")},                // Объект 4
    {Field("\xCE\xE1\xFA\xE5\xEA\xF2 5"), Field("Object 5")},                // Объект 5
    {Field("\xCE\xE1\xFA\xE5\xEA\xF2 6"), Field("Object 6")},                // Объект 6
    {Field("\xCE\xE1\xFA\xE5\xEA\xF2 7"), Field("Object 7")},                // Объект 7
}};

// Each call builds a new buffer from the constants above, so the caller may change the result
// without touching the defaults.
std::vector<quint8> DefaultTable(device::TableKind kind)
{
    // Any kind other than Material takes the object-name rows and gets names only.
    const bool materials = kind == device::TableKind::Material;
    // Zero-filled by construction, so bytes that no setter writes, such as the checksums, stay
    // zero.
    std::vector<quint8> table(device::tableRows(kind) * device::tableRecordSize(kind));
    // i indexes the 25-row and 29-row arrays directly, so tableRows(kind) must not exceed those
    // counts for the two kinds.
    for (std::size_t i = 0; i < device::tableRows(kind); ++i) {
        // A writable view of record i inside the buffer; the setters below write through it.
        const std::span<quint8> record = TableRow(table, kind, i);
        const DefaultNames &names = materials ? DefaultMaterials.Names[i] : DefaultObjectNames[i];
        // The field is read back to text with the limit kNameLimit, and SetRecordName writes that
        // text into the record's own name layout.
        SetRecordName(record, NameField::Rus, archive::PStrToString(names.Rus, kNameLimit));
        SetRecordName(record, NameField::Eng, archive::PStrToString(names.Eng, kNameLimit));
        // An object record is complete once it has its two names.
        if (!materials)
            continue;
        // In every default material, coefficients 0 and 2 are zero and coefficient 3 is one; only
        // coefficient 1 differs from row to row.
        SetRecordCoefficient(record, 0, 0.0f);
        // Uses the same index as the names, so the fourth row (i = 3) gets A1[3] = 0.93.
        SetRecordCoefficient(record, 1, DefaultMaterials.A1[i]);
        SetRecordCoefficient(record, 2, 0.0f);
        SetRecordCoefficient(record, 3, 1.0f);
    }
    return table;
}

} // namespace reftables
