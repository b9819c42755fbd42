/*
 * Reads a command line against a TSyntax with CLI11. Every declared option is registered to
 * collect all its occurrences, and undeclared items are let through to the constructor. The
 * constructor then refuses leftovers, repeats, empty or non-integer values, missing required
 * options and a wrong count of arguments as TUsageError. What passes is kept as one string per
 * option ("1" for a flag) plus the arguments in order, which Get, GetInt and Positional read
 * afterwards.
 */
#include "CommandLine.h"

#include "platform/os/Text.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>

namespace vardel::app {

namespace {

std::string Dashed(const std::string& name) { return "--" + name; }

// The option CLI11 names at the start of its message ("--out: 1 required TEXT missing").
std::string NamedIn(const CLI::Error& error)
{
    const std::string text = error.what();
    return text.substr(0, text.find(':'));
}

} // namespace

TCommandLine::TCommandLine(const std::vector<std::string>& args, const TSyntax& syntax)
{
    CLI::App parser;
    parser.allow_extras();   // what is not declared is refused below, in the system's words
    parser.set_help_flag();  // the host program prints its own help
    // Every option takes any number of occurrences here, so that a repeated one is told apart below.
    std::map<std::string, std::vector<std::string>> given;
    // std::map keeps each element's address on later insertions, so the references handed to CLI11
    // stay valid while the loop adds more names.
    std::map<std::string, std::size_t> flags;
    for (const TOption& option : syntax.Options) {
        if (option.Kind == TValueKind::vkFlag) {
            parser.add_flag(Dashed(option.Name), flags[option.Name]);
        } else {
            parser.add_option(Dashed(option.Name), given[option.Name])
                ->allow_extra_args(false)
                ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        }
    }
    std::vector<std::string> arguments;
    if (!syntax.Arguments.Name.empty()) parser.add_option("arguments", arguments)->expected(0, -1);

    // CLI11's vector form of parse takes the arguments last-first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        parser.parse(reversed);
    } catch (const CLI::ArgumentMismatch& e) {
        // A declared option with no value after it, as a trailing "--out", lands here.
        throw TUsageError {"не задано значение параметра " + NamedIn(e)};
    } catch (const CLI::ParseError& e) {
        throw TUsageError {std::string("неверная командная строка: ") + e.what()};
    }

    for (const std::string& extra : parser.remaining()) {
        if (extra == "--") continue;
        // "-" alone counts as an argument, not an option.
        if (extra.rfind("-", 0) == 0 && extra.size() > 1) throw TUsageError {"неизвестный параметр " + extra};
        throw TUsageError {"лишний аргумент \"" + extra + "\""};
    }
    for (const TOption& option : syntax.Options) {
        const std::string dashed = Dashed(option.Name);
        if (option.Kind == TValueKind::vkFlag) {
            if (flags[option.Name] > 1) throw TUsageError {"параметр " + dashed + " задан больше одного раза"};
            if (flags[option.Name] == 1) options_[option.Name] = "1";
            continue;
        }
        const std::vector<std::string>& values = given[option.Name];
        if (values.size() > 1) throw TUsageError {"параметр " + dashed + " задан больше одного раза"};
        if (values.empty()) {
            if (option.Required) throw TUsageError {"не указан параметр " + dashed + " " + option.Value};
            continue;
        }
        // "--name=" gives one empty value, which is refused instead of stored.
        if (values[0].empty()) throw TUsageError {"параметр " + dashed + " задан пустым"};
        if (option.Kind == TValueKind::vkInteger && !os::ParseNumber<int>(values[0]))
            throw TUsageError {"параметр " + dashed + " должен быть целым числом: " + values[0]};
        options_[option.Name] = values[0];
    }
    const TArguments& expected = syntax.Arguments;
    if (arguments.size() < expected.Least) throw TUsageError {"не указан " + expected.Name};
    if (arguments.size() > expected.Most)
        throw TUsageError {"лишний аргумент \"" + arguments[expected.Most] + "\""};
    positional_ = std::move(arguments);
}

std::string TCommandLine::Get(const std::string& name, const std::string& fallback) const
{
    const auto it = options_.find(name);
    return it == options_.end() ? fallback : it->second;
}

int TCommandLine::GetInt(const std::string& name, int fallback) const
{
    // An absent option answers the fallback; a stored value that is no integer (from a text
    // option) answers it too.
    return Has(name) ? os::ParseNumber<int>(Get(name)).value_or(fallback) : fallback;
}

} // namespace vardel::app
