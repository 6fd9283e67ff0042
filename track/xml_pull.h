// XML read as a pull of its nodes, from bytes in memory, through the system's own reader:
// expat on Linux (linux/xml_pull.cpp), XmlLite on Windows
// (windows/xml_pull.cpp). Declared here for the GPX reader, which includes no system header.
//
// Safe for any input: no DTD is processed (a document that has one is refused at its DOCTYPE),
// no entity is expanded, and nothing outside the bytes is ever fetched or opened.
#pragma once

#include <cstddef>
#include <cstring>

struct XmlPull;

enum XmlEvent {
  kXmlStart,  // an element starts; one that is empty ends at once, with a kXmlEnd of its own
  kXmlEnd,    // an element ends
  kXmlText,   // text or CDATA within an element
  kXmlDone,   // the document ended well-formed
  kXmlError,  // the document is malformed, has a DTD, or the reader failed: see XmlErrorAt
};

// A reader of size bytes at bytes, which stay as they are while it lives; nullptr when there
// is no reader to be had (no memory, or no XML reader on this system).
XmlPull* OpenXmlPull(const char* bytes, std::size_t size);
void CloseXmlPull(XmlPull* pull);

// The next node. After kXmlDone or kXmlError it stays there.
XmlEvent NextXmlEvent(XmlPull* pull);

// Of the element just started: whether its local name (without a prefix) is name.
bool XmlNameIs(XmlPull* pull, const char* name);

// Of the element just started: the value of its attribute name (no prefix, ASCII), as UTF-8,
// into out (size bytes, with its terminating zero), cut to fit; false when it has none.
bool XmlAttribute(XmlPull* pull, const char* name, char* out, std::size_t size);

// Of the text just read: as UTF-8, appended to out, which holds *length bytes and at most
// size - 1, with a terminating zero; what does not fit is dropped, and *length counts it.
void XmlAppendText(XmlPull* pull, char* out, std::size_t size, std::size_t* length);

// What each reader's XmlAppendText does with the text it has as UTF-8: count bytes of text
// appended to out as far as they fit, *length counting them all.
inline void AppendTextCut(char* out, std::size_t size, std::size_t* length, const char* text,
                          std::size_t count) {
  std::size_t kept = *length < size - 1 ? *length : size - 1;
  const std::size_t room = size - 1 - kept;
  std::memcpy(out + kept, text, count < room ? count : room);
  *length += count;
  kept = *length < size - 1 ? *length : size - 1;
  out[kept] = '\0';
}

// The line of the node just read (column 0 where the reader does not tell it), or where the
// reader found the document malformed, line and column from 1.
void XmlPosition(XmlPull* pull, int* line, int* column);

// Why it stopped with kXmlError: the reader's own words, or empty.
const char* XmlErrorText(XmlPull* pull);
