#ifndef TRESK_PLATFORM_DOS_FILES_H_
#define TRESK_PLATFORM_DOS_FILES_H_

// DOS files on Linux. Names are looked up without regard to letter case,
// component by component, and a backslash counts as a slash. Text is read as
// lines ended by LF with an optional CR, a last line without an end counts,
// and a Ctrl-Z at the end is ignored; it is written with CR LF. Every failure
// throws DosError with the nearest DOS error number.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tresk {

// The Linux path of `dosName` taken from `workDir` ("" for the working
// directory; ignored when `dosName` is absolute). Each component that
// matches an existing entry when compared without case takes that entry's
// name; the others stay as written, so a new file is created as named.
std::string ResolveDosPath(FileSystem& files, const std::string& workDir,
                           const std::string& dosName);

// True when a directory entry of that name exists (any kind of entry).
bool PathExists(FileSystem& files, const std::string& path);

// Appends `bytes` with one write to the file opened for appending, creating
// it when missing, so entries of two processes never interleave. The entry
// starts on a line of its own: when the file's last line has no end, the
// CR LF goes first, and a Ctrl-Z that ends the file is taken off. Under the
// file's lock, a write cut short is cut back off again; where the lock
// cannot be had the entry still goes out, but nothing is ever cut, and a
// Ctrl-Z that would hide the entry is a failure (the lock's error).
void AppendToFile(FileSystem& files, const std::string& path,
                  const std::string& bytes);

// Replaces the file's content with `bytes`: a temporary file in the same
// directory, locked, synced, then renamed over the old one, and the
// directory synced. A symbolic link is replaced where it points. First
// removes the leftovers of killed writers there (RemoveStaleTemporaries).
// A device (75) or a FIFO or a socket (68) is never replaced.
void ReplaceFile(FileSystem& files, const std::string& path,
                 const std::string& bytes);

// The path with every symbolic link resolved, or `path` itself when it
// cannot be resolved (a missing file).
std::string RealFilePath(FileSystem& files, const std::string& path);

// The directory part of `path` ("." for a bare name).
std::string DirectoryOf(const std::string& path);

// Throws DosError for `error` (an errno) met on `path`: a missing
// directory on the way is "path not found", not "file not found"; a FIFO
// or a socket (ENXIO from FileSystem::Open) is named as one.
[[noreturn]] void ThrowFileError(FileSystem& files, int error,
                                 const std::string& path);

// Makes the entries of `dir` durable (after a create, rename or unlink).
// A file system that cannot sync a directory is no failure; any other
// fault throws DosError.
void SyncDirectory(FileSystem& files, const std::string& dir);
// The same, returning 0 or the errno of the fault.
int SyncDirectoryError(FileSystem& files, const std::string& dir);

// Removes temporary files that writers killed mid-replace left in `dir`.
// A writer holds a lock on its temporary file from just after creating it
// until after its rename, so a file is removed only when it can be locked
// (whatever PID namespace or machine its writer runs in) and is older than
// the writer needs to take that lock: a minute for one of this host, a day
// for another host's (whose locks may not reach this one) and for the
// older unnamed form. Where no lock can be had nothing is removed.
// Reports nothing.
void RemoveStaleTemporaries(FileSystem& files, const std::string& dir);

// The name part of a temporary file of this process (before mkstemp's six
// characters): .tresk.HOST.PID.
std::string TemporaryPrefix();
// How many seconds old a temporary file named `name` must be before a
// sweeper on `host` that can lock it removes it; -1 for a name that is no
// temporary file.
long long TemporaryGraceSeconds(const std::string& name,
                                const std::string& host);

// Lines joined with CR LF after each.
std::string DosLines(const std::vector<std::string>& lines);

}  // namespace tresk

#endif  // TRESK_PLATFORM_DOS_FILES_H_
