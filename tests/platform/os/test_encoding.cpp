#include "platform/os/Encoding.h"

#include <gtest/gtest.h>

using namespace vardel::os;

namespace {

struct TAnsiCase {
    const char* Utf8;
    const char* Ansi;   // CP1251 bytes
};

// Every character the host sends in CP1251 comes back unchanged, including the byte CP1251 leaves
// undefined; a character CP1251 lacks becomes "?".
const TAnsiCase kRoundTrips[] = {
    {"", ""},
    {"plain ASCII 123", "plain ASCII 123"},
    {"Тех_план.mdb", "\xD2\xE5\xF5_\xEF\xEB\xE0\xED.mdb"},
    {"да", "\xE4\xE0"},
    {"Ёлка ёж", "\xA8\xEB\xEA\xE0 \xB8\xE6"},
    {"№ 5 — «кв»", "\xB9 5 \x97 \xAB\xEA\xE2\xBB"},
    {"\xC2\x98", "\x98"},   // U+0098, the undefined byte
};

} // namespace

TEST(Encoding, RoundTripsThroughCp1251)
{
    for (const auto& c : kRoundTrips) {
        EXPECT_EQ(ToAnsi(c.Utf8), c.Ansi) << c.Utf8;
        EXPECT_EQ(FromAnsi(c.Ansi), c.Utf8) << c.Utf8;
    }
}

TEST(Encoding, UnmappableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(ToAnsi("a日b€"), "a?b\x88");   // € exists in CP1251, 日 does not
    EXPECT_EQ(ToAnsi("x\xFFy"), "x?y");       // malformed UTF-8
    EXPECT_EQ(ToAnsi("end\xD0"), "end?");     // cut in the middle of a character
}

TEST(Encoding, OtherCodePageCanBeSet)
{
    SetAnsiCodePage("CP866");
    EXPECT_EQ(ToAnsi("Да"), "\x84\xA0");
    SetAnsiCodePage("CP1251");
    EXPECT_EQ(ToAnsi("Да"), "\xC4\xE0");
}
