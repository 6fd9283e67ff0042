// XML through libxml2's xmlTextReader, from memory. The reader is asked for no entity
// substitution, no DTD loading and no network; the loader of external entities refuses every
// one, and a document type declaration ends the reading before anything it declares is used.
#include "track/xml_pull.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <cstring>
#include <new>
#include <string>

struct XmlPull {
  xmlTextReaderPtr reader = nullptr;
  XmlEvent last = kXmlStart;
  bool endPending = false;  // the element just started was empty: its end comes next
  int errorLine = 0;
  int errorColumn = 0;
  std::string errorText;
};

namespace {

// No external entity, DTD or schema is ever opened, whatever a document names.
xmlParserInputPtr RefuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) {
  return nullptr;
}

void NoteError(void* argument, xmlErrorPtr error) {
  XmlPull* pull = static_cast<XmlPull*>(argument);
  // Warnings (a relative namespace URI, say) do not stop the reading.
  if (error == nullptr || error->level < XML_ERR_ERROR || !pull->errorText.empty()) return;
  pull->errorLine = error->line;
  pull->errorColumn = error->int2;
  pull->errorText = error->message != nullptr ? error->message : "";
  while (!pull->errorText.empty() &&
         (pull->errorText.back() == '\n' || pull->errorText.back() == ' '))
    pull->errorText.pop_back();
  if (pull->errorText.empty()) pull->errorText = "malformed";
}

// Ends the reading. Where the parser told no error, the place is the node's own line: the
// parser itself may already be further on.
XmlEvent Fail(XmlPull* pull, const char* text) {
  if (pull->errorText.empty()) {
    xmlNodePtr node = xmlTextReaderCurrentNode(pull->reader);
    pull->errorLine = node != nullptr ? static_cast<int>(xmlGetLineNo(node)) : 0;
    if (pull->errorLine <= 0) pull->errorLine = xmlTextReaderGetParserLineNumber(pull->reader);
    pull->errorColumn = 0;
    pull->errorText = text;
  }
  return pull->last = kXmlError;
}

}  // namespace

XmlPull* OpenXmlPull(const char* bytes, std::size_t size) {
  if (size > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  xmlSetExternalEntityLoader(RefuseExternalEntity);
  XmlPull* pull = new (std::nothrow) XmlPull;
  if (pull == nullptr) return nullptr;
  pull->reader = xmlReaderForMemory(bytes, static_cast<int>(size), nullptr, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_BIG_LINES);
  if (pull->reader == nullptr) {
    delete pull;
    return nullptr;
  }
  xmlTextReaderSetStructuredErrorHandler(pull->reader, NoteError, pull);
  return pull;
}

void CloseXmlPull(XmlPull* pull) {
  if (pull == nullptr) return;
  xmlFreeTextReader(pull->reader);
  delete pull;
}

XmlEvent NextXmlEvent(XmlPull* pull) {
  if (pull->last == kXmlDone || pull->last == kXmlError) return pull->last;
  if (pull->endPending) {
    pull->endPending = false;
    return pull->last = kXmlEnd;
  }
  for (;;) {
    const int read = xmlTextReaderRead(pull->reader);
    if (read < 0) return Fail(pull, "malformed");
    if (read == 0) {
      if (!pull->errorText.empty()) return Fail(pull, "malformed");
      return pull->last = kXmlDone;
    }
    switch (xmlTextReaderNodeType(pull->reader)) {
      case XML_READER_TYPE_ELEMENT:
        pull->endPending = xmlTextReaderIsEmptyElement(pull->reader) == 1;
        return pull->last = kXmlStart;
      case XML_READER_TYPE_END_ELEMENT:
        return pull->last = kXmlEnd;
      case XML_READER_TYPE_TEXT:
      case XML_READER_TYPE_CDATA:
        return pull->last = kXmlText;
      case XML_READER_TYPE_DOCUMENT_TYPE:
        return Fail(pull, "a document type declaration, which is not read");
      case XML_READER_TYPE_ENTITY_REFERENCE:
        return Fail(pull, "an entity reference, which is not expanded");
      default:
        break;  // comments, processing instructions, white space
    }
  }
}

bool XmlNameIs(XmlPull* pull, const char* name) {
  const xmlChar* local = xmlTextReaderConstLocalName(pull->reader);
  return local != nullptr && std::strcmp(reinterpret_cast<const char*>(local), name) == 0;
}

bool XmlAttribute(XmlPull* pull, const char* name, char* out, std::size_t size) {
  bool found = false;
  if (xmlTextReaderMoveToFirstAttribute(pull->reader) == 1) {
    do {
      const xmlChar* local = xmlTextReaderConstLocalName(pull->reader);
      if (local != nullptr && std::strcmp(reinterpret_cast<const char*>(local), name) == 0 &&
          xmlTextReaderConstNamespaceUri(pull->reader) == nullptr) {
        const xmlChar* value = xmlTextReaderConstValue(pull->reader);
        const char* text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
        std::size_t length = std::strlen(text);
        if (length > size - 1) length = size - 1;
        std::memcpy(out, text, length);
        out[length] = '\0';
        found = true;
        break;
      }
    } while (xmlTextReaderMoveToNextAttribute(pull->reader) == 1);
    xmlTextReaderMoveToElement(pull->reader);
  }
  return found;
}

void XmlAppendText(XmlPull* pull, char* out, std::size_t size, std::size_t* length) {
  const xmlChar* value = xmlTextReaderConstValue(pull->reader);
  const char* text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
  const std::size_t add = std::strlen(text);
  std::size_t kept = *length < size - 1 ? *length : size - 1;
  const std::size_t room = size - 1 - kept;
  std::memcpy(out + kept, text, add < room ? add : room);
  *length += add;
  kept = *length < size - 1 ? *length : size - 1;
  out[kept] = '\0';
}

void XmlPosition(XmlPull* pull, int* line, int* column) {
  if (pull->last == kXmlError) {
    *line = pull->errorLine;
    *column = pull->errorColumn;
    return;
  }
  // The line of the node itself; the parser may already be further on.
  xmlNodePtr node = xmlTextReaderCurrentNode(pull->reader);
  *line = node != nullptr ? static_cast<int>(xmlGetLineNo(node)) : 0;
  *column = 0;
}

const char* XmlErrorText(XmlPull* pull) {
  return pull->errorText.c_str();
}
