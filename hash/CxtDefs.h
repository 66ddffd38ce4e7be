// The hashing library's request codes, on top of the file classes' status values, flags
// and origins.
#pragma once

#include <cstdint>

#include "CxtStatus.h"

// Algorithm codes.
inline constexpr int32_t CXT_ALGO_CRC32 = 1;
inline constexpr int32_t CXT_ALGO_GOST = 2;
inline constexpr int32_t CXT_ALGO_MD2 = 3;
inline constexpr int32_t CXT_ALGO_MD4 = 4;
inline constexpr int32_t CXT_ALGO_MD5 = 5;
inline constexpr int32_t CXT_ALGO_SHA1 = 6;
inline constexpr int32_t CXT_ALGO_SHA2 = 7;

// Output styles.
inline constexpr int32_t CXT_STYLE_PLAIN = 1;
inline constexpr int32_t CXT_STYLE_SPACED = 2;
inline constexpr int32_t CXT_STYLE_UPPER = 3;
inline constexpr int32_t CXT_STYLE_UPPER_SPACED = 4;

// Source kinds.
inline constexpr int32_t CXT_SOURCE_TEXT = 1;
inline constexpr int32_t CXT_SOURCE_FILE = 2;
