// XML through expat, pushed a piece at a time (XML_GetBuffer, XML_ParseBuffer) as the file is
// read. expat is small (no ICU behind it, so that programs under a tight memory limit still
// start). A document type declaration ends the parse where it starts, before anything it
// declares is read; parameter entities are never parsed, and with no handler for external
// entities none is ever opened.
//
// expat takes its memory from the stream's own arena: chunks kept from document to document, a
// new parser made in them for each one. A document allocates from the system only where it
// needs more than every one before it, and never more than kXmlReaderMemory in all.
#include "track/xml_stream.h"

#include "platform/single_byte_encodings.h"

#include <expat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Memory handed out a document at a time: each allocation is taken from the end of the chunk
// in use, after a header that holds its size; freeing the last one gives its room back, and
// the rest comes back when the next document starts.
struct ArenaChunk {
  ArenaChunk* next;
  std::size_t size;  // bytes of room after the header
  std::size_t used;
};

constexpr std::size_t kAlignment = 16;
constexpr std::size_t kChunkHeader =
    (sizeof(ArenaChunk) + kAlignment - 1) / kAlignment * kAlignment;
constexpr std::size_t kFirstChunk = 256 << 10;

struct Arena {
  ArenaChunk* first = nullptr;
  ArenaChunk* current = nullptr;  // the chunk allocations are taken from; nullptr before one
  std::size_t held = 0;           // room of all chunks
  bool refused = false;           // an allocation would have taken more than kXmlReaderMemory
  bool failed = false;            // the system had no memory to give
};

char* RoomOf(ArenaChunk* chunk) {
  return reinterpret_cast<char*>(chunk) + kChunkHeader;
}

std::size_t Rounded(std::size_t size) {
  return (size + kAlignment - 1) / kAlignment * kAlignment;
}

// The size an allocation was made with, kept in the kAlignment bytes before it.
std::size_t& SizeOf(void* block) {
  return *reinterpret_cast<std::size_t*>(static_cast<char*>(block) - kAlignment);
}

void ResetArena(Arena& arena) {
  for (ArenaChunk* chunk = arena.first; chunk != nullptr; chunk = chunk->next) chunk->used = 0;
  arena.current = arena.first;
  arena.refused = false;
  arena.failed = false;
}

void FreeArena(Arena& arena) {
  for (ArenaChunk* chunk = arena.first; chunk != nullptr;) {
    ArenaChunk* next = chunk->next;
    std::free(chunk);
    chunk = next;
  }
  arena = Arena{};
}

void* ArenaTake(Arena& arena, std::size_t size) {
  if (size > kXmlReaderMemory) {
    arena.refused = true;
    return nullptr;
  }
  const std::size_t needed = kAlignment + Rounded(size);
  // The chunk in use, or a later one of those kept; the room left in the ones passed is lost
  // until the next document.
  ArenaChunk* chunk = arena.current;
  while (chunk != nullptr && chunk->size - chunk->used < needed) chunk = chunk->next;
  if (chunk == nullptr) {
    // A new chunk as large as all the others together, or as this allocation needs.
    std::size_t room = arena.held > kFirstChunk ? arena.held : kFirstChunk;
    if (room < needed) room = needed;
    if (arena.held + room > kXmlReaderMemory) room = kXmlReaderMemory - arena.held;
    if (room < needed) {
      arena.refused = true;
      return nullptr;
    }
    chunk = static_cast<ArenaChunk*>(std::malloc(kChunkHeader + room));
    if (chunk == nullptr) {
      arena.failed = true;
      return nullptr;
    }
    chunk->next = nullptr;
    chunk->size = room;
    chunk->used = 0;
    ArenaChunk** end = &arena.first;
    while (*end != nullptr) end = &(*end)->next;
    *end = chunk;
    arena.held += room;
  }
  arena.current = chunk;
  char* block = RoomOf(chunk) + chunk->used + kAlignment;
  chunk->used += needed;
  SizeOf(block) = size;
  return block;
}

