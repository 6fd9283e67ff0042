// XML through XmlLite (xmllite.dll, part of Windows since Vista), from memory. mingw-w64 has
// its header but no import library: CreateXmlReader is found at run time. DTDs are prohibited,
// so that no entity is declared, expanded or fetched; the reader resolves nothing outside the
// bytes.
#include "track/xml_pull.h"

#include <objbase.h>
#include <windows.h>
#include <xmllite.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

// One open document. It owns a reference to the stream and one to the reader, both released by
// CloseXmlPull; either may be null while OpenXmlPull is still building it.
struct XmlPull {
  IStream* stream = nullptr;
  IXmlReader* reader = nullptr;
  // The event last returned. kXmlDone and kXmlError are final: NextXmlEvent repeats them without
  // reading on.
  XmlEvent last = kXmlStart;
  bool endPending = false;  // the element just started was empty: its end comes next
  int errorLine = 0;
  int errorColumn = 0;
  std::string errorText;
};

namespace {

// IID_IXmlReader, spelt out: mingw-w64 declares it without a library that defines it.
constexpr GUID kXmlReaderInterface = {
    0x7279fc81, 0x709d, 0x4095, {0xb6, 0x3d, 0x69, 0xfe, 0x4b, 0x0d, 0x90, 0x30}};

using CreateXmlReaderCall = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

// Looked up once, on the first call, and kept for the life of the process; a failure is kept as
// well, so later opens fail without another try. The library is never freed, as the pointer leads
// into it.
CreateXmlReaderCall XmlReaderMaker() {
  static CreateXmlReaderCall maker = [] {
    // From the system folder by its full name, never from the working folder or the PATH
    // (LOAD_LIBRARY_SEARCH_SYSTEM32 is missing on a Windows 7 without its updates).
    wchar_t path[MAX_PATH + 16];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    // A buffer too small is reported as the length needed, not as 0, so both ends are checked. The
    // longest length let through, 259, and the 13 characters of the file name with its terminator
    // make 272, within the 276 of path.
    if (length == 0 || length >= MAX_PATH) return CreateXmlReaderCall{};
    std::wcscpy(path + length, L"\\xmllite.dll");
    HMODULE library = LoadLibraryW(path);
    if (library == nullptr) return CreateXmlReaderCall{};
    return reinterpret_cast<CreateXmlReaderCall>(
        reinterpret_cast<void*>(GetProcAddress(library, "CreateXmlReader")));
  }();
  return maker;
}

// UTF-16 as UTF-8.
std::string Utf8Of(const wchar_t* text, UINT length) {
  if (length == 0) return std::string();
  // The first call only measures, the second fills. A failed measurement gives an empty string.
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), bytes, nullptr,
                        nullptr);
  }
  return utf8;
}

