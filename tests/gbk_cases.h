// How GBK bytes read as UTF-8, on every system: a character that code page 936 has is decoded,
// and a byte that starts none (or a character cut off by the end) is '?', the decoding going on
// after it. The Linux tests and gbk_check.exe under Wine check the same cases.
#pragma once

#include <string_view>

struct GbkCase {
  std::string_view gbk;
  std::string_view utf8;
};

using std::string_view_literals::operator""sv;

inline constexpr GbkCase kGbkCases[] = {
    {"\xCB\xD9\xB6\xC8(\xB9\xAB\xC0\xEF/\xD0\xA1\xCA\xB1)"sv, "速度(公里/小时)"sv},
    {"v>=6:"sv, "v>=6:"sv},
    {"a\xFF"
     "b"sv,
     "a?b"sv},
    {"\xCB"sv, "?"sv},  // cut in the middle of a character
    {"\xCB\xD9\xFF"sv, "速?"sv},
    {"\xFF\xFF\xCB\xD9\xCB"sv, "??速?"sv},
    {"a\0b"sv, "a\0b"sv},
    {""sv, ""sv},
    {"\x80"sv, "?"sv},       // no lead byte, though code page 936 reads it as the euro sign
    {"\x81\x20"sv, "? "sv},  // a lead byte before a byte that follows none
    {"\x81\x7F"
     "A"sv,
     "?\x7F"
     "A"sv},
    {"\xA1\xA1"sv, "\xE3\x80\x80"sv},  // the ideographic space
    {"\x81\x40"sv, "\xE4\xB8\x82"sv},  // the first character of GBK's extension
};
