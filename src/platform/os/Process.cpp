/*
 * Starts programs without a shell and waits for them, finds running programs by name through
 * /proc, and tells whether a display is present. RunProcess fills a TProcessResult as it goes. An
 * empty argv or a failed spawn leaves Started false with Error set. Once started, it either blocks
 * in waitpid or, with a limit, polls with a growing pause and kills the child's whole process
 * group at the deadline. The two small classes destroy the spawn action and attribute objects on
 * every return path.
 */
#include "platform/os/Process.h"

#include "platform/os/Error.h"

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vardel::os {

namespace {

// Owns a posix_spawn file-actions object.
class TSpawnActions {
public:
    TSpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~TSpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    TSpawnActions(const TSpawnActions&) = delete;
    TSpawnActions& operator=(const TSpawnActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// Owns a posix_spawn attributes object.
class TSpawnAttributes {
public:
    TSpawnAttributes() { ::posix_spawnattr_init(&attributes_); }
    ~TSpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    TSpawnAttributes(const TSpawnAttributes&) = delete;
    TSpawnAttributes& operator=(const TSpawnAttributes&) = delete;
    posix_spawnattr_t* Get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

// For example, exit(3) gives 3 and a kill by signal 15 gives 143. Any other status gives -1.
int DecodeStatus(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

TProcessResult RunProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
                          std::optional<std::chrono::milliseconds> limit, const std::filesystem::path& output)
{
    TProcessResult result;
    if (argv.empty()) {
        result.Error = "Не задана программа для запуска.";
        return result;
    }
    std::vector<char*> args;
    // posix_spawnp takes char* const[], but it does not change the strings, and they live in argv
    // until the call returns. The trailing null ends the list.
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    TSpawnActions actions;
    // The chdir is done in the child before exec, so this process keeps its own working directory.
    if (!workDir.empty()) ::posix_spawn_file_actions_addchdir_np(actions.Get(), workDir.c_str());
    // The file is opened as the child's descriptor 1 (created with mode 0600 and truncated), and
    // descriptor 2 is then made a copy of it. Both streams therefore share one file and one
    // offset.
    if (!output.empty()) {
        ::posix_spawn_file_actions_addopen(actions.Get(), STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::posix_spawn_file_actions_adddup2(actions.Get(), STDOUT_FILENO, STDERR_FILENO);
    }

    // The program leads a process group of its own, so that a stop reaches whatever it started.
    TSpawnAttributes attributes;
    ::posix_spawnattr_setflags(attributes.Get(), POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(attributes.Get(), 0);

    pid_t pid = 0;
    // posix_spawnp searches PATH when argv[0] has no slash. It returns the error number itself
    // rather than setting errno, so rc is what gets described.
    int rc = ::posix_spawnp(&pid, args[0], actions.Get(), attributes.Get(), args.data(), environ);
    if (rc != 0) {
        result.Error = SystemErrorText(rc);
        return result;
    }
    result.Started = true;

    using Clock = std::chrono::steady_clock;
    // Without a limit the deadline is the largest time point and is never reached. The wait then
    // blocks instead.
    const auto deadline = limit ? Clock::now() + *limit : Clock::time_point::max();
    auto pause = std::chrono::milliseconds(1);
    int status = 0;
    for (;;) {
        // With a limit, WNOHANG returns 0 while the child still runs, so the loop can check the
        // deadline. An EINTR failure just goes round again.
        pid_t done = ::waitpid(pid, &status, limit ? WNOHANG : 0);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            result.Error = SystemErrorText(errno);
            return result;
        }
        if (done == 0) {
            if (Clock::now() >= deadline) {
                ::kill(-pid, SIGKILL);
                // Reaping the killed child leaves no zombie and puts the signal into status. The
                // call is retried when a signal interrupts it.
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
                result.TimedOut = true;
                break;
            }
            std::this_thread::sleep_for(pause);
            // The pause runs 1, 2, 4 … 32 ms and then stays at 50 ms. A short program is noticed
            // quickly, and a long one costs few wake-ups.
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
    }
    // After a timeout the status shows SIGKILL, so ExitCode is normally 128 + 9 = 137.
    result.ExitCode = DecodeStatus(status);
    return result;
}

std::vector<std::vector<std::string>> FindProcesses(const std::string& name)
{
    std::vector<std::vector<std::string>> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const auto pid = entry.path().filename().string();
        // Only the numeric entries of /proc are processes. Others such as "self" or "sys" are
        // skipped.
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string program;
        // comm holds the kernel's short program name, one line, without the path. A process that
        // vanished meanwhile fails to open and is skipped.
        if (!std::getline(comm, program) || program != name) continue;
        std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
        std::string raw((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        // cmdline is NUL-separated with a trailing NUL. For "a\0b\0" the loop yields "a" and "b"
        // and stops at start 4 == size, so no empty last argument is added.
        for (size_t start = 0; start < raw.size();) {
            size_t end = raw.find('\0', start);
            if (end == std::string::npos) end = raw.size();
            args.push_back(raw.substr(start, end - start));
            start = end + 1;
        }
        if (!args.empty()) found.push_back(std::move(args));   // a zombie has no command line
    }
    return found;
}

bool DisplayAvailable()
{
    // the offscreen platforms draw for tests and pictures: nobody would see a window there
    if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform && *platform) {
        const std::string name(platform);
        // rfind(x, 0) == 0 is a starts-with test. For example, "xcb" gives true even without
        // DISPLAY, while "offscreen" gives false whatever DISPLAY says.
        return name.rfind("offscreen", 0) != 0 && name.rfind("minimal", 0) != 0;
    }
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return true;
    }
    return false;
}

} // namespace vardel::os
