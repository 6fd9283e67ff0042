// XML through XmlLite (xmllite.dll, part of Windows since Vista), fed a piece at a time as the
// file is read. mingw-w64 has XmlLite's header but no import library: CreateXmlReader is found
// at run time. DTDs are prohibited, so that no entity is declared, expanded or fetched; the
// reader resolves nothing outside the bytes.
//
// XmlLite pulls its bytes from a stream, and the track reader pushes them: the reader runs on a
// fiber of its own, whose stream hands it the pieces fed so far and, when they are used up,
// switches back to the fiber that fed them until the next piece comes. (XmlLite's own way for
// bytes that are not there yet, E_PENDING, repeats and loses nodes in Wine's XmlLite.) Whatever
// XmlLite answers once the bytes have ended, the document ends: a node that does not move on
// from the one before it, or more nodes than bytes, end it early.
#include "track/xml_stream.h"

#include "platform/single_byte_encodings.h"

#include <objbase.h>
#include <windows.h>
#include <xmllite.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

namespace {

// IID_IXmlReader, spelt out: mingw-w64 declares it without a library that defines it.
constexpr GUID kXmlReaderInterface = {
    0x7279fc81, 0x709d, 0x4095, {0xb6, 0x3d, 0x69, 0xfe, 0x4b, 0x0d, 0x90, 0x30}};

using CreateXmlReaderCall = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

CreateXmlReaderCall XmlReaderMaker() {
  static CreateXmlReaderCall maker = [] {
    // From the system folder by its full name, never from the working folder or the PATH
    // (LOAD_LIBRARY_SEARCH_SYSTEM32 is missing on a Windows 7 without its updates).
    wchar_t path[MAX_PATH + 16];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return CreateXmlReaderCall{};
    std::wcscpy(path + length, L"\\xmllite.dll");
    HMODULE library = LoadLibraryW(path);
    if (library == nullptr) return CreateXmlReaderCall{};
    return reinterpret_cast<CreateXmlReaderCall>(
        reinterpret_cast<void*>(GetProcAddress(library, "CreateXmlReader")));
  }();
  return maker;
}

// The reader's fiber: a small stack, as XmlLite reads without recursion.
constexpr SIZE_T kFiberStack = 256 << 10;

// Texts are handed to the handlers in UTF-8 pieces of up to this many UTF-16 units.
constexpr UINT kTextPiece = 512;

}  // namespace

// The bytes fed so far, as a stream XmlLite reads from.
class PieceStream final : public ISequentialStream {
 public:
  explicit PieceStream(XmlStream* owner) : owner_(owner) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }  // lives as long as its XmlStream
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Read(void* into, ULONG size, ULONG* got) override;
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }

 private:
  XmlStream* owner_;
};

struct XmlStream {
  PieceStream input{this};
  IXmlReader* reader = nullptr;
  void* readerFiber = nullptr;
  void* feederFiber = nullptr;  // the fiber that fed the last bytes, where the reader returns
  const XmlHandlers* handlers = nullptr;
  void* context = nullptr;
  // The bytes not yet taken by the reader.
  const char* piece = nullptr;
  std::size_t pieceLeft = 0;
  std::uint64_t bytesFed = 0;
  std::uint64_t lineFeeds = 0;  // in the bytes fed: the last line's number is one more
  // The characters fed after the last line feed: UTF-8's lead bytes, or UTF-16's units for a
  // document that starts with UTF-16's byte order mark.
  std::uint64_t lastLineCharacters = 0;
  bool wide = false;
  // A document in a single-byte encoding that XmlLite may not know (Wine's knows none): its
  // bytes go to XmlLite as UTF-8, the declaration naming UTF-8, converted into utf8.
  const SingleByteEncoding* decoding = nullptr;
  std::vector<char> utf8;
  bool ended = false;       // no more bytes come
  bool readBefore = false;  // the reader has read bytes of this document
  bool abandoned = false;   // the document is given up before its end: the reader stops at once
  bool reading = false;     // the reader's fiber is within a document
  // The document as read so far.
  int depth = 0;
  bool rootSeen = false;
  bool givingText = false;  // the element being read wants its text
  bool halted = false;      // a handler or a bound ended the reading
  XmlState state = kXmlGoing;
  std::uint64_t nodesAfterEnd = 0;
  XmlNodeType lastType = XmlNodeType_None;
  UINT lastLine = 0;
  UINT lastColumn = 0;
  int problemLine = 0;
  int problemColumn = 0;
  char problem[128] = "";
  char name[128] = "";
  char text[kTextPiece * 3];
};

