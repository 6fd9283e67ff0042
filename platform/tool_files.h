// What a command-line tool needs of the file system and its process, as each system has it.
// Errors are errno values on both.
#pragma once

#include <cstdio>
#include <string>

// The characters that end a folder's name in a path: '/' on Linux, '/' and '\' on Windows.
extern const char kFolderSeparators[];

// Sets the process up before it opens any file. Linux: the standard descriptors that are
// closed are opened on /dev/null, and a file size limit fails the write that reaches it rather
// than ending the process. Windows: standard output writes its bytes as they are, with no
// carriage return added before a line feed.
void PrepareToolProcess();

// The errno value of an error a system call of the track reader reported: itself on Linux, a
// GetLastError code mapped on Windows.
int ErrnoOfSystemError(int error);

bool IsFolder(const std::string& path);
// True when something that is not a regular file (a device, a FIFO, a folder) has the name.
bool IsOtherThanRegularFile(const std::string& path);
// 0, or the errno value of the failure.
int MakeFolder(const std::string& path);

// Creates a new file for writing bytes, named after *path with its last six characters, which
// must be "XXXXXX", made unique, and with the permissions a new file gets; *path is its name.
// nullptr, with the errno value in *error, when it cannot.
std::FILE* CreateUniqueFile(std::string* path, int* error);
// Renames from to to, replacing a file of that name. 0, or the errno value of the failure.
int MoveIntoPlace(const std::string& from, const std::string& to);

bool StandardErrorIsTerminal();
