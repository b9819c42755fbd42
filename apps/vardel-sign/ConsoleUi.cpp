/*
 * Asks one line of text on the controlling terminal. The caption and prompt are written to
 * /dev/tty, and characters are read up to the newline. For a masked query, TNoEcho switches echo
 * off while reading and restores the saved settings when it leaves scope. With no terminal, or end
 * of input before any character, the answer is nullopt.
 */
#include "ConsoleUi.h"

#include <cstdio>
#include <memory>

#include <termios.h>
#include <unistd.h>

namespace vardel::signtool {

namespace {

struct TFileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Turns the terminal's echo off for the life of the object.
class TNoEcho {
public:
    explicit TNoEcho(int fd) : fd_(fd)
    {
        // On a descriptor that is no terminal, tcgetattr fails, active_ stays false and the
        // destructor restores nothing.
        if (tcgetattr(fd_, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~TNoEcho()
    {
        if (active_)
            tcsetattr(fd_, TCSAFLUSH, &saved_);
    }
    TNoEcho(const TNoEcho&) = delete;
    TNoEcho& operator=(const TNoEcho&) = delete;

private:
    int fd_;
    termios saved_ {};
    bool active_ = false;
};

} // namespace

std::optional<std::string> TConsoleUi::InputQuery(ui::TWindowHandle, const std::string& caption,
                                                  const std::string& prompt, bool masked)
{
    std::unique_ptr<std::FILE, TFileClose> tty(std::fopen("/dev/tty", "r+"));
    if (!tty)
        return std::nullopt;
    std::fprintf(tty.get(), "%s. %s ", caption.c_str(), prompt.c_str());
    std::fflush(tty.get());
    std::string line;
    {
        std::unique_ptr<TNoEcho> quiet = masked ? std::make_unique<TNoEcho>(fileno(tty.get())) : nullptr;
        int c;
        while ((c = std::fgetc(tty.get())) != EOF && c != '\n')
            line.push_back(static_cast<char>(c));
        // End of input after some characters still answers them; only an empty one cancels.
        if (c == EOF && line.empty())
            return std::nullopt;
    }
    // The typed Enter was not echoed, so the cursor is moved to a new line here.
    if (masked)
        std::fputc('\n', tty.get());
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace vardel::signtool
