/*
 * Drives the library's XML exports through dlopen. A file is opened into a handle split into two
 * 32-bit halves, nodes are selected by XPath, an attribute of a selected node is read by
 * zero-based index, and the handle is closed. Errors appear as message boxes, which the library
 * prints to standard error, so Messages captures stderr around a call. Before each test the
 * fixture writes a WordML document with three w:p nodes, the last without w:name.
 */
#include "HostLibrary.h"
#include "TestSupport.h"

#include "platform/os/TempFolder.h"

#include <cstdint>
#include <gtest/gtest.h>

using namespace vardel;
namespace fs = std::filesystem;

namespace {

using TOpenFn = int32_t(const char*, int32_t*, int32_t*);
using TCloseFn = void(int32_t*, int32_t*);
using TSelectFn = int32_t(int32_t, int32_t, const char*);
using TAttributeFn = const char*(int32_t, int32_t, int32_t, const char*);

class XmlExportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pointers are filled in their member initialisers. library is declared before them,
        // so it is opened before the first Get runs.
        ASSERT_TRUE(open && close && select && attribute);
        test::WriteText(folder.Path() / "Документ.xml",
                        R"(<w:wordDocument xmlns:w="http://schemas.microsoft.com/office/word/2003/wordml"><w:body>)"
                        R"(<w:p w:name="Первый"/><w:p w:name="Второй"/><w:p/></w:body></w:wordDocument>)");
    }

    // The host's strings are CP1251.
    std::string HostPath(const std::string& cp1251Name) const { return folder.Path().string() + "/" + cp1251Name; }

    // Runs `call` and returns what the library printed to standard error (its message boxes).
    template <typename F>
    std::string Messages(F&& call)
    {
        ::testing::internal::CaptureStderr();
        call();
        return ::testing::internal::GetCapturedStderr();
    }

    test::THostLibrary library;
    TOpenFn* open = library.Get<TOpenFn>("xmlOpenFile");
    TCloseFn* close = library.Get<TCloseFn>("xmlCloseFile");
    TSelectFn* select = library.Get<TSelectFn>("xmlSelectNodes");
    TAttributeFn* attribute = library.Get<TAttributeFn>("xmlNodeGetAttribute");
    os::TTempFolder folder;
};

} // namespace

TEST_F(XmlExportsTest, OpenSelectReadClose)
{
    // "Документ.xml" in CP1251.
    const std::string file = HostPath("\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2.xml");
    int32_t low = 0, high = 0;
    // Open returns 0 and sets a handle with at least one half non-zero.
    EXPECT_EQ(open(file.c_str(), &low, &high), 0);
    ASSERT_TRUE(low != 0 || high != 0);

    EXPECT_EQ(select(low, high, "//w:p"), 3);
    // "Второй" comes back in CP1251.
    EXPECT_STREQ(attribute(low, high, 1, "w:name"), "\xC2\xF2\xEE\xF0\xEE\xE9");
    // Node 2 exists but has no w:name, so the result is an empty string with no message.
    EXPECT_STREQ(attribute(low, high, 2, "w:name"), "");

    std::string text;
    // Node 3 is past the three selected nodes (0..2). This gives an empty string plus an error
    // message.
    const std::string shown = Messages([&] { text = attribute(low, high, 3, "w:name"); });
    EXPECT_EQ(text, "");
    EXPECT_NE(shown.find("Ошибка: "), std::string::npos) << shown;

    close(&low, &high);
    // Close clears both halves through the pointers, so the host's copy of the handle becomes the
    // zero handle.
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 0);
    // A second close finds both halves 0 and does nothing.
    EXPECT_EQ(Messages([&] { close(&low, &high); }), "");
}

TEST_F(XmlExportsTest, MissingFileGivesAnEmptyDocument)
{
    const std::string file = HostPath("absent.xml");
    int32_t low = 0, high = 0;
    // A missing file is not an error: open shows nothing and returns a handle to an empty
    // document, so select finds 0 nodes.
    EXPECT_EQ(Messages([&] { open(file.c_str(), &low, &high); }), "");
    ASSERT_TRUE(low != 0 || high != 0);
    EXPECT_EQ(select(low, high, "//w:p"), 0);
    close(&low, &high);
}

TEST_F(XmlExportsTest, ZeroAndForeignHandlesAreRefused)
{
    // Zero handle: neutral results, no message.
    EXPECT_EQ(Messages([&] {
                  EXPECT_EQ(select(0, 0, "//w:p"), 0);
                  EXPECT_STREQ(attribute(0, 0, 0, "w:name"), "");
              }),
              "");

    int32_t low = 0, high = 0;
    open(HostPath("absent.xml").c_str(), &low, &high);
    // Handles the library never gave out (the other half set, garbage): an error, never a crash.
    const int32_t foreign[][2] = {{low, high + 1}, {low + 1000, high}, {-1, -1}, {0x12345678, 0x7fff}};
    for (const auto& h : foreign) {
        int32_t l = h[0], hi = h[1];
        const std::string shown = Messages([&] {
            EXPECT_EQ(select(l, hi, "//w:p"), 0);
            EXPECT_STREQ(attribute(l, hi, 0, "w:name"), "");
            close(&l, &hi);
        });
        EXPECT_EQ(l, h[0]);
        EXPECT_EQ(hi, h[1]);
        EXPECT_NE(shown.find("Неизвестный дескриптор XML-документа"), std::string::npos) << shown;
    }
    // A closed handle is not reused.
    int32_t oldLow = low, oldHigh = high;
    close(&low, &high);
    // The released handle's old halves are now unknown, so using them shows a message.
    EXPECT_NE(Messages([&] { select(oldLow, oldHigh, "//w:p"); }), "");

    // A bad expression is a message and 0 nodes.
    open(HostPath("absent.xml").c_str(), &low, &high);
    int32_t count = -1;
    // A malformed expression returns 0 and not the -1 placed in count, and the message names
    // XPath.
    EXPECT_NE(Messages([&] { count = select(low, high, "//w:p["); }).find("XPath"), std::string::npos);
    EXPECT_EQ(count, 0);
    close(&low, &high);
}