HRESULT PieceStream::QueryInterface(REFIID id, void** out) {
  if (id == IID_IUnknown || id == IID_ISequentialStream) {
    *out = static_cast<ISequentialStream*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// Gives the reader what the pieces fed so far hold, waiting on the feeder's fiber for the next
// piece while there is none. The first read of a document is filled as far as the bytes go
// (Wine's XmlLite cannot tell the encoding from a short first read); later ones take what there
// is, so that the reader reads every piece through, and finds what is wrong in it, before it
// asks for the next.
HRESULT PieceStream::Read(void* into, ULONG size, ULONG* got) {
  XmlStream& stream = *owner_;
  ULONG taken = 0;
  while (taken < size && !stream.abandoned) {
    if (stream.pieceLeft > 0) {
      const std::size_t wanted = size - taken;
      const std::size_t part = stream.pieceLeft < wanted ? stream.pieceLeft : wanted;
      std::memcpy(static_cast<char*>(into) + taken, stream.piece, part);
      stream.piece += part;
      stream.pieceLeft -= part;
      taken += static_cast<ULONG>(part);
    } else if (stream.ended || (taken > 0 && stream.readBefore)) {
      break;
    } else {
      SwitchToFiber(stream.feederFiber);
    }
  }
  stream.readBefore = stream.readBefore || taken > 0;
  if (got != nullptr) *got = taken;
  return stream.abandoned ? E_ABORT : S_OK;
}

namespace {

void PlaceNow(XmlStream& stream, int* line, int* column) {
  UINT lineNumber = 0;
  UINT position = 0;
  stream.reader->GetLineNumber(&lineNumber);
  stream.reader->GetLinePosition(&position);
  *line = static_cast<int>(lineNumber);
  *column = static_cast<int>(position);
}

void Refuse(XmlStream& stream, const char* problem) {
  PlaceNow(stream, &stream.problemLine, &stream.problemColumn);
  std::snprintf(stream.problem, sizeof stream.problem, "%s", problem);
  stream.state = kXmlMalformed;
  stream.halted = true;
}

// XmlLite's errors in words, as expat's are given on Linux; any other by its code.
struct ErrorWords {
  unsigned long code;
  const char* words;
};
constexpr ErrorWords kErrorWords[] = {
    {MX_E_MX, "unexpected end of input"},
    {MX_E_INPUTEND, "the document ends inside an element"},
    {MX_E_ENCODING, "an encoding that XmlLite cannot read"},
    {MX_E_ENCODINGSWITCH, "the declared encoding differs from the file's"},
    {MX_E_ENCODINGSIGNATURE, "a byte order mark that does not match the declared encoding"},
    {WC_E_WC, "malformed XML"},
    {WC_E_WHITESPACE, "a blank expected"},
    {WC_E_SEMICOLON, "';' expected after an entity name"},
    {WC_E_GREATERTHAN, "'>' expected"},
    {WC_E_QUOTE, "a quote expected"},
    {WC_E_EQUAL, "'=' expected after an attribute name"},
    {WC_E_LESSTHAN, "'<' not allowed in an attribute value"},
    {WC_E_HEXDIGIT, "a hexadecimal digit expected"},
    {WC_E_DIGIT, "a decimal digit expected"},
    {WC_E_LEFTBRACKET, "'[' expected"},
    {WC_E_LEFTPAREN, "'(' expected"},
    {WC_E_XMLCHARACTER, "a character that XML does not allow"},
    {WC_E_NAMECHARACTER, "a character that a name does not allow"},
    {WC_E_SYNTAX, "a syntax error"},
    {WC_E_CDSECT, "a malformed CDATA section"},
    {WC_E_COMMENT, "a malformed comment"},
    {WC_E_CONDSECT, "a malformed conditional section"},
    {WC_E_DECLATTLIST, "a malformed attribute list declaration"},
    {WC_E_DECLDOCTYPE, "a malformed document type declaration"},
    {WC_E_DECLELEMENT, "a malformed element declaration"},
    {WC_E_DECLENTITY, "a malformed entity declaration"},
    {WC_E_DECLNOTATION, "a malformed notation declaration"},
    {WC_E_NDATA, "NDATA expected"},
    {WC_E_PUBLIC, "PUBLIC expected"},
    {WC_E_SYSTEM, "SYSTEM expected"},
    {WC_E_NAME, "a name expected"},
    {WC_E_ROOTELEMENT, "more than one root element, or content after it"},
    {WC_E_ELEMENTMATCH, "an end tag that does not match its start"},
    {WC_E_UNIQUEATTRIBUTE, "an attribute given twice in one element"},
    {WC_E_TEXTXMLDECL, "a malformed XML declaration"},
    {WC_E_LEADINGXML, "a processing instruction named xml"},
    {WC_E_TEXTDECL, "a malformed text declaration"},
    {WC_E_XMLDECL, "an XML declaration that is not at the start"},
    {WC_E_ENCNAME, "an encoding name that XmlLite does not take"},
    {WC_E_PUBLICID, "a character that a public identifier does not allow"},
    {WC_E_PESINTERNALSUBSET, "a parameter entity reference inside a declaration"},
    {WC_E_PESBETWEENDECLS, "a malformed parameter entity reference"},
    {WC_E_NORECURSION, "an entity that refers to itself"},
    {WC_E_ENTITYCONTENT, "an entity whose content is not well-formed"},
    {WC_E_UNDECLAREDENTITY, "an entity that is not declared"},
    {WC_E_PARSEDENTITY, "a reference to an entity that is not parsed"},
    {WC_E_NOEXTERNALENTITYREF, "a reference to an external entity in an attribute"},
    {WC_E_PI, "a malformed processing instruction"},
    {WC_E_SYSTEMID, "a system identifier expected"},
    {WC_E_QUESTIONMARK, "'?' expected"},
    {WC_E_CDSECTEND, "']]>' outside a CDATA section"},
    {WC_E_MOREDATA, "content after the document's end"},
    {WC_E_DTDPROHIBITED, "a document type declaration, which is not read"},
    {WC_E_INVALIDXMLSPACE, "an xml:space attribute other than default or preserve"},
    {NC_E_NC, "a namespace error"},
    {NC_E_QNAMECHARACTER, "a character that a qualified name does not allow"},
    {NC_E_QNAMECOLON, "more than one colon in a qualified name"},
    {NC_E_NAMECOLON, "a colon in a name that allows none"},
    {NC_E_DECLAREDPREFIX, "a namespace prefix declared with an empty name"},
    {NC_E_UNDECLAREDPREFIX, "a namespace prefix that is not declared"},
    {NC_E_EMPTYURI, "a namespace prefix bound to an empty name"},
    {NC_E_XMLPREFIXRESERVED, "the reserved prefix xml bound to another namespace"},
    {NC_E_XMLNSPREFIXRESERVED, "the reserved prefix xmlns declared"},
    {NC_E_XMLURIRESERVED, "the xml namespace bound to another prefix"},
    {NC_E_XMLNSURIRESERVED, "the xmlns namespace bound to a prefix"},
    {SC_E_SC, "a limit of the reader reached"},
    {SC_E_MAXELEMENTDEPTH, "nested deeper than the reader allows"},
    {SC_E_MAXENTITYEXPANSION, "more entity expansion than the reader allows"},
    {XML_E_INVALID_DECIMAL, "a malformed decimal character reference"},
    {XML_E_INVALID_HEXIDECIMAL, "a malformed hexadecimal character reference"},
    {XML_E_INVALID_UNICODE, "a character reference to no character"},
    {XML_E_INVALIDENCODING, "bytes that are not in the declared encoding"},
};

// The document after XmlLite failed: ended early where the bytes ended inside it and XmlLite,
// having read them all, failed past their last character; malformed otherwise. (XmlLite may
// read a piece through only once the bytes have ended; its errors at their end vary with its
// versions, but stand where the bytes end.)
XmlState Failed(XmlStream& stream, HRESULT result) {
  if (result == E_OUTOFMEMORY) return kXmlNoMemory;
  PlaceNow(stream, &stream.problemLine, &stream.problemColumn);
  const unsigned long code = static_cast<unsigned long>(result);
  const char* words = nullptr;
  for (const ErrorWords& known : kErrorWords) {
    if (known.code == code) words = known.words;
  }
  if (words != nullptr) {
    std::snprintf(stream.problem, sizeof stream.problem, "%s", words);
  } else {
    std::snprintf(stream.problem, sizeof stream.problem, "malformed XML (XmlLite error 0x%08lx)",
                  code);
  }
  // Cut inside a construct, XmlLite names what it missed there (a quote, '=', a name
  // character), past the last character it was given.
  const bool pastTheEnd =
      static_cast<std::uint64_t>(stream.problemLine) >= stream.lineFeeds + 1 &&
      static_cast<std::uint64_t>(stream.problemColumn) > stream.lastLineCharacters;
  if (stream.ended && pastTheEnd && (!stream.rootSeen || stream.depth > 0)) return kXmlEndsEarly;
  return kXmlMalformed;
}

// The end of the bytes as the document ends there: whole once its root has ended.
XmlState Ended(const XmlStream& stream) {
  return stream.rootSeen && stream.depth == 0 ? kXmlWhole : kXmlEndsEarly;
}

void StartElement(XmlStream& stream) {
  if (++stream.depth > kMaxXmlDepth) {
    Refuse(stream, "nested deeper than 64 elements");
    return;
  }
  static_assert(kMaxXmlDepth == 64, "the problem names the depth");
  stream.rootSeen = true;
  const bool empty = stream.reader->IsEmptyElement() != FALSE;
  const wchar_t* local = nullptr;
  UINT length = 0;
  if (FAILED(stream.reader->GetLocalName(&local, &length)) || local == nullptr) length = 0;
  // Names are compared with ASCII ones: any other character stands as one that matches none.
  if (length >= sizeof stream.name) length = sizeof stream.name - 1;
  for (UINT i = 0; i < length; ++i) {
    stream.name[i] = local[i] < 0x80 ? static_cast<char>(local[i]) : '\x7f';
  }
  stream.name[length] = '\0';
  stream.givingText = stream.handlers->start(stream.context, stream.name, length);
  if (empty && !stream.halted) {
    --stream.depth;
    stream.givingText = false;
    stream.handlers->end(stream.context);
  }
}

// Hands the node's text to the handler in UTF-8, a piece at a time, never between the two
// halves of a surrogate pair.
void GiveText(XmlStream& stream) {
  const wchar_t* value = nullptr;
  UINT length = 0;
  if (FAILED(stream.reader->GetValue(&value, &length)) || value == nullptr) return;
  while (length > 0 && !stream.halted) {
    UINT part = length < kTextPiece ? length : kTextPiece;
    if (part < length && value[part - 1] >= 0xD800 && value[part - 1] < 0xDC00) --part;
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, value, static_cast<int>(part), stream.text,
                                          sizeof stream.text, nullptr, nullptr);
    if (bytes > 0)
      stream.handlers->text(stream.context, stream.text, static_cast<std::size_t>(bytes));
    value += part;
    length -= part;
  }
}

// Whether the node read after the bytes ended is one XmlLite really moved on to. Wine's XmlLite
// can answer the same blank node for ever there, and ends the elements still open with end tags
// of its own, which stand where their start tags stood, before the node read last. No document
// has more nodes than bytes.
bool MovesOn(XmlStream& stream, XmlNodeType type) {
  UINT line = 0;
  UINT column = 0;
  stream.reader->GetLineNumber(&line);
  stream.reader->GetLinePosition(&column);
  // Two blank nodes in a row are one blank node read again: XML has no two.
  const bool again = type == XmlNodeType_Whitespace && stream.lastType == XmlNodeType_Whitespace &&
                     line == stream.lastLine && column == stream.lastColumn;
  const bool back =
      type == XmlNodeType_EndElement &&
      (line < stream.lastLine || (line == stream.lastLine && column < stream.lastColumn));
  stream.lastType = type;
  stream.lastLine = line;
  stream.lastColumn = column;
  if (!stream.ended) return true;
  return !again && !back && ++stream.nodesAfterEnd <= stream.bytesFed;
}

// Reads one document, from its first bytes to its end, a stop or its abandonment.
void ReadDocument(XmlStream& stream) {
  if (FAILED(stream.reader->SetInput(&stream.input))) {
    stream.state = kXmlNoMemory;
    return;
  }
  while (!stream.halted) {
    XmlNodeType type = XmlNodeType_None;
    const HRESULT result = stream.reader->Read(&type);
    if (stream.abandoned) break;
    if (result == S_FALSE) {
      stream.state = Ended(stream);
      break;
    }
    if (result != S_OK) {
      stream.state = Failed(stream, result);
      break;
    }
    if (!MovesOn(stream, type)) {
      stream.state = kXmlEndsEarly;
      break;
    }
    switch (type) {
      case XmlNodeType_Element:
        StartElement(stream);
        break;
      case XmlNodeType_EndElement:
        --stream.depth;
        stream.givingText = false;
        stream.handlers->end(stream.context);
        break;
      case XmlNodeType_Text:
      case XmlNodeType_CDATA:
        if (stream.givingText) GiveText(stream);
        break;
      default:
        break;  // the declaration, comments, processing instructions, white space
    }
  }
  stream.reader->SetInput(nullptr);
}

void CALLBACK ReadDocuments(void* parameter) {
  XmlStream& stream = *static_cast<XmlStream*>(parameter);
  for (;;) {
    ReadDocument(stream);
    stream.reading = false;
    SwitchToFiber(stream.feederFiber);
  }
}

// Runs the reader's fiber from the calling thread, made a fiber for it, until it wants more
// bytes or the document has ended.
void RunReader(XmlStream& stream) {
  void* feeder = IsThreadAFiber() ? GetCurrentFiber() : ConvertThreadToFiber(nullptr);
  if (feeder == nullptr) {
    stream.state = kXmlNoMemory;
    return;
  }
  stream.feederFiber = feeder;
  stream.reading = true;
  SwitchToFiber(stream.readerFiber);
}

// Gives up the document under way, if there is one: the reader's stream fails at once.
void Abandon(XmlStream& stream) {
  if (!stream.reading) return;
  stream.abandoned = true;
  RunReader(stream);
  stream.abandoned = false;
}

}  // namespace

XmlStream* NewXmlStream(const char** reason) {
  const CreateXmlReaderCall create = XmlReaderMaker();
  if (create == nullptr) {
    *reason = "xmllite.dll cannot be loaded";
    return nullptr;
  }
  XmlStream* stream = new (std::nothrow) XmlStream;
  if (stream == nullptr) {
    *reason = "no memory for it";
    return nullptr;
  }
  void* reader = nullptr;
  if (FAILED(create(kXmlReaderInterface, &reader, nullptr)) || reader == nullptr) {
    *reason = "XmlLite cannot make a reader";
    delete stream;
    return nullptr;
  }
  stream->reader = static_cast<IXmlReader*>(reader);
  stream->readerFiber =
      CreateFiberEx(0, kFiberStack, FIBER_FLAG_FLOAT_SWITCH, ReadDocuments, stream);
  if (stream->readerFiber == nullptr ||
      FAILED(
          stream->reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit)) ||
      FAILED(stream->reader->SetProperty(XmlReaderProperty_XmlResolver, 0))) {
    *reason = "no memory for it";
    FreeXmlStream(stream);
    return nullptr;
  }
  return stream;
}

