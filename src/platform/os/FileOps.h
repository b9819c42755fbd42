#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vardel::os {

// Copies `source` over `destination`: the copy is written beside the destination and renamed
// into place, so a failed copy leaves the destination as it was. Throws TError with the
// system's text of the failure.
void CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& destination);

// Writes `content` to `path` through a file beside it that is renamed into place.
void WriteFileReplacing(const std::filesystem::path& path, std::string_view content);

// The same piece by piece: the pieces go to a file beside `path`, which Commit() flushes to
// the disk and renames into place. Without Commit the file beside is removed and `path` stays
// as it was. Throws TError with the system's text of a failure.
class TReplacingWriter {
public:
    explicit TReplacingWriter(const std::filesystem::path& path);
    ~TReplacingWriter();
    TReplacingWriter(const TReplacingWriter&) = delete;
    TReplacingWriter& operator=(const TReplacingWriter&) = delete;

    void Write(std::string_view piece);
    void Commit();

private:
    class TFile;
    std::unique_ptr<TFile> file_;
};

// How a lock is shared: readers together, a writer alone.
enum class TLockMode { lmShared, lmExclusive };

// An advisory lock on `file` (flock; the file is made when missing), held until the object goes; the
// kernel releases it when the process ends, however it ends. When another process holds a lock that
// conflicts, `waiting` is called once and the lock is waited for.
class TFileLock {
public:
    TFileLock(const std::filesystem::path& file, TLockMode mode, const std::function<void()>& waiting = {});
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

private:
    int fd_ = -1;
};

// The longest file name (in bytes of UTF-8) the common file systems take.
inline constexpr size_t kMaxFileNameBytes = 255;

// `name` as a file name any system can carry: the part after the last "/" or "\", with each control
// character (codes 0 to 31 and 127) and each of " * : < > ? | replaced by "_", blanks and dots
// trimmed from its end, and a device name of DOS ("CON", "com1.pdf") prefixed with "_". Empty when
// nothing is left or the name is "." or "..". The length is left to the caller.
std::string PortableFileName(std::string_view name);

// `folder` with a trailing separator, as the module takes folders; the same made absolute (against the
// current folder).
std::string WithSeparator(const std::string& folder);
std::string AbsoluteFolder(const std::string& folder);

// The whole content of a file. Throws TError naming the file when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Removes a folder with everything in it; links are removed, never followed.
// Returns false (and leaves what could not be removed) on failure.
bool RemoveTree(const std::filesystem::path& path);

} // namespace vardel::os
