// XML read as a stream: the bytes are handed to the system's own reader piece by piece, as the
// file is read, and the reader calls handlers for what it finds, element by element. Made in
// platform/ (linux/posix/xml_stream.cpp: expat; windows/xml_stream.cpp: XmlLite;
// xml_stream_none.cpp: a build without a reader); declared here for the track reader, which
// includes no system header.
//
// Safe for any input: no DTD is processed (a document that has one is refused at its DOCTYPE),
// no entity is expanded, nothing outside the bytes is ever fetched or opened, elements nest at
// most kMaxXmlDepth deep, and the reader's memory is bounded by kXmlReaderMemory whatever the
// document. One stream reads one document at a time; it is kept from load to load, and after
// the first document of a size, the next ones allocate nothing.
#pragma once

#include <cstddef>

struct XmlStream;

// What the reader calls. Names are local names (without a prefix), texts UTF-8; both are
// valid only during the call. An empty element starts and ends at once. start returns whether
// the element's text is wanted: text is handed over only for such an element, up to its end or
// its first child element.
struct XmlHandlers {
  bool (*start)(void* context, const char* name, std::size_t length);
  void (*end)(void* context);
  void (*text)(void* context, const char* text, std::size_t length);
};

inline constexpr int kMaxXmlDepth = 64;
inline constexpr std::size_t kXmlReaderMemory = 16 << 20;

enum XmlState {
  kXmlGoing,      // more bytes are wanted
  kXmlWhole,      // the document ended well-formed with the bytes
  kXmlEndsEarly,  // the bytes ended inside the document, which was well-formed so far: a file
                  // cut short, or still being written
  kXmlStopped,    // a handler stopped the reading
  kXmlMalformed,  // malformed, a DTD, nested too deep, or too large for the reader's memory:
                  // XmlProblem tells what and where
  kXmlNoMemory,   // the reader could not have the memory it needed from the system
};

// A stream, or nullptr when there is no reader to be had (no memory, or none in this build):
// *reason then says why, in words. Freed with FreeXmlStream (nullptr is taken too).
XmlStream* NewXmlStream(const char** reason);
void FreeXmlStream(XmlStream* stream);

// Starts a document: what was read before is forgotten. False when the reader cannot start
// (Windows without xmllite.dll, no memory): *reason then says why.
bool StartXml(XmlStream* stream, const XmlHandlers& handlers, void* context, const char** reason);

// The next bytes of the document; the handlers are called for what they complete. Once the
// state is other than kXmlGoing, more bytes change nothing.
XmlState FeedXml(XmlStream* stream, const char* bytes, std::size_t size);

// Room for the next size bytes of the document (at most 64 KiB), where the reader keeps them, or
// nullptr where it has none to give: bytes read straight into it and fed from there are not
// copied again. Valid until the next call on the stream.
char* XmlRoomFor(XmlStream* stream, std::size_t size);

// The bytes have ended (the end of the file, or the last byte that was to be read): what the
// document is then. A document whose bytes do not all arrive (a read error) is not ended.
XmlState EndXml(XmlStream* stream);

// Within a start handler: the value of the element's attribute name (no prefix, ASCII), as
// UTF-8, into out (size bytes, with its terminating zero), cut to fit; *length is the whole
// value's length. False when the element has no such attribute.
bool XmlAttribute(XmlStream* stream, const char* name, char* out, std::size_t size,
                  std::size_t* length);

// Within a handler: ends the reading after this call (kXmlStopped).
void StopXml(XmlStream* stream);

// Within a handler: where the reader is, line and column from 1 (column 0 where the reader
// does not tell it).
void XmlPlace(XmlStream* stream, int* line, int* column);

// After kXmlMalformed: what is wrong, in words, and where, as XmlPlace.
const char* XmlProblem(XmlStream* stream, int* line, int* column);