void FreeXmlStream(XmlStream* stream) {
  if (stream == nullptr) return;
  Abandon(*stream);
  if (stream->readerFiber != nullptr) DeleteFiber(stream->readerFiber);
  if (stream->reader != nullptr) stream->reader->Release();
  delete stream;
}

// The single-byte encoding the XML declaration at the start of the bytes names, with the place
// of its name; nullptr for any other, and for no declaration.
const SingleByteEncoding* DeclaredSingleByteEncoding(const char* bytes, std::size_t size,
                                                     std::size_t* nameAt, std::size_t* nameLength) {
  constexpr char kStart[] = "<?xml";
  if (size < sizeof kStart - 1 || std::memcmp(bytes, kStart, sizeof kStart - 1) != 0) {
    return nullptr;
  }
  const std::size_t end = std::min<std::size_t>(size, 512);
  const char* const close = static_cast<const char*>(std::memchr(bytes, '>', end));
  const std::size_t declaration = close != nullptr ? static_cast<std::size_t>(close - bytes) : 0;
  constexpr char kEncoding[] = "encoding";
  for (std::size_t at = 0; at + sizeof kEncoding - 1 < declaration; ++at) {
    if (std::memcmp(bytes + at, kEncoding, sizeof kEncoding - 1) != 0) continue;
    std::size_t i = at + sizeof kEncoding - 1;
    while (i < declaration && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' ||
                               bytes[i] == '\n' || bytes[i] == '=')) {
      ++i;
    }
    if (i >= declaration || (bytes[i] != '"' && bytes[i] != '\'')) return nullptr;
    const char* const quoteEnd =
        static_cast<const char*>(std::memchr(bytes + i + 1, bytes[i], declaration - i - 1));
    if (quoteEnd == nullptr) return nullptr;
    *nameAt = i + 1;
    *nameLength = static_cast<std::size_t>(quoteEnd - bytes) - *nameAt;
    return FindSingleByteEncoding(bytes + *nameAt, *nameLength);
  }
  return nullptr;
}

