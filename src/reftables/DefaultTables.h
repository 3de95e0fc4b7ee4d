#pragma once
// The built-in default material table and object-name list that the
// editors' Default button puts into their grids.
//
// The names are kept as the instrument keeps them: length-prefixed
// Windows-1251 text (a length byte and at most 17 characters) in 20-byte
// fields; read them with archive::PStrToString and the limit 17.
//
// Public API (namespace reftables):
//   DefaultNames        one row: Russian and English name fields
//   DefaultMaterials    25 rows of names, then the 25 values of a1
//                       (a0 and a2 are 0 and Ks is 1 in every default row)
//   DefaultObjectNames  29 rows of names
//   DefaultTable(kind)  either table as the instrument's records

#include "device/DeviceProtocol.h"

#include <QtGlobal>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace reftables {

constexpr std::size_t kDefaultNameFieldSize = 20;
using DefaultNameField = std::array<std::uint8_t, kDefaultNameFieldSize>;

struct DefaultNames
{
    DefaultNameField Rus;
    DefaultNameField Eng;
};

struct DefaultMaterialTable
{
    std::array<DefaultNames, 25> Names;
    std::array<float, 25> A1;
};

extern const DefaultMaterialTable DefaultMaterials;
extern const std::array<DefaultNames, 29> DefaultObjectNames;

// The built-in table in the records' wire layout (checksums zero): the
// names and, for materials, a0 = 0, a1, a2 = 0 and Ks = 1.
std::vector<quint8> DefaultTable(device::TableKind kind);

} // namespace reftables
