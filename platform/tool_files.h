// What a command-line tool needs of the file system and its process, as each system has it.
// Errors are errno values on both.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The characters that end a folder's name in a path: '/' on Linux, '/' and '\' on Windows;
// and the one a text names for it.
extern const char kFolderSeparators[];
extern const char kFolderEnding[];

// What a CSV file starts with. Windows: the UTF-8 byte order mark, without which Excel reads a
// CSV in the ANSI code page and garbles every name beyond ASCII. Linux: nothing, as the tools
// there expect.
extern const char kCsvFileStart[];

// Whether a name can hold a double quote: on Linux it can; on Windows it never can, and a quote
// in an argument is what is left of a folder written "DIR\", whose \" Windows reads as a quote.
extern const bool kNamesHoldQuotes;

// Whether a name ends in suffix (lower case), its letters A to Z taken as lower case: file
// extensions, as both systems' users write them.
inline bool EndsWithCaseless(const std::string& name, const char* suffix) {
  std::size_t length = 0;
  while (suffix[length] != '\0') ++length;
  if (name.size() < length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    char c = name[name.size() - length + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// Writes UTF-8 text to stream. On Windows, standard output or standard error that is a console
// gets it through WriteConsoleW, whole characters in any script (the C library would hand the
// console a byte at a time, splitting them); everything else, and everything on Linux, gets the
// bytes as they are. Failures show in ferror(stream) for the bytes, and are lost on a console.
void WriteText(std::FILE* stream, const char* utf8, std::size_t size);

// -h and --help; on Windows /? too.
bool IsHelpSwitch(const std::string& argument);

// Shows the window program's usage. Linux: on standard output, as a terminal program's. Windows:
// in a message box, since the console, where there is one, does not wait for a window program and
// would mix the usage into its own prompt.
void ShowWindowUsage(const char* title, const char* usage);

// Sets the process up before it opens any file. Linux: the standard descriptors that are
// closed are opened on /dev/null, a file size limit fails the write that reaches it rather
// than ending the process, and every signal whose default action ends it, but the faults a
// program raises on itself (unless ignored from the start)
// remove the unique file under way before they end the process as they would have. Windows:
// standard output writes its bytes as they are, with no carriage return added before a line
// feed, and Ctrl+C and the console's closing remove the unique file under way.
void PrepareToolProcess();

// The errno value of an error a system call of the track reader reported: itself on Linux, a
// GetLastError code mapped on Windows.
int ErrnoOfSystemError(int error);

// The program's arguments after its name, as UTF-8. Linux: argv as it is. Windows: the wide
// command line, so that any name Windows can hand over arrives, and an argument with * or ?
// expanded to the files it names (the console leaves that to the program).
std::vector<std::string> ToolArguments(int argc, char** argv);

// The window program's arguments after its name, in UTF-8, each as the system hands it over.
// Linux: those our entry keeps, argv as it is. Windows: the wide command line, split as Windows
// splits it, with no wildcard expanded.
std::vector<std::string> WindowArguments();
#if !defined(_WIN32)
// Keeps the arguments WindowArguments gives: the entry's argv after the program's name.
void SetWindowArguments(std::vector<std::string> arguments);
#endif

// Says what is wrong with the window program's command line. Linux: on standard error.
// Windows: in a message box, as the usage.
void ShowWindowProblem(const char* title, const char* problem);

// Names are UTF-8 throughout; on Windows the calls below take them as wide characters.

bool IsFolder(const std::string& path);
// True when something that is not a regular file (a device, a FIFO, a folder) has the name.
bool IsOtherThanRegularFile(const std::string& path);
// 0, or the errno value of the failure.
int MakeFolder(const std::string& path);
// Opens path to write bytes, replacing its contents (a device, a FIFO: what is no regular
// file); nullptr with errno set when it cannot.
std::FILE* OpenForWriting(const std::string& path);

// Creates a new file for writing bytes, named after *path with its last six characters, which
// must be "XXXXXX", made unique, and with the permissions a new file gets; *path is its name.
// nullptr, with the errno value in *error, when it cannot. One such file is under way at a
// time: an interruption (see PrepareToolProcess) removes it until MoveIntoPlace or
// DiscardUniqueFile is done with it.
std::FILE* CreateUniqueFile(std::string* path, int* error);
// Renames the unique file from to to, replacing a file of that name. 0, or the errno value of
// the failure.
int MoveIntoPlace(const std::string& from, const std::string& to);
// Removes the unique file. 0 (also when it is gone already), or the errno value of the failure:
// a folder that no longer lets it be removed, say.
int DiscardUniqueFile(const std::string& path);

// What tells a file from every other: where it exists, its device and inode on Linux, its
// volume and file index on Windows; always its name as NameKey gives it. Two names name one file
// when both exist and their identities agree, or when one does not exist and their keys agree.
struct FileIdentity {
  bool exists;
  std::uint64_t device;
  std::uint64_t file;
  std::string key;
};
FileIdentity IdentifyFile(const std::string& path);

// The local calendar date and time of day of a moment given as seconds since 1970-01-01 00:00
// UTC: on Linux in the time zone TZ names, as date(1) takes it; on Windows in the system's time
// zone. False when the system cannot tell (a moment outside the calendar it knows).
struct LocalDate {
  int year;
  int month;
  int day;
  int hour;
  int minute;
};
bool LocalDateOf(std::int64_t unixSeconds, LocalDate* date);

// A name as the file system tells names apart, to compare names that need not exist yet.
// Linux: the name as it is. Windows: the whole path as Windows resolves it (GetFullPathNameW,
// which drops the trailing dots and blanks that Windows never keeps in a name), in capitals, as
// Windows names do not differ by case.
std::string NameKey(const std::string& path);

// True when standard output is the file path names (the same file, however it was opened:
// `>> walk.plt`, `1<> walk.plt`).
bool StandardOutputIsFile(const std::string& path);

bool StandardErrorIsTerminal();
bool StandardOutputIsTerminal();
// True when the process started without a standard output (closed, not merely redirected):
// what a tool writes there is lost.
bool StandardOutputIsClosed();