// The bytes as UTF-8 in stream.utf8, the declaration's encoding name (when nameLength is not
// 0) replaced by UTF-8. False, the document refused, when the memory ran out or a byte stands
// for no character (as expat refuses it on Linux; XmlLite may take any byte).
bool ToUtf8(XmlStream& stream, const char* bytes, std::size_t size, std::size_t nameAt,
            std::size_t nameLength) {
  try {
    stream.utf8.resize(size * 3 + 8);
  } catch (const std::bad_alloc&) {
    stream.state = kXmlNoMemory;
    return false;
  }
  char* out = stream.utf8.data();
  for (std::size_t i = 0; i < size; ++i) {
    if (nameLength > 0 && i == nameAt) {
      std::memcpy(out, "UTF-8", 5);
      out += 5;
      i += nameLength - 1;
      continue;
    }
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    const unsigned int character = byte < 0x80 ? byte : stream.decoding->upper[byte - 0x80];
    if (character == 0 && byte != 0) {
      // Its place: the line feeds before it, and the characters after the last of them.
      std::uint64_t line = stream.lineFeeds + 1;
      std::uint64_t column = stream.lastLineCharacters + 1;
      for (std::size_t before = 0; before < i; ++before) {
        column = bytes[before] == '\n' ? 1 : column + 1;
        if (bytes[before] == '\n') ++line;
      }
      stream.problemLine = static_cast<int>(std::min<std::uint64_t>(line, INT_MAX));
      stream.problemColumn = static_cast<int>(std::min<std::uint64_t>(column, INT_MAX));
      std::snprintf(stream.problem, sizeof stream.problem, "a byte that is no character of %s",
                    stream.decoding->name);
      stream.state = kXmlMalformed;
      stream.halted = true;
      return false;
    }
    if (character < 0x80) {
      *out++ = static_cast<char>(character);
    } else if (character < 0x800) {
      *out++ = static_cast<char>(0xC0 | character >> 6);
      *out++ = static_cast<char>(0x80 | (character & 0x3F));
    } else {
      *out++ = static_cast<char>(0xE0 | character >> 12);
      *out++ = static_cast<char>(0x80 | (character >> 6 & 0x3F));
      *out++ = static_cast<char>(0x80 | (character & 0x3F));
    }
  }
  stream.utf8.resize(static_cast<std::size_t>(out - stream.utf8.data()));
  return true;
}

