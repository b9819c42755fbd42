/*
 * Replaces files atomically. TSiblingFile makes a temporary file with mkstemp in the target's
 * folder; callers write it, and Commit syncs it, closes it and renames it over the target. If it
 * is destroyed without Commit, it unlinks the temporary file. TReplacingWriter hides it behind an
 * incomplete type, and CopyFileReplacing and WriteFileReplacing drive it. The file also holds the
 * flock-based TFileLock, whole-file reading, tree removal and the sanitising of file names.
 */
#include "platform/os/FileOps.h"

#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vardel::os {

namespace {

// A file descriptor that closes itself.
class TFd {
public:
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd() { if (fd_ >= 0) ::close(fd_); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return fd_; }
    // Hands the descriptor to the caller so this object no longer closes it.
    int Release() { int fd = fd_; fd_ = -1; return fd; }

private:
    int fd_;
};

// "Не удалось <what> \"<file>\": <the system's reason>".
[[noreturn]] void Fail(const char* what, const std::filesystem::path& file, int code)
{
    throw TError(std::string("Не удалось ") + what + " \"" + file.string() + "\": " + SystemErrorText(code));
}

void WriteAll(int fd, const char* data, size_t size, const std::filesystem::path& file)
{
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop sends the rest, and retries after an
        // interrupting signal.
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("записать файл", file, errno);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// Makes a unique file beside `target`; the caller writes it, then Commit() renames it into place. Its
// name is short whatever the target's, so that a target near the file system's limit of 255 bytes a
// name can still be written.
class TSiblingFile {
public:
    // The temporary file sits in the target's folder so that rename stays on one file system.
    // mkstemp rewrites the XXXXXX of temp_ in place, which needs temp_ initialised before fd_.
    // mkstemp makes the file with mode 0600, so it is then given `mode` lowered by the umask.
    explicit TSiblingFile(const std::filesystem::path& target, mode_t mode)
        : target_(target), temp_((target.parent_path() / ".vardel-XXXXXX").string()), fd_(::mkstemp(temp_.data()))
    {
        if (fd_.Get() < 0) Fail("создать файл рядом с", target_, errno);
        ::fchmod(fd_.Get(), mode & ~CurrentUmask());
    }
    ~TSiblingFile()
    {
        if (!committed_) ::unlink(temp_.c_str());
    }
    TSiblingFile(const TSiblingFile&) = delete;
    TSiblingFile& operator=(const TSiblingFile&) = delete;

    void Write(const char* data, size_t size) { WriteAll(fd_.Get(), data, size, target_); }

    void Commit()
    {
        // The data is flushed before the rename, so the target is not replaced by a file whose
        // content is still unwritten.
        if (::fsync(fd_.Get()) != 0) Fail("записать файл", target_, errno);
        // Released first, so the destructor cannot close the descriptor a second time when close
        // fails.
        if (::close(fd_.Release()) != 0) Fail("записать файл", target_, errno);
        if (::rename(temp_.c_str(), target_.c_str()) != 0) Fail("заменить файл", target_, errno);
        // Set only once the rename succeeded; after any earlier throw the destructor unlinks the
        // temporary file.
        committed_ = true;
    }

private:
    static mode_t CurrentUmask()
    {
        // umask can only be read by setting it, so the old value is put back at once.
        mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
    }

    std::filesystem::path target_;
    std::string temp_;
    TFd fd_;
    bool committed_ = false;
};

} // namespace

// Defined here so the header never names TSiblingFile, which lives in an anonymous namespace.
class TReplacingWriter::TFile : public TSiblingFile {
    using TSiblingFile::TSiblingFile;
};

TReplacingWriter::TReplacingWriter(const std::filesystem::path& path)
    : file_(std::make_unique<TFile>(path, 0666))
{
}

TReplacingWriter::~TReplacingWriter() = default;

void TReplacingWriter::Write(std::string_view piece) { file_->Write(piece.data(), piece.size()); }

void TReplacingWriter::Commit() { file_->Commit(); }

void CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& destination)
{
    TFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) Fail("открыть файл", source, errno);
    struct stat info {};
    if (::fstat(in.Get(), &info) != 0) Fail("открыть файл", source, errno);
    // Only regular files are copied; a directory or a device fails with the EISDIR text.
    if (!S_ISREG(info.st_mode)) Fail("скопировать", source, EISDIR);

    // The copy keeps the source's permission bits, lowered by the umask.
    TSiblingFile out(destination, info.st_mode & 0777);
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(in.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("прочитать файл", source, errno);
        }
        if (n == 0) break;
        out.Write(buffer, static_cast<size_t>(n));
    }
    out.Commit();
}

void WriteFileReplacing(const std::filesystem::path& path, std::string_view content)
{
    TReplacingWriter out(path);
    out.Write(content);
    out.Commit();
}

TFileLock::TFileLock(const std::filesystem::path& file, TLockMode mode, const std::function<void()>& waiting)
{
    TFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (fd.Get() < 0) Fail("открыть файл блокировки", file, errno);
    const int operation = mode == TLockMode::lmShared ? LOCK_SH : LOCK_EX;
    // A non-blocking try first shows whether another process holds a conflicting lock, so
    // `waiting` runs only then, and once.
    if (::flock(fd.Get(), operation | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) Fail("заблокировать файл", file, errno);
        if (waiting) waiting();
        while (::flock(fd.Get(), operation) != 0)
            if (errno != EINTR) Fail("заблокировать файл", file, errno);
    }
    // Taken only after the lock is held; on any failure TFd closes the descriptor.
    fd_ = fd.Release();
}

TFileLock::~TFileLock()
{
    if (fd_ >= 0) ::close(fd_);   // closing the last descriptor releases the lock
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw TError("Не удалось открыть файл \"" + path.string() + "\": " + SystemErrorText(errno));
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) throw TError("Не удалось прочитать файл \"" + path.string() + "\": " + SystemErrorText(errno));
    return std::move(content).str();
}

bool RemoveTree(const std::filesystem::path& path)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    return !ec;
}

namespace {

// Whether `name` is a device of DOS, with or without an extension: such a file cannot be made there.
bool IsDeviceName(std::string_view name)
{
    // The stem is the part before the first dot, so "com1.tar.gz" is checked as "COM1"; COM and
    // LPT count only when followed by a digit from 1 to 9.
    const std::string stem = UpperCase(name.substr(0, name.find('.')));
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* device : devices)
        if (stem == device) return true;
    return stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) && stem[3] >= '1' &&
           stem[3] <= '9';
}

} // namespace

std::string PortableFileName(std::string_view name)
{
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    std::string text(name);
    for (char& c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 32 || code == 127 || std::string_view("\"*:<>?|").find(c) != std::string_view::npos) c = '_';
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
    // Checked after trimming, so "nul. " is caught as "nul" and becomes "_nul".
    if (IsDeviceName(text)) text.insert(0, "_");
    return text;
}

// Appending an empty component adds a separator only when one is missing: "a" gives "a/", and "a/"
// stays as it is.
std::string WithSeparator(const std::string& folder) { return (std::filesystem::path(folder) / "").string(); }

std::string AbsoluteFolder(const std::string& folder) { return WithSeparator(std::filesystem::absolute(folder).string()); }

} // namespace vardel::os
