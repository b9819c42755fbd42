#include "platform/os/FileOps.h"

#include "platform/os/Error.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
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
    int Release() { int fd = fd_; fd_ = -1; return fd; }

private:
    int fd_;
};

[[noreturn]] void Fail(int code) { throw TError(SystemErrorText(code)); }

void WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(errno);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// Makes a unique file beside `target`; the caller writes it, then Commit() renames it into place.
class TSiblingFile {
public:
    explicit TSiblingFile(const std::filesystem::path& target, mode_t mode)
        : target_(target), temp_(target.string() + ".XXXXXX"), fd_(::mkstemp(temp_.data()))
    {
        if (fd_.Get() < 0) Fail(errno);
        ::fchmod(fd_.Get(), mode & ~CurrentUmask());
    }
    ~TSiblingFile()
    {
        if (!committed_) ::unlink(temp_.c_str());
    }
    TSiblingFile(const TSiblingFile&) = delete;
    TSiblingFile& operator=(const TSiblingFile&) = delete;

    int Fd() const { return fd_.Get(); }

    void Commit()
    {
        if (::fsync(fd_.Get()) != 0) Fail(errno);
        if (::close(fd_.Release()) != 0) Fail(errno);
        if (::rename(temp_.c_str(), target_.c_str()) != 0) Fail(errno);
        committed_ = true;
    }

private:
    static mode_t CurrentUmask()
    {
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

class TReplacingWriter::TFile : public TSiblingFile {
    using TSiblingFile::TSiblingFile;
};

TReplacingWriter::TReplacingWriter(const std::filesystem::path& path)
    : file_(std::make_unique<TFile>(path, 0666))
{
}

TReplacingWriter::~TReplacingWriter() = default;

void TReplacingWriter::Write(std::string_view piece) { WriteAll(file_->Fd(), piece.data(), piece.size()); }

void TReplacingWriter::Commit() { file_->Commit(); }

void CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& destination)
{
    TFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) Fail(errno);
    struct stat info {};
    if (::fstat(in.Get(), &info) != 0) Fail(errno);
    if (!S_ISREG(info.st_mode)) Fail(EISDIR);

    TSiblingFile out(destination, info.st_mode & 0777);
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(in.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(errno);
        }
        if (n == 0) break;
        WriteAll(out.Fd(), buffer, static_cast<size_t>(n));
    }
    out.Commit();
}

void WriteFileReplacing(const std::filesystem::path& path, std::string_view content)
{
    TReplacingWriter out(path);
    out.Write(content);
    out.Commit();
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

} // namespace vardel::os
