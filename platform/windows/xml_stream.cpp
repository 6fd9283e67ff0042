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

#include <objbase.h>
#include <windows.h>
#include <xmllite.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>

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
  bool ended = false;           // no more bytes come
  bool readBefore = false;      // the reader has read bytes of this document
  bool abandoned = false;       // the document is given up before its end: the reader stops at once
  bool reading = false;         // the reader's fiber is within a document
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

// XmlLite's errors that malformed tracks most often show, in words; the others by their code.
struct ErrorWords {
  unsigned long code;
  const char* words;
};
constexpr ErrorWords kErrorWords[] = {
    {0xc00cee01, "the document ends inside an element"},
    {static_cast<unsigned long>(WC_E_DTDPROHIBITED),
     "a document type declaration, which is not read"},
    {static_cast<unsigned long>(WC_E_ELEMENTMATCH), "an end tag that does not match its start"},
    {static_cast<unsigned long>(WC_E_ROOTELEMENT), "more than one root element"},
    {static_cast<unsigned long>(WC_E_NAME), "a name expected"},
    {static_cast<unsigned long>(WC_E_GREATERTHAN), "'>' expected"},
    {static_cast<unsigned long>(WC_E_SEMICOLON), "';' expected after an entity name"},
    {static_cast<unsigned long>(WC_E_XMLCHARACTER), "a character that XML does not allow"},
    {static_cast<unsigned long>(WC_E_UNDECLAREDENTITY), "an entity that is not declared"},
};

// The document after XmlLite failed: ended early where the bytes ended inside it and XmlLite
// failed on their last line, having read them all; malformed otherwise. (XmlLite may read a
// piece through only once the bytes have ended; its errors at their end, which vary with its
// versions, stand on their last line.)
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
    std::snprintf(stream.problem, sizeof stream.problem, "malformed, XmlLite error 0x%08lx", code);
  }
  const bool onLastLine = static_cast<std::uint64_t>(stream.problemLine) >= stream.lineFeeds + 1;
  if (stream.ended && onLastLine && (!stream.rootSeen || stream.depth > 0)) return kXmlEndsEarly;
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

bool StartXml(XmlStream* stream, const XmlHandlers& handlers, void* context, const char**) {
  Abandon(*stream);
  stream->handlers = &handlers;
  stream->context = context;
  stream->piece = nullptr;
  stream->pieceLeft = 0;
  stream->bytesFed = 0;
  stream->lineFeeds = 0;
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
  stream->piece = bytes;
  stream->pieceLeft = size;
  stream->bytesFed += size;
  stream->lineFeeds += static_cast<std::uint64_t>(std::count(bytes, bytes + size, '\n'));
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
