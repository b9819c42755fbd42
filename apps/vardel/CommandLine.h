#pragma once

#include <map>
#include <string>
#include <vector>

namespace vardel::app {

// Options "--name value" / "--name=value" / bare flags, and the positional arguments in order.
class TCommandLine {
public:
    // `flags` are the options that take no value.
    TCommandLine(const std::vector<std::string>& args, const std::vector<std::string>& flags);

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
