/*
 * Gives one SQLite connection a Unicode collation that ignores case, plus LIKE, case-conversion
 * and as_text functions that work on all of Unicode rather than only ASCII. RegisterTextFunctions
 * opens one ICU collator and hands it to SQLite with the collation, then registers each scalar
 * function for UTF-8 as deterministic; the first registration SQLite refuses throws and stops the
 * rest. Like folds both pattern and text with os::FoldCase, decodes them to code points and runs a
 * backtracking wildcard match. Each function leaves its result unset when an argument is Null,
 * which SQLite returns as Null.
 */
#include "platform/db/SqlFunctions.h"

#include "platform/db/SqlTranslator.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/utf8.h>

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace vardel::db {

namespace {

// One ICU collator per connection, freed by SQLite when the connection closes.
UCollator* OpenCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    // The empty locale name selects the root collation, which is the same for every user whatever
    // the system language.
    UCollator* collator = ucol_open("", &status); // the root order: Latin before Cyrillic, Ё beside Е
    if (U_FAILURE(status))
        throw TError(std::string("Не удалось создать правило сравнения строк: ") + u_errorName(status));
    ucol_setStrength(collator, UCOL_SECONDARY); // letters and accents count, case does not
    return collator;
}

// SQLite's collation callback: the arguments are not NUL-terminated, so both byte lengths are
// passed on to ICU. ICU returns -1, 0 or 1. If ICU reports an error, the raw bytes are compared
// instead, so the order stays defined and the same on every call.
int CompareText(void* context, int lengthA, const void* a, int lengthB, const void* b)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = ucol_strcollUTF8(static_cast<UCollator*>(context), static_cast<const char*>(a),
                                                     lengthA, static_cast<const char*>(b), lengthB, &status);
    if (U_FAILURE(status)) {
        const std::string_view left(static_cast<const char*>(a), static_cast<size_t>(lengthA));
        const std::string_view right(static_cast<const char*>(b), static_cast<size_t>(lengthB));
        return left.compare(right);
    }
    return result;
}

void CloseCollator(void* context) { ucol_close(static_cast<UCollator*>(context)); }

// Decodes UTF-8 into one char32_t per code point. U8_NEXT reports an ill-formed sequence with a
// negative value, and that becomes U+FFFD. For example, "a\xFFb" decodes to 'a', U+FFFD, 'b'.
std::u32string CodePoints(std::string_view utf8)
{
    std::u32string out;
    int32_t i = 0;
    const int32_t length = static_cast<int32_t>(utf8.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        out.push_back(c < 0 ? 0xFFFD : static_cast<char32_t>(c));
    }
    return out;
}

// "%" any run of characters, "_" one character, `escape` makes the next character literal.
bool Matches(const std::u32string& pattern, const std::u32string& text, char32_t escape)
{
    // Greedy match with one backtrack point. starP is the pattern index just after the latest "%",
    // and starT is where that "%" began taking text. On a mismatch the "%" takes one more
    // character and matching resumes. Trace of "a%c" against "abc": 'a' matches; "%" sets starP=2
    // and starT=1; 'c' against 'b' fails, so p=2 and t=2; 'c' matches; p ends at 3, the pattern
    // size, so the result is true.
    size_t p = 0;
    size_t t = 0;
    size_t starP = std::u32string::npos;
    size_t starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == U'%') {
            starP = ++p;
            starT = t;
            continue;
        }
        if (p < pattern.size()) {
            char32_t want = pattern[p];
            size_t step = 1;
            bool any = want == U'_';
            // An escape followed by any character matches that character literally, so with '\' as
            // escape "\_" matches only "_". An escape at the very end of the pattern is compared
            // as an ordinary character. escape is 0 when there is no ESCAPE clause.
            if (escape && want == escape && p + 1 < pattern.size()) {
                want = pattern[p + 1];
                step = 2;
                any = false;
            }
            if (any || want == text[t]) {
                p += step;
                ++t;
                continue;
            }
        }
        // Reaching this line means a mismatch, or pattern exhausted with text left over. With no
        // "%" seen yet, nothing can absorb the extra text.
        if (starP == std::u32string::npos) return false;
        p = starP;
        t = ++starT;
    }
    while (p < pattern.size() && pattern[p] == U'%') ++p;
    return p == pattern.size();
}

std::string_view TextArg(sqlite3_value* value)
{
    // sqlite3_value_text converts numbers to text and must be called before sqlite3_value_bytes,
    // so the byte count is the count of that text. The view points into SQLite's buffer and is
    // valid only during this call. A Null value gives an empty view.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(value))) : std::string_view();
}

