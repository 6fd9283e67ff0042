#include "chart/load_message.h"

#include <cstring>

#include "platform/tool_files.h"

std::string LoadProblem(const TrackLoad& load) {
  switch (load.status) {
    case kTrackLoaded:
      return "";
    case kTrackNotRegular:
      return "not a regular file";
    case kTrackOpenFailed:
      return std::string("cannot open: ") + std::strerror(ErrnoOfSystemError(load.error));
    case kTrackReadFailed:
      return std::string("cannot read: ") + std::strerror(ErrnoOfSystemError(load.error));
  }
  return "";
}
