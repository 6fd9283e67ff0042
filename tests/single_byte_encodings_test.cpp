// The tables both systems read single-byte XML encodings by, held to the C library's iconv, and
// the names a declaration may give them by.
#include "platform/single_byte_encodings.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The character iconv makes of the byte alone in the encoding, 0 for none.
std::uint32_t IconvCharacter(const char* encoding, unsigned char byte) {
  iconv_t convert = iconv_open("UTF-32LE", encoding);
  EXPECT_NE(convert, reinterpret_cast<iconv_t>(-1)) << encoding;
  if (convert == reinterpret_cast<iconv_t>(-1)) return 0;
  char in = static_cast<char>(byte);
  char* inAt = &in;
  std::size_t inLeft = 1;
  unsigned char out[16];
  char* outAt = reinterpret_cast<char*>(out);
  std::size_t outLeft = sizeof out;
  bool made = iconv(convert, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1);
  // windows-1255 and -1258 hold a character back, to join a mark that may follow: flushed.
  made = made && iconv(convert, nullptr, nullptr, &outAt, &outLeft) != static_cast<std::size_t>(-1);
  iconv_close(convert);
  if (!made || sizeof out - outLeft != 4) return 0;
  return static_cast<std::uint32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

TEST(SingleByteEncodings, AreIconvsByteForByte) {
  int tables = 0;
  for (const SingleByteEncoding& encoding : kSingleByteEncodings) {
    for (int byte = 0x80; byte < 0x100; ++byte) {
      EXPECT_EQ(encoding.upper[byte - 0x80],
                IconvCharacter(encoding.name, static_cast<unsigned char>(byte)))
          << encoding.name << " byte " << byte;
    }
    ++tables;
  }
  EXPECT_EQ(tables, 24) << "ISO-8859-1 to -16 but -12, windows-1250 to -1258";
}

TEST(SingleByteEncodings, AreFoundByTheNamesDeclarationsGive) {
  struct Case {
    const char* declared;
    const char* found;  // nullptr: none
  };
  const Case cases[] = {
      {"ISO-8859-1", "ISO-8859-1"},
      {"iso-8859-2", "ISO-8859-2"},
      {"ISO_8859-15", "ISO-8859-15"},
      {"ISO8859-16", "ISO-8859-16"},
      {"windows-1250", "WINDOWS-1250"},
      {"Windows-1258", "WINDOWS-1258"},
      {"cp1252", "WINDOWS-1252"},
      {"CP1251", "WINDOWS-1251"},
      {"latin1", "ISO-8859-1"},
      {"LATIN-1", "ISO-8859-1"},
      {"UTF-8", nullptr},
      {"ISO-8859-12", nullptr},
      {"ISO-8859-1x", nullptr},
      {"windows-125", nullptr},
      {"cp", nullptr},
      {"", nullptr},
      {"ISO-8859-1/../x", nullptr},
      {"ISO-8859-1-ISO-8859-1-ISO-8859-1", nullptr},
      {"latin10", nullptr},
  };
  for (const Case& c : cases) {
    const SingleByteEncoding* found = FindSingleByteEncoding(c.declared, std::strlen(c.declared));
    EXPECT_EQ(found != nullptr ? std::string(found->name) : "none",
              c.found != nullptr ? std::string(c.found) : "none")
        << c.declared;
  }
}

}  // namespace
