#include "CommandLine.h"

#include "platform/os/Text.h"

#include <algorithm>

namespace vardel::app {

TCommandLine::TCommandLine(const std::vector<std::string>& args, const std::vector<std::string>& flags)
{
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            if (arg == "--") optionsEnded = true;
            else positional_.push_back(arg);
            continue;
        }
        std::string name = arg.substr(2);
        const auto equals = name.find('=');
        if (equals != std::string::npos) {
            options_[name.substr(0, equals)] = name.substr(equals + 1);
        } else if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
            options_.insert_or_assign(name, std::string(1, '1'));
        } else {
            if (i + 1 >= args.size()) throw TUsageError {"не задано значение параметра --" + name};
            options_[name] = args[++i];
        }
    }
}

std::string TCommandLine::Get(const std::string& name, const std::string& fallback) const
{
    const auto it = options_.find(name);
    return it == options_.end() ? fallback : it->second;
}

int TCommandLine::GetInt(const std::string& name, int fallback) const
{
    if (!Has(name)) return fallback;
    const std::string text = Get(name);
    const auto value = os::ParseNumber<int>(text);
    if (!value) throw TUsageError {"параметр --" + name + " должен быть целым числом: " + text};
    return *value;
}

} // namespace vardel::app
