// gbk_check.exe: the GBK cases of the Linux tests against the Windows build's decoding, which
// goes through code page 936. Prints each case that differs; status 1 when one does.
#include <cstdio>
#include <string>

#include "../gbk_cases.h"
#include "platform/text_cells.h"

int main() {
  int differing = 0;
  for (const GbkCase& c : kGbkCases) {
    std::string decoded = GbkToUtf8(c.gbk.data(), c.gbk.size());
    if (decoded != c.utf8) {
      std::printf("case %d: \"%s\", not \"%s\"\n", static_cast<int>(&c - kGbkCases),
                  decoded.c_str(), std::string(c.utf8).c_str());
      ++differing;
    }
  }
  std::printf("%d of %d cases as on Linux\n", static_cast<int>(std::size(kGbkCases)) - differing,
              static_cast<int>(std::size(kGbkCases)));
  return differing == 0 ? 0 : 1;
}