// Whether block is the last allocation of the chunk in use, where it can grow or shrink.
bool IsLast(const Arena& arena, void* block) {
  const ArenaChunk* chunk = arena.current;
  return chunk != nullptr && static_cast<char*>(block) + Rounded(SizeOf(block)) ==
                                 RoomOf(const_cast<ArenaChunk*>(chunk)) + chunk->used;
}

void ArenaGive(Arena& arena, void* block) {
  if (block != nullptr && IsLast(arena, block)) {
    arena.current->used -= kAlignment + Rounded(SizeOf(block));
  }
}

void* ArenaResize(Arena& arena, void* block, std::size_t size) {
  if (block == nullptr) return ArenaTake(arena, size);
  const std::size_t old = SizeOf(block);
  if (IsLast(arena, block)) {
    ArenaChunk* chunk = arena.current;
    const std::size_t used = chunk->used - Rounded(old);
    if (size <= kXmlReaderMemory && chunk->size - used >= Rounded(size)) {
      chunk->used = used + Rounded(size);
      SizeOf(block) = size;
      return block;
    }
  }
  void* moved = ArenaTake(arena, size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, old < size ? old : size);
  return moved;
}

// expat's memory calls have no context: the arena of the stream at work on this thread.
thread_local Arena* workingArena = nullptr;

void* ArenaMalloc(std::size_t size) {
  return ArenaTake(*workingArena, size);
}
void* ArenaRealloc(void* block, std::size_t size) {
  return ArenaResize(*workingArena, block, size);
}
void ArenaFree(void* block) {
  ArenaGive(*workingArena, block);
}
const XML_Memory_Handling_Suite kArenaCalls = {ArenaMalloc, ArenaRealloc, ArenaFree};

// Pieces handed to expat at once: its buffer then holds one, what it kept of the one before,
// and its context.
constexpr std::size_t kPiece = 64 << 10;

}  // namespace

struct XmlStream {
  Arena arena;
  XML_Parser parser = nullptr;
  const XmlHandlers* handlers = nullptr;
  void* context = nullptr;
  const XML_Char** attributes = nullptr;  // of the element being started
  char* room = nullptr;                   // expat's buffer, given by XmlRoomFor
  std::size_t roomSize = 0;
  int depth = 0;
  bool rootSeen = false;
  bool givingText = false;  // the element being read wants its text
  bool halted = false;      // a handler or a bound ended the parse: no handler is called any more
  XmlState state = kXmlGoing;
  int problemLine = 0;
  int problemColumn = 0;
  char problem[128] = "";
};

namespace {

// Sets the arena of a stream to work with for as long as it lives.
struct WorkingArena {
  explicit WorkingArena(Arena& arena) : before(workingArena) { workingArena = &arena; }
  ~WorkingArena() { workingArena = before; }
  Arena* before;
};

void PlaceNow(XmlStream* stream, int* line, int* column) {
  *line = static_cast<int>(XML_GetCurrentLineNumber(stream->parser));
  *column = static_cast<int>(XML_GetCurrentColumnNumber(stream->parser)) + 1;
}

// Ends the parse here as malformed, with what and where.
void Refuse(XmlStream* stream, const char* problem) {
  PlaceNow(stream, &stream->problemLine, &stream->problemColumn);
  std::snprintf(stream->problem, sizeof stream->problem, "%s", problem);
  stream->state = kXmlMalformed;
  stream->halted = true;
  XML_StopParser(stream->parser, XML_FALSE);
}

void XMLCALL Characters(void* data, const XML_Char* text, int length) {
  XmlStream* stream = static_cast<XmlStream*>(data);
  if (stream->halted || !stream->givingText) return;
  stream->handlers->text(stream->context, text, static_cast<std::size_t>(length));
}

void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  XmlStream* stream = static_cast<XmlStream*>(data);
  if (stream->halted) return;
  if (++stream->depth > kMaxXmlDepth) {
    Refuse(stream, "nested deeper than 64 elements");
    return;
  }
  static_assert(kMaxXmlDepth == 64, "the problem names the depth");
  stream->rootSeen = true;
  // The local name: after the prefix, if there is one.
  const char* local = name;
  const char* p = name;
  for (; *p != '\0'; ++p) {
    if (*p == ':') local = p + 1;
  }
  stream->attributes = attributes;
  const bool wantsText =
      stream->handlers->start(stream->context, local, static_cast<std::size_t>(p - local));
  stream->attributes = nullptr;
  // expat hands over text only while a handler for it is set: within an element that wants it.
  stream->givingText = wantsText;
}

