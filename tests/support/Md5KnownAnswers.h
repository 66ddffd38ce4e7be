// MD5 digests of the small contents the tests' trees are made of.
#pragma once

inline constexpr char kMd5Empty[] = "d41d8cd98f00b204e9800998ecf8427e";
inline constexpr char kMd5Abc[] = "900150983cd24fb0d6963f7d28e17f72";
inline constexpr char kMd5Xyz[] = "d16fb36f0911f878998c136191af705e";
