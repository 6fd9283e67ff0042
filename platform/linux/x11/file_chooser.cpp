#include "platform/open_walk.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

extern char** environ;

namespace {

constexpr char kTitle[] = "Open a walk";

// The chooser programs, each with its arguments.
const char* const kZenity[] = {
    "zenity",
    "--file-selection",
    "--title=Open a walk",
    "--file-filter=Tracks (*.gpx, *.tcx, *.fit, *.kml, *.plt) | *.gpx *.GPX *.tcx *.TCX *.fit "
    "*.FIT *.kml *.KML *.plt *.PLT",
    "--file-filter=All files | *",
    nullptr};
const char* const kKdialog[] = {
    "kdialog",
    "--title",
    kTitle,
    "--getopenfilename",
    ".",
    "*.gpx *.GPX *.tcx *.TCX *.fit *.FIT *.kml *.KML *.plt *.PLT|Tracks (*.gpx, *.tcx, *.fit, "
    "*.kml, *.plt)\n*|All files",
    nullptr};

enum RunResult { kRunChose, kRunCancelled, kRunMissing, kRunFailed };

// How the chooser ended, in words: "zenity ended with status 5", "zenity was killed by signal 11".
std::string EndOf(const char* chooser, int status) {
  if (WIFSIGNALED(status)) {
    return std::string(chooser) + " was killed by signal " + std::to_string(WTERMSIG(status));
  }
  return std::string(chooser) + " ended with status " + std::to_string(WEXITSTATUS(status));
}

// Runs the chooser with its standard output read back and its standard error (toolkits' chatter)
// dropped. Its answer is what it wrote by the time it ended: a process it left behind that holds
// the pipe open keeps nobody waiting.
RunResult Run(const char* const* arguments, std::string* path) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return kRunMissing;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  int error = posix_spawnp(&child, arguments[0], &actions, nullptr,
                           const_cast<char* const*>(arguments), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (error != 0) {
    close(pipeEnds[0]);
    return kRunMissing;
  }
  fcntl(pipeEnds[0], F_SETFL, fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
  std::string answer;
  char buffer[4096];
  int status = 0;
  bool ended = false;
  for (;;) {
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    if (got > 0) {
      answer.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // Nothing to read for now, or ever (every writer gone): once the chooser has ended and what
    // it wrote is read, that is its answer.
    if (ended) break;
    const pid_t waited = waitpid(child, &status, got == 0 ? 0 : WNOHANG);
    if (waited == child || (waited < 0 && errno != EINTR)) {
      ended = true;
      continue;
    }
    // Until the chooser writes or ends: its end is looked for every 100 ms.
    pollfd readable{pipeEnds[0], POLLIN, 0};
    poll(&readable, 1, 100);
  }
  close(pipeEnds[0]);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return kRunMissing;
  // zenity and kdialog end with 1 when cancelled; anything else but 0 is a failure.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 1) return kRunCancelled;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *path = EndOf(arguments[0], status);
    return kRunFailed;
  }
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  if (answer.empty()) return kRunCancelled;
  *path = answer;
  return kRunChose;
}

bool OnKde() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  return desktop != nullptr && std::strstr(desktop, "KDE") != nullptr;
}

}  // namespace

ChooserAnswer ChooseTrackFile(std::string* path) {
  const char* const* choosers[] = {kZenity, kKdialog};
  if (OnKde()) std::swap(choosers[0], choosers[1]);
  for (const char* const* chooser : choosers) {
    switch (Run(chooser, path)) {
      case kRunChose:
        return kChooserChose;
      case kRunCancelled:
        return kChooserCancelled;
      case kRunFailed:
        return kChooserFailed;
      case kRunMissing:
        break;
    }
  }
  *path = "zenity (or kdialog)";
  return kChooserMissing;
}