bool StartXml(XmlStream* stream, const XmlHandlers& handlers, void* context, const char**) {
  Abandon(*stream);
  stream->handlers = &handlers;
  stream->context = context;
  stream->piece = nullptr;
  stream->pieceLeft = 0;
  stream->bytesFed = 0;
  stream->lineFeeds = 0;
  stream->lastLineCharacters = 0;
  stream->wide = false;
  stream->decoding = nullptr;
  stream->ended = false;
  stream->readBefore = false;
  stream->depth = 0;
  stream->rootSeen = false;
  stream->givingText = false;
  stream->halted = false;
  stream->state = kXmlGoing;
  stream->nodesAfterEnd = 0;
  stream->lastType = XmlNodeType_None;
  stream->lastLine = 0;
  stream->lastColumn = 0;
  stream->problem[0] = '\0';
  return true;
}

XmlState FeedXml(XmlStream* stream, const char* bytes, std::size_t size) {
  if (stream->state != kXmlGoing || size == 0) return stream->state;
  std::size_t nameAt = 0;
  std::size_t nameLength = 0;
  if (stream->bytesFed == 0) {
    stream->decoding = DeclaredSingleByteEncoding(bytes, size, &nameAt, &nameLength);
  }
  if (stream->decoding != nullptr) {
    if (!ToUtf8(*stream, bytes, size, nameAt, nameLength)) return stream->state;
    bytes = stream->utf8.data();
    size = stream->utf8.size();
  }
  stream->piece = bytes;
  stream->pieceLeft = size;
  // A byte order mark is no character of the first line.
  std::size_t from = 0;
  if (stream->bytesFed == 0 && size >= 2) {
    const unsigned char first = static_cast<unsigned char>(bytes[0]);
    const unsigned char second = static_cast<unsigned char>(bytes[1]);
    stream->wide = (first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF);
    const bool utf8Mark = size >= 3 && first == 0xEF && second == 0xBB &&
                          static_cast<unsigned char>(bytes[2]) == 0xBF;
    from = stream->wide ? 2 : utf8Mark ? 3 : 0;
  }
  for (std::size_t i = from; i < size; ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\n') {
      ++stream->lineFeeds;
      stream->lastLineCharacters = 0;
    } else if (stream->wide ? (stream->bytesFed + i) % 2 == 0 : (byte & 0xC0) != 0x80) {
      ++stream->lastLineCharacters;  // a character starts here
    }
  }
  stream->bytesFed += size;
  RunReader(*stream);
  // The reader took what it wanted of the piece, which goes with this call.
  stream->pieceLeft = 0;
  return stream->state;
}