void XMLCALL EndElement(void* data, const XML_Char*) {
  XmlStream* stream = static_cast<XmlStream*>(data);
  if (stream->halted) return;
  --stream->depth;
  stream->givingText = false;
  stream->handlers->end(stream->context);
}

void XMLCALL RefuseDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  Refuse(static_cast<XmlStream*>(data), "a document type declaration, which is not read");
}

// The state after expat refused to go on, by what stopped it.
XmlState Failed(XmlStream* stream, bool endOfBytes) {
  if (stream->state != kXmlGoing) return stream->state;  // a handler or a bound stopped it
  const XML_Error error = XML_GetErrorCode(stream->parser);
  if (error == XML_ERROR_NO_MEMORY && !stream->arena.refused) return kXmlNoMemory;
  PlaceNow(stream, &stream->problemLine, &stream->problemColumn);
  if (error == XML_ERROR_NO_MEMORY) {
    std::snprintf(stream->problem, sizeof stream->problem,
                  "more than the reader's %zu MiB: a tag, comment or list of names that long",
                  kXmlReaderMemory >> 20);
    return kXmlMalformed;
  }
  const XML_LChar* words = XML_ErrorString(error);
  std::snprintf(stream->problem, sizeof stream->problem, "%s",
                words != nullptr ? words : "malformed");
  // The bytes ended inside the document: cut short, or still being written. Once the root has
  // ended, what follows it is no part of the document.
  if (endOfBytes && (!stream->rootSeen || stream->depth > 0)) return kXmlEndsEarly;
  return kXmlMalformed;
}

}  // namespace

XmlStream* NewXmlStream(const char** reason) {
  XmlStream* stream = new (std::nothrow) XmlStream;
  if (stream == nullptr) *reason = "no memory for it";
  return stream;
}

void FreeXmlStream(XmlStream* stream) {
  if (stream == nullptr) return;
  FreeArena(stream->arena);
  delete stream;
}

