#pragma once

#include <cstdint>

// Fixed values that the data files must match. The engine and the data tools both read
// them from here, so data made by the tool opens in the engine and the other way round.

// The archive identity text, kept obscured: a 16-bit little-endian length, then the text's
// bytes complemented and in reverse order.
inline constexpr uint8_t kArchiveIdentityRecord[] = {
    0x0F, 0x00, 0xBA, 0xA9, 0xB6, 0xB7, 0xBC, 0xAD, 0xBE, 0xDF,
    0xB3, 0xBA, 0xA9, 0xAD, 0xB0, 0xAA, 0xAE,
};

// Name-table bytes are stored as ~(plain + constant); the reader takes ~stored - constant.
inline constexpr uint8_t kNameTableConstant = 0x2D;

// The one-byte additive key of every script's string table.
inline constexpr uint8_t kScriptStringKey = 0x6B;

// Save images: the key is stored XOR this byte (its own inverse) ...
inline constexpr uint8_t kSaveKeyStorageXor = 0xA5;
// ... and body byte i is stored as (plain + key[i mod K]) mod 256.

// The two stored key records: a 16-bit little-endian length 10, then 10 bytes each XOR
// kKeyRecordXor. Record 1 serves the settings store and both save sets, record 2 the
// save list's store.
inline constexpr uint8_t kKeyRecordXor = 0x5C;
inline constexpr uint8_t kKeyRecord1[12] = {
    0x0A, 0x00, 0x17, 0x13, 0x0E, 0x0A, 0x1D, 0x71, 0x0F, 0x1D, 0x0A, 0x19,
};
inline constexpr uint8_t kKeyRecord2[12] = {
    0x0A, 0x00, 0x17, 0x13, 0x0E, 0x0A, 0x1D, 0x71, 0x10, 0x15, 0x0F, 0x08,
};