// XmlLite copies what it reads from its stream in any case.
char* XmlRoomFor(XmlStream*, std::size_t) {
  return nullptr;
}

XmlState EndXml(XmlStream* stream) {
  if (stream->state != kXmlGoing) return stream->state;
  stream->ended = true;
  RunReader(*stream);
  if (stream->state == kXmlGoing) stream->state = kXmlEndsEarly;
  return stream->state;
}

bool XmlAttribute(XmlStream* stream, const char* name, char* out, std::size_t size,
                  std::size_t* length) {
  IXmlReader* reader = stream->reader;
  bool found = false;
  if (reader->MoveToFirstAttribute() == S_OK) {
    do {
      const wchar_t* local = nullptr;
      const wchar_t* space = nullptr;
      UINT localLength = 0;
      UINT spaceLength = 0;
      if (FAILED(reader->GetLocalName(&local, &localLength)) || local == nullptr ||
          FAILED(reader->GetNamespaceUri(&space, &spaceLength)) || spaceLength != 0 ||
          localLength != std::strlen(name)) {
        continue;
      }
      bool same = true;
      for (UINT i = 0; i < localLength && same; ++i) {
        same = local[i] == static_cast<wchar_t>(static_cast<unsigned char>(name[i]));
      }
      if (!same) continue;
      const wchar_t* value = nullptr;
      UINT valueLength = 0;
      if (FAILED(reader->GetValue(&value, &valueLength)) || value == nullptr) break;
      const int whole = valueLength == 0
                            ? 0
                            : WideCharToMultiByte(CP_UTF8, 0, value, static_cast<int>(valueLength),
                                                  nullptr, 0, nullptr, nullptr);
      // Cut to fit: as many units as surely fit (three bytes at most each), never half of a
      // surrogate pair.
      UINT units = valueLength;
      if (whole < 0 || static_cast<std::size_t>(whole) >= size) {
        units = static_cast<UINT>((size - 1) / 3);
        if (units > 0 && value[units - 1] >= 0xD800 && value[units - 1] < 0xDC00) --units;
      }
      const int kept = units == 0
                           ? 0
                           : WideCharToMultiByte(CP_UTF8, 0, value, static_cast<int>(units), out,
                                                 static_cast<int>(size - 1), nullptr, nullptr);
      out[kept > 0 ? kept : 0] = '\0';
      *length = static_cast<std::size_t>(whole > 0 ? whole : 0);
      found = true;
      break;
    } while (reader->MoveToNextAttribute() == S_OK);
    reader->MoveToElement();
  }
  return found;
}

void StopXml(XmlStream* stream) {
  if (stream->halted) return;
  stream->state = kXmlStopped;
  stream->halted = true;
}

void XmlPlace(XmlStream* stream, int* line, int* column) {
  PlaceNow(*stream, line, column);
}

const char* XmlProblem(XmlStream* stream, int* line, int* column) {
  *line = stream->problemLine;
  *column = stream->problemColumn;
  return stream->problem;
}
