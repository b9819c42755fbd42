#pragma once

#include <string>
#include <string_view>

namespace vardel::os {

// The system's "ANSI code page": the 8-bit encoding of host strings, log files, list files and
// MIF exchange files. Text inside the module is UTF-8. Default "CP1251"; the environment
// variable VARDEL_ANSI_CODEPAGE names another one (an iconv name), read on first use.
std::string AnsiCodePage();
void SetAnsiCodePage(std::string name);

// UTF-8 -> ANSI. A character the code page lacks becomes "?"; U+0080..U+009F become the byte
// of the same value, so that text read from ANSI always converts back unchanged.
std::string ToAnsi(std::string_view utf8);

// ANSI -> UTF-8. A byte the code page leaves undefined (0x98 in CP1251) becomes the C1 control
// character of the same value, as the Windows converters do.
std::string FromAnsi(std::string_view ansi);

// Converts between two arbitrary iconv encodings, failing with TError on the first character
// that cannot be converted.
std::string Convert(std::string_view text, const char* from, const char* to);

} // namespace vardel::os
