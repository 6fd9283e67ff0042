// XML through expat, from memory, pulled a node at a time: the parser is suspended once its
// handlers have queued a batch of nodes, and resumed when they are pulled. expat is small (no ICU
// behind it, so that programs under a tight memory limit still start). A document type declaration
// ends the parse where it starts, before anything it declares is read; parameter entities are never
// parsed, and with no handler for external entities none is ever opened.
#include "track/xml_pull.h"

#include <expat.h>

#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

// Between a namespace's URI and the local name in the names expat gives.
constexpr char kNamespaceSeparator = '\x01';

struct Node {
  XmlEvent event;
  std::string localName;                                        // kXmlStart
  std::vector<std::pair<std::string, std::string>> attributes;  // kXmlStart, without namespace
  std::string text;                                             // kXmlText
  int line;
};

}  // namespace

struct XmlPull {
  XML_Parser parser = nullptr;
  const char* bytes = nullptr;
  std::size_t size = 0;
  bool started = false;
  bool finished = false;    // the parse ended, well-formed or not
  std::deque<Node> queued;  // nodes the handlers gave that were not pulled yet
  Node current{kXmlStart, "", {}, "", 0};
  int errorLine = 0;
  int errorColumn = 0;
  std::string errorText;
};

namespace {

const char* LocalPart(const char* name) {
  const char* separator = std::strrchr(name, kNamespaceSeparator);
  return separator != nullptr ? separator + 1 : name;
}

int LineNow(XmlPull* pull) {
  return static_cast<int>(XML_GetCurrentLineNumber(pull->parser));
}

// Nodes the handlers give before the parser is suspended: pulled one by one, parsed a batch at
// a time.
constexpr std::size_t kBatch = 256;

void Queue(XmlPull* pull, Node node) {
  pull->queued.push_back(std::move(node));
  // Resumable: the pull that finds the queue empty goes on from here.
  if (pull->queued.size() == kBatch) XML_StopParser(pull->parser, XML_TRUE);
}

void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  XmlPull* pull = static_cast<XmlPull*>(data);
  Node node{kXmlStart, LocalPart(name), {}, "", LineNow(pull)};
  for (const XML_Char** attribute = attributes; attribute[0] != nullptr; attribute += 2) {
    if (std::strchr(attribute[0], kNamespaceSeparator) == nullptr) {
      node.attributes.emplace_back(attribute[0], attribute[1]);
    }
  }
  Queue(pull, std::move(node));
}

void XMLCALL EndElement(void* data, const XML_Char*) {
  XmlPull* pull = static_cast<XmlPull*>(data);
  Queue(pull, Node{kXmlEnd, "", {}, "", LineNow(pull)});
}

void XMLCALL Characters(void* data, const XML_Char* text, int length) {
  XmlPull* pull = static_cast<XmlPull*>(data);
  Queue(pull,
        Node{kXmlText, "", {}, std::string(text, static_cast<std::size_t>(length)), LineNow(pull)});
}

void XMLCALL RefuseDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  XmlPull* pull = static_cast<XmlPull*>(data);
  pull->errorLine = LineNow(pull);
  pull->errorColumn = static_cast<int>(XML_GetCurrentColumnNumber(pull->parser)) + 1;
  pull->errorText = "a document type declaration, which is not read";
  XML_StopParser(pull->parser, XML_FALSE);
}

// Parses on until the handlers give a node or the document ends.
void ParseOn(XmlPull* pull) {
  XML_Status status;
  if (!pull->started) {
    pull->started = true;
    status = XML_Parse(pull->parser, pull->bytes, static_cast<int>(pull->size), XML_TRUE);
  } else {
    status = XML_ResumeParser(pull->parser);
  }
  if (status == XML_STATUS_SUSPENDED) return;
  pull->finished = true;
  if (status == XML_STATUS_OK) {
    pull->queued.push_back(Node{kXmlDone, "", {}, "", LineNow(pull)});
    return;
  }
  if (pull->errorText.empty()) {
    pull->errorLine = LineNow(pull);
    pull->errorColumn = static_cast<int>(XML_GetCurrentColumnNumber(pull->parser)) + 1;
    const XML_LChar* words = XML_ErrorString(XML_GetErrorCode(pull->parser));
    pull->errorText = words != nullptr ? words : "malformed";
  }
  // What the handlers gave before the error is still pulled; the error comes after it.
  pull->queued.push_back(Node{kXmlError, "", {}, "", pull->errorLine});
}

}  // namespace

XmlPull* OpenXmlPull(const char* bytes, std::size_t size) {
  if (size > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  XmlPull* pull = new (std::nothrow) XmlPull;
  if (pull == nullptr) return nullptr;
  pull->parser = XML_ParserCreateNS(nullptr, kNamespaceSeparator);
  if (pull->parser == nullptr) {
    delete pull;
    return nullptr;
  }
  pull->bytes = bytes;
  pull->size = size;
  XML_SetUserData(pull->parser, pull);
  XML_SetElementHandler(pull->parser, StartElement, EndElement);
  XML_SetCharacterDataHandler(pull->parser, Characters);
  XML_SetStartDoctypeDeclHandler(pull->parser, RefuseDoctype);
  XML_SetParamEntityParsing(pull->parser, XML_PARAM_ENTITY_PARSING_NEVER);
  return pull;
}

void CloseXmlPull(XmlPull* pull) {
  if (pull == nullptr) return;
  XML_ParserFree(pull->parser);
  delete pull;
}

XmlEvent NextXmlEvent(XmlPull* pull) {
  if (pull->current.event == kXmlDone || pull->current.event == kXmlError) {
    return pull->current.event;
  }
  while (pull->queued.empty() && !pull->finished) ParseOn(pull);
  if (pull->queued.empty()) {
    pull->current = Node{kXmlError, "", {}, "", pull->errorLine};
  } else {
    pull->current = std::move(pull->queued.front());
    pull->queued.pop_front();
  }
  return pull->current.event;
}

bool XmlNameIs(XmlPull* pull, const char* name) {
  return pull->current.localName == name;
}

bool XmlAttribute(XmlPull* pull, const char* name, char* out, std::size_t size) {
  for (const auto& [attribute, value] : pull->current.attributes) {
    if (attribute == name) {
      const std::size_t length = value.size() < size - 1 ? value.size() : size - 1;
      std::memcpy(out, value.data(), length);
      out[length] = '\0';
      return true;
    }
  }
  return false;
}

void XmlAppendText(XmlPull* pull, char* out, std::size_t size, std::size_t* length) {
  const std::string& text = pull->current.text;
  AppendTextCut(out, size, length, text.data(), text.size());
}

void XmlPosition(XmlPull* pull, int* line, int* column) {
  if (pull->current.event == kXmlError) {
    *line = pull->errorLine;
    *column = pull->errorColumn;
    return;
  }
  *line = pull->current.line;
  *column = 0;
}

const char* XmlErrorText(XmlPull* pull) {
  return pull->errorText.c_str();
}
