// The program's own icon, made at build time from packaging/trackchart.svg: square images of a
// few sizes, each as rows of RGBA bytes (not premultiplied).
#pragma once

struct ProgramIcon {
  int size;
  const unsigned char* rgba;
};

extern const ProgramIcon kProgramIcons[];
extern const int kProgramIconCount;
