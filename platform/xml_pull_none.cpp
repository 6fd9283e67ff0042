// A build without an XML reader (the static 32-bit Linux build of the track core): XML files
// are named as such, with the command that converts them, as on a system without one.
#include "track/xml_pull.h"

XmlPull* OpenXmlPull(const char*, std::size_t) {
  return nullptr;
}

void CloseXmlPull(XmlPull*) {}

XmlEvent NextXmlEvent(XmlPull*) {
  return kXmlError;
}

bool XmlNameIs(XmlPull*, const char*) {
  return false;
}

bool XmlAttribute(XmlPull*, const char*, char*, std::size_t) {
  return false;
}

void XmlAppendText(XmlPull*, char*, std::size_t, std::size_t*) {}

void XmlPosition(XmlPull*, int* line, int* column) {
  *line = 0;
  *column = 0;
}

const char* XmlErrorText(XmlPull*) {
  return "no XML reader in this build";
}
