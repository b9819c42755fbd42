/*
 * Checks FormatStr, which fills a printf-like format from a vector of TFormatArg, against a table
 * of expected texts and a table of formats it must reject with an exact message.
 */
#include "common/u_format.h"
#include "platform/os/Error.h"

#include <gtest/gtest.h>

using namespace vardel;

TEST(Format, TableOfCases)
{
    struct TCase {
        const char* Format;
        std::vector<TFormatArg> Args;
        const char* Expected;
    };
    const std::int64_t n = 42;
    // In "%1:s-%0:s-%s" a plain %s takes the argument after the last one used, giving "b-a-b". %g
    // keeps 15 significant digits and switches to an E exponent only for the very large and the
    // very small, so 0.00001 stays plain while 0.0000015 does not. %q doubles quotes and turns
    // each CR LF, LF or CR into a space.
    const TCase cases[] = {
        {"Fetch %s From %s", {std::string("First"), std::string("ОКС")}, "Fetch First From ОКС"},
        {"Close Window %d%s", {n, std::string("")}, "Close Window 42"},
        {"Create Point %s (%g, %g) %s", {std::string(""), 1234567.891, 7654321.0, std::string("")},
         "Create Point  (1234567.891, 7654321) "},
        {"%1:s-%0:s-%s", {std::string("a"), std::string("b")}, "b-a-b"},
        {"%0:s Region %2:d %1:s", {std::string("Into Variable v"), std::string("(1,2)"), std::int64_t(1)},
         "Into Variable v Region 1 (1,2)"},
        {"%f|%0.1f|%.3f", {2.005, 2.25, 1.0}, "2.00|2.2|1.000"},   // binary 2.005 is just below
        {"%g", {0.1}, "0.1"},
        {"%g", {-0.5}, "-0.5"},
        {"%g", {0.0}, "0"},
        {"%g", {100.0}, "100"},
        {"%g", {123456789012345.0}, "123456789012345"},
        {"%g", {1234567890123456.0}, "1.23456789012346E15"},
        {"%g", {0.0000015}, "1.5E-6"},
        {"%g", {0.00001}, "0.00001"},
        {"%g", {1.0 / 3.0}, "0.333333333333333"},
        {"%g", {std::int64_t(7)}, "7"},
        {"%5d|%-4s|%.4d", {n, std::string("ab"), std::int64_t(7)}, "   42|ab  |0007"},
        {"100%% и %x", {std::int64_t(255)}, "100% и FF"},
        {"Where Тип = \"%q\" and Номер = %s", {std::string("План \"А\""), std::string("\"1\"")},
         "Where Тип = \"План \"\"А\"\"\" and Номер = \"1\""},
        {"Print \"%q\"", {std::string("две\r\nстроки\nи\r")}, "Print \"две строки и \""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatStr(c.Format, c.Args), c.Expected) << c.Format;
}

TEST(Format, MistakesInAFormatAreErrors)
{
    struct TCase {
        const char* Format;
        std::vector<TFormatArg> Args;
        const char* Message;
    };
    // Each message quotes the whole format: a wrong argument type, too few arguments, an unknown
    // conversion and a trailing % are all rejected.
    const TCase cases[] = {
        {"%d", {std::string("x")}, "Неверный формат \"%d\": ожидается целое число"},
        {"%s %s", {std::string("x")}, "Неверный формат \"%s %s\": не хватает аргументов"},
        {"%q", {std::int64_t(1)}, "Неверный формат \"%q\": ожидается текст"},
        {"%y", {std::int64_t(1)}, "Неверный формат \"%y\": неизвестное преобразование %y"},
        {"end %", {}, "Неверный формат \"end %\": \"%\" в конце"},
    };
    for (const auto& c : cases) {
        try {
            FormatStr(c.Format, c.Args);
            ADD_FAILURE() << c.Format << " was accepted";
        } catch (const TError& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
}