// Compares by count, exactly and with case. Each byte of name stands for one UTF-16 unit, so name
// has to be ASCII to match as meant.
bool SameName(const wchar_t* wide, UINT length, const char* name) {
  const std::size_t size = std::strlen(name);
  if (length != size) return false;
  for (std::size_t i = 0; i < size; ++i) {
    if (wide[i] != static_cast<wchar_t>(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

// Needs a reader already set. Stores where the reader stands now, overwriting the position noted
// before.
void NotePosition(XmlPull* pull) {
  UINT line = 0;
  UINT column = 0;
  pull->reader->GetLineNumber(&line);
  pull->reader->GetLinePosition(&column);
  pull->errorLine = static_cast<int>(line);
  pull->errorColumn = static_cast<int>(column);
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

// Notes position and words for a failed read and makes the error final through last. The result is
// cast to unsigned because failure codes are negative as HRESULT, while the table holds them as
// unsigned values.
XmlEvent Fail(XmlPull* pull, HRESULT result) {
  NotePosition(pull);
  const unsigned long code = static_cast<unsigned long>(result);
  for (const ErrorWords& known : kErrorWords) {
    if (known.code == code) {
      pull->errorText = known.words;
      return pull->last = kXmlError;
    }
  }
  char text[48];
  std::snprintf(text, sizeof text, "malformed, XmlLite error 0x%08lx", code);
  pull->errorText = text;
  return pull->last = kXmlError;
}

}  // namespace

XmlPull* OpenXmlPull(const char* bytes, std::size_t size) {
  const CreateXmlReaderCall create = XmlReaderMaker();
  // The size is held to what a signed 32-bit number can take.
  if (create == nullptr || size > 0x7fffffff) return nullptr;
  XmlPull* pull = new (std::nothrow) XmlPull;
  if (pull == nullptr) return nullptr;
  // A stream over a copy of the bytes, which it frees (OLE32's, as the programs already use);
  // its size is set, as the block may be larger than asked for.
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size > 0 ? size : 1);
  if (copy != nullptr) {
    void* at = GlobalLock(copy);
    // Nothing is copied for an empty document, so bytes is not touched when size is 0.
    if (at != nullptr && size > 0) std::memcpy(at, bytes, size);
    GlobalUnlock(copy);
    ULARGE_INTEGER length;
    length.QuadPart = size;
    if (at == nullptr || FAILED(CreateStreamOnHGlobal(copy, TRUE, &pull->stream))) {
      pull->stream = nullptr;
      // No stream took the block over, so it is freed here. Once a stream exists, releasing it
      // frees the block, and a second GlobalFree would free it twice.
      GlobalFree(copy);
    } else if (FAILED(pull->stream->SetSize(length))) {
      pull->stream->Release();
      pull->stream = nullptr;
    }
  }
  void* reader = nullptr;
  if (pull->stream == nullptr || FAILED(create(kXmlReaderInterface, &reader, nullptr)) ||
      reader == nullptr) {
    CloseXmlPull(pull);
    return nullptr;
  }
  pull->reader = static_cast<IXmlReader*>(reader);
  // The limits are set before the input is. If either is refused the document is not opened at
  // all, rather than read with the reader's defaults.
  if (FAILED(pull->reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit)) ||
      FAILED(pull->reader->SetProperty(XmlReaderProperty_XmlResolver, 0)) ||
      FAILED(pull->reader->SetInput(pull->stream))) {
    CloseXmlPull(pull);
    return nullptr;
  }
  return pull;
}

// Takes null and half-built objects, which lets OpenXmlPull use it on its failure paths.
void CloseXmlPull(XmlPull* pull) {
  if (pull == nullptr) return;
  if (pull->reader != nullptr) pull->reader->Release();
  if (pull->stream != nullptr) pull->stream->Release();
  delete pull;
}

XmlEvent NextXmlEvent(XmlPull* pull) {
  if (pull->last == kXmlDone || pull->last == kXmlError) return pull->last;
  // The reader reports an empty element once, so its end is made up here without reading on. For
  // <a/> the caller gets kXmlStart then kXmlEnd, as for <a></a>, and XmlNameIs still sees "a" at
  // both.
  if (pull->endPending) {
    pull->endPending = false;
    return pull->last = kXmlEnd;
  }
  for (;;) {
    XmlNodeType type = XmlNodeType_None;
    const HRESULT result = pull->reader->Read(&type);
    // S_FALSE is a success code that means the end of input, so it has to be told apart before
    // anything other than S_OK counts as an error.
    if (result == S_FALSE) return pull->last = kXmlDone;
    if (result != S_OK) return Fail(pull, result);
    switch (type) {
      case XmlNodeType_Element:
        pull->endPending = pull->reader->IsEmptyElement() != FALSE;
        return pull->last = kXmlStart;
      case XmlNodeType_EndElement:
        return pull->last = kXmlEnd;
      // One element's text can come as several events: 12<!-- x -->34 gives kXmlText twice, as the
      // comment between is skipped. Callers gather the pieces with XmlAppendText.
      case XmlNodeType_Text:
      case XmlNodeType_CDATA:
        return pull->last = kXmlText;
      default:
        break;  // the declaration, comments, processing instructions, white space
    }
  }
}

// Looks at the local name only, so a prefix makes no difference: both <trk> and <p:trk> match
// "trk".
bool XmlNameIs(XmlPull* pull, const char* name) {
  const wchar_t* local = nullptr;
  UINT length = 0;
  return SUCCEEDED(pull->reader->GetLocalName(&local, &length)) && local != nullptr &&
         SameName(local, length, name);
}

// Finds an attribute of the current element, so it belongs after kXmlStart. Only attributes in no
// namespace match; a prefixed one of the same local name is passed over. When false is returned,
// out is left as it was. size must be at least 1, for the terminator.
bool XmlAttribute(XmlPull* pull, const char* name, char* out, std::size_t size) {
  bool found = false;
  if (pull->reader->MoveToFirstAttribute() == S_OK) {
    do {
      const wchar_t* local = nullptr;
      const wchar_t* space = nullptr;
      UINT length = 0;
      UINT spaceLength = 0;
      if (SUCCEEDED(pull->reader->GetLocalName(&local, &length)) && local != nullptr &&
          SameName(local, length, name) &&
          SUCCEEDED(pull->reader->GetNamespaceUri(&space, &spaceLength)) && spaceLength == 0) {
        const wchar_t* value = nullptr;
        UINT valueLength = 0;
        if (SUCCEEDED(pull->reader->GetValue(&value, &valueLength)) && value != nullptr) {
          const std::string utf8 = Utf8Of(value, valueLength);
          // Cut to leave room for the terminator: "48.12345" with a size of 8 becomes "48.1234".
          const std::size_t length = utf8.size() < size - 1 ? utf8.size() : size - 1;
          std::memcpy(out, utf8.data(), length);
          out[length] = '\0';
          found = true;
        }
        break;
      }
    } while (pull->reader->MoveToNextAttribute() == S_OK);
    // Back from the attribute to its element; otherwise a following XmlNameIs would compare the
    // attribute's name.
    pull->reader->MoveToElement();
  }
  return found;
}

// Adds to what out already holds, with *length carried from call to call. If the value cannot be
// had, both stay unchanged.
void XmlAppendText(XmlPull* pull, char* out, std::size_t size, std::size_t* length) {
  const wchar_t* value = nullptr;
  UINT valueLength = 0;
  if (FAILED(pull->reader->GetValue(&value, &valueLength)) || value == nullptr) return;
  const std::string text = Utf8Of(value, valueLength);
  AppendTextCut(out, size, length, text.data(), text.size());
}

void XmlPosition(XmlPull* pull, int* line, int* column) {
  // After an error the position noted by Fail is kept; otherwise the reader is asked afresh.
  if (pull->last != kXmlError) NotePosition(pull);
  *line = pull->errorLine;
  *column = pull->errorColumn;
}

// Empty until a read has failed. The pointer is into pull and ends with CloseXmlPull.
const char* XmlErrorText(XmlPull* pull) {
  return pull->errorText.c_str();
}
