#pragma once

#include <cstddef>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace vardel::app {

// What an option of a command takes.
enum class TValueKind {
    vkText,      // --name VALUE
    vkInteger,   // --name N, a whole number
    vkFlag,      // --name, no value
};

// One option of a command, as its help shows it and its parser takes it.
struct TOption {
    std::string Name;    // without "--"
    std::string Value;   // the placeholder of the help ("DIR"); empty for a flag
    std::string Help;
    TValueKind Kind = TValueKind::vkText;
    bool Required = false;
};

// The arguments of a command that are no options: how the help names them and how many it takes.
struct TArguments {
    std::string Name;    // "FILE"; empty: the command takes none
    std::string Help;
    std::size_t Least = 0;
    std::size_t Most = 0;   // kAny: no limit
    static constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();
};

// The options and arguments a command declares. Anything else on its command line is refused.
struct TSyntax {
    std::vector<TOption> Options;
    TArguments Arguments;
};

// A command line read strictly against a command's syntax: "--name value", "--name=value", flags,
// the arguments in order ("--" ends the options). An option the command does not declare, one given
// twice, a missing or malformed value, a required option missing and too few or too many arguments
// are TUsageError before the command runs.
class TCommandLine {
public:
    TCommandLine(const std::vector<std::string>& args, const TSyntax& syntax);

    bool Has(const std::string& name) const { return options_.count(name) > 0; }
    std::string Get(const std::string& name, const std::string& fallback = {}) const;
    int GetInt(const std::string& name, int fallback) const;
    const std::vector<std::string>& Positional() const { return positional_; }

private:
    std::map<std::string, std::string> options_;
    std::vector<std::string> positional_;
};

// A wrong command line: the message is printed with the command's usage, exit status 2.
struct TUsageError {
    std::string Message;
};

} // namespace vardel::app
