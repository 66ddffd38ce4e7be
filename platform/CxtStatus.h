// Status values, open flags, seek origins and the read size of the file classes, shared by
// the hashing library and the text file writer above them.
#pragma once

#include <cstdint>

// Status values. File classes keep them in the low 16 bits of their status word and a
// system error code in the high 16 bits.
inline constexpr int32_t CXT_OK = 0;
inline constexpr int32_t CXT_E_ARGUMENT = 1;
inline constexpr int32_t CXT_E_OPEN = 2;
inline constexpr int32_t CXT_E_NOT_OPEN = 3;
inline constexpr int32_t CXT_E_ORIGIN = 4;
inline constexpr int32_t CXT_E_READ = 5;
inline constexpr int32_t CXT_E_CLOSE = 8;
inline constexpr int32_t CXT_E_HASH = 23;

// Open flags.
inline constexpr uint32_t CXT_READ = 0x1;
inline constexpr uint32_t CXT_WRITE = 0x2;
inline constexpr uint32_t CXT_SHARE_READ = 0x100;
inline constexpr uint32_t CXT_SHARE_WRITE = 0x200;
inline constexpr uint32_t CXT_CREATE = 0x10000;
inline constexpr uint32_t CXT_TRUNCATE = 0x20000;

// Seek origins.
inline constexpr int32_t CXT_SEEK_BEGIN = 0;
inline constexpr int32_t CXT_SEEK_CURRENT = 1;
inline constexpr int32_t CXT_SEEK_END = 2;

// Size of one read of the engines' file routines.
inline constexpr uint32_t CXT_READ_CHUNK = 4096;
