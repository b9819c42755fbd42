/*
 * Helpers for tests: the shared data folder fixed at build time, reading and writing whole files,
 * capturing a shell command's output through a file, and a child process that is started with
 * posix_spawn and always reaped with waitpid by Wait, End or Kill, each of which sets pid_ to -1
 * so later calls do nothing.
 */
#include "TestSupport.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

extern char** environ;

namespace vardel::test {

std::filesystem::path SharedDir() { return VARDEL_SHARED_DIR; }

void WriteText(const std::filesystem::path& path, const std::string& content)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string CommandOutput(const std::vector<std::string>& argv, const std::filesystem::path& folder)
{
    std::string command;
    for (std::string arg : argv) {
        // Each single quote becomes '\'' (close, escaped quote, reopen); moving at by 4 skips the
        // inserted text so it is not matched again.
        for (size_t at = 0; (at = arg.find('\'', at)) != std::string::npos; at += 4) arg.replace(at, 1, "'\\''");
        command += "'" + arg + "' ";
    }
    const auto out = folder / "command-output.txt";
    // The output file is overwritten by each call in the same folder.
    EXPECT_EQ(std::system((command + "> '" + out.string() + "'").c_str()), 0) << command;
    return ReadText(out);
}

TChildProcess::TChildProcess(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // args[0] is used as a path, with no PATH search; posix_spawn returns its error number instead
    // of setting errno.
    const int rc = posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) throw std::runtime_error("cannot start " + argv.at(0) + ": " + std::strerror(rc));
}

TChildProcess::~TChildProcess() { End(); }

int TChildProcess::Wait()
{
    if (pid_ <= 0) return -1;
    int status = 0;
    // Retries when a signal interrupts the wait.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    // A program ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void TChildProcess::End()
{
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

void TChildProcess::Kill()
{
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

} // namespace vardel::test