void Like(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    // SQLite calls like(pattern, text) for "text LIKE pattern", so argv[0] is the pattern. A Null
    // escape is not tested here; it decodes to zero characters and is rejected below.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) return;
    char32_t escape = 0;
    if (argc == 3) {
        const std::u32string text = CodePoints(TextArg(argv[2]));
        if (text.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = text[0];
    }
    try {
        // Folding happens before decoding, so "%ЁЛКА%" and "ёлка" compare as equal. The escape
        // character itself is not folded.
        const std::u32string pattern = CodePoints(os::FoldCase(TextArg(argv[0])));
        const std::u32string text = CodePoints(os::FoldCase(TextArg(argv[1])));
        sqlite3_result_int(context, Matches(pattern, text, escape) ? 1 : 0);
    } catch (const std::exception& e) {
        sqlite3_result_error(context, e.what(), -1);
    }
}

// One callback body serves both conversions; the template parameter picks os::UpperCase or
// os::LowerCase at compile time. SQLITE_TRANSIENT makes SQLite copy the text before the local
// string is destroyed.
template <std::string (*Convert)(std::string_view)>
void ChangeCase(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    try {
        const std::string text = Convert(TextArg(argv[0]));
        sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    } catch (const std::exception& e) {
        sqlite3_result_error(context, e.what(), -1);
    }
}

// The text of a value as "&" joins it in Access: Null is empty, a real number has no
// trailing ".0".
void AsText(sqlite3_context* context, int, sqlite3_value** argv)
{
    // Integers, text and blobs fall to the default branch and go through SQLite's own text
    // conversion.
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: sqlite3_result_text(context, "", 0, SQLITE_STATIC); return;
    case SQLITE_FLOAT: {
        // std::to_chars writes the shortest text that reads back as the same double, so 2.0 gives
        // "2" and 0.1 gives "0.1". 64 bytes is more than enough for any double.
        char text[64];
        const auto result = std::to_chars(text, text + sizeof text, sqlite3_value_double(argv[0]));
        sqlite3_result_text(context, text, static_cast<int>(result.ptr - text), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const std::string_view text = TextArg(argv[0]);
        sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    }
}

// Turns a refused registration into TError, naming what was being registered and quoting SQLite's
// message.
void Check(sqlite3* db, int rc, const char* what)
{
    if (rc != SQLITE_OK) throw TError(std::string("Не удалось зарегистрировать ") + what + ": " + sqlite3_errmsg(db));
}

} // namespace

void RegisterTextFunctions(sqlite3* db)
{
    UCollator* collator = OpenCollator();
    // SQLite frees a registered collator with the connection, but not one it refused.
    const int rc = sqlite3_create_collation_v2(db, kTextCollation, SQLITE_UTF8, collator, CompareText, CloseCollator);
    // After a refusal SQLite does not take the collator, so it is closed here before Check throws.
    if (rc != SQLITE_OK) CloseCollator(collator);
    Check(db, rc, "правило сравнения строк");
    // SQLITE_DETERMINISTIC lets SQLite use these functions in index expressions and evaluate a
    // call with constant arguments only once.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // Both arities are needed: two arguments for plain LIKE and three for LIKE ... ESCAPE.
    // Registering the name "like" replaces SQLite's built-in like for this connection.
    Check(db, sqlite3_create_function_v2(db, "like", 2, flags, nullptr, Like, nullptr, nullptr, nullptr), "LIKE");
    Check(db, sqlite3_create_function_v2(db, "like", 3, flags, nullptr, Like, nullptr, nullptr, nullptr), "LIKE");
    Check(db, sqlite3_create_function_v2(db, "as_text", 1, flags, nullptr, AsText, nullptr, nullptr, nullptr),
          "as_text");
    // UCase and LCase are Access names for the same functions; translated definitions write upper
    // and lower instead.
    for (const char* name : {"ucase", "upper"})
        Check(db,
              sqlite3_create_function_v2(db, name, 1, flags, nullptr, ChangeCase<os::UpperCase>, nullptr, nullptr,
                                         nullptr),
              name);
    for (const char* name : {"lcase", "lower"})
        Check(db,
              sqlite3_create_function_v2(db, name, 1, flags, nullptr, ChangeCase<os::LowerCase>, nullptr, nullptr,
                                         nullptr),
              name);
}

} // namespace vardel::db