namespace {

// The single-byte encodings expat does not know itself (it knows UTF-8, UTF-16, ISO-8859-1 and
// US-ASCII), from the tables both systems read them by.
int SingleByteEncodingOf(void*, const XML_Char* name, XML_Encoding* info) {
  const SingleByteEncoding* encoding = FindSingleByteEncoding(name, std::strlen(name));
  if (encoding == nullptr) return XML_STATUS_ERROR;
  for (int byte = 0; byte < 0x80; ++byte) info->map[byte] = byte;
  for (int byte = 0x80; byte < 0x100; ++byte) {
    const int character = encoding->upper[byte - 0x80];
    info->map[byte] = character != 0 ? character : -1;  // -1: a byte that is no character
  }
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

}  // namespace

bool StartXml(XmlStream* stream, const XmlHandlers& handlers, void* context, const char** reason) {
  // The last document's parser lived in the arena, and goes with it.
  ResetArena(stream->arena);
  WorkingArena working(stream->arena);
  stream->parser = XML_ParserCreate_MM(nullptr, &kArenaCalls, nullptr);
  if (stream->parser == nullptr) {
    *reason = "no memory for it";
    return false;
  }
  stream->handlers = &handlers;
  stream->context = context;
  stream->attributes = nullptr;
  stream->depth = 0;
  stream->rootSeen = false;
  stream->givingText = false;
  stream->halted = false;
  stream->state = kXmlGoing;
  stream->problem[0] = '\0';
  XML_SetUserData(stream->parser, stream);
  XML_SetElementHandler(stream->parser, StartElement, EndElement);
  XML_SetStartDoctypeDeclHandler(stream->parser, RefuseDoctype);
  XML_SetCharacterDataHandler(stream->parser, Characters);
  XML_SetParamEntityParsing(stream->parser, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetUnknownEncodingHandler(stream->parser, SingleByteEncodingOf, nullptr);
  return true;
}

char* XmlRoomFor(XmlStream* stream, std::size_t size) {
  stream->room = nullptr;
  if (stream->state != kXmlGoing || size > kPiece) return nullptr;
  WorkingArena working(stream->arena);
  stream->room = static_cast<char*>(XML_GetBuffer(stream->parser, static_cast<int>(size)));
  stream->roomSize = size;
  return stream->room;
}

XmlState FeedXml(XmlStream* stream, const char* bytes, std::size_t size) {
  if (stream->state != kXmlGoing) return stream->state;
  WorkingArena working(stream->arena);
  if (bytes == stream->room && size <= stream->roomSize) {
    // Read straight into expat's buffer.
    stream->room = nullptr;
    if (XML_ParseBuffer(stream->parser, static_cast<int>(size), XML_FALSE) != XML_STATUS_OK) {
      return stream->state = Failed(stream, false);
    }
    return kXmlGoing;
  }
  stream->room = nullptr;
  while (size > 0) {
    const std::size_t piece = size < kPiece ? size : kPiece;
    void* buffer = XML_GetBuffer(stream->parser, static_cast<int>(piece));
    if (buffer == nullptr) return stream->state = Failed(stream, false);
    std::memcpy(buffer, bytes, piece);
    if (XML_ParseBuffer(stream->parser, static_cast<int>(piece), XML_FALSE) != XML_STATUS_OK) {
      return stream->state = Failed(stream, false);
    }
    bytes += piece;
    size -= piece;
  }
  return kXmlGoing;
}

XmlState EndXml(XmlStream* stream) {
  if (stream->state != kXmlGoing) return stream->state;
  WorkingArena working(stream->arena);
  if (XML_ParseBuffer(stream->parser, 0, XML_TRUE) != XML_STATUS_OK) {
    return stream->state = Failed(stream, true);
  }
  return stream->state = kXmlWhole;
}

bool XmlAttribute(XmlStream* stream, const char* name, char* out, std::size_t size,
                  std::size_t* length) {
  if (stream->attributes == nullptr) return false;
  // Names are short: compared here, byte by byte.
  for (const XML_Char** attribute = stream->attributes; attribute[0] != nullptr; attribute += 2) {
    const char* given = attribute[0];
    std::size_t i = 0;
    while (name[i] != '\0' && given[i] == name[i]) ++i;
    if (name[i] != '\0' || given[i] != '\0') continue;
    const std::size_t whole = std::strlen(attribute[1]);
    const std::size_t kept = whole < size - 1 ? whole : size - 1;
    std::memcpy(out, attribute[1], kept);
    out[kept] = '\0';
    *length = whole;
    return true;
  }
  return false;
}

void StopXml(XmlStream* stream) {
  if (stream->halted) return;
  stream->state = kXmlStopped;
  stream->halted = true;
  XML_StopParser(stream->parser, XML_FALSE);
}

void XmlPlace(XmlStream* stream, int* line, int* column) {
  PlaceNow(stream, line, column);
}

const char* XmlProblem(XmlStream* stream, int* line, int* column) {
  *line = stream->problemLine;
  *column = stream->problemColumn;
  return stream->problem;
}
