// A build without an XML reader (the static 32-bit Linux build of the track core): XML files
// are named as such, with the reason, as on a system without one.
#include "track/xml_stream.h"

XmlStream* NewXmlStream(const char** reason) {
  *reason = "this build has none";
  return nullptr;
}

void FreeXmlStream(XmlStream*) {}

bool StartXml(XmlStream*, const XmlHandlers&, void*, const char** reason) {
  *reason = "this build has none";
  return false;
}

XmlState FeedXml(XmlStream*, const char*, std::size_t) {
  return kXmlNoMemory;
}

char* XmlRoomFor(XmlStream*, std::size_t) {
  return nullptr;
}

XmlState EndXml(XmlStream*) {
  return kXmlNoMemory;
}

bool XmlAttribute(XmlStream*, const char*, char*, std::size_t, std::size_t*) {
  return false;
}

void StopXml(XmlStream*) {}

void XmlPlace(XmlStream*, int* line, int* column) {
  *line = 0;
  *column = 0;
}

const char* XmlProblem(XmlStream*, int* line, int* column) {
  *line = 0;
  *column = 0;
  return "";
}
