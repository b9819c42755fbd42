/*
 * Tests the XML schema wrapper: it compiles the cadastral-plan schema from the shared test data
 * and validates the sample extracts against it, collects every validation error with its line,
 * reports a missing or broken schema with its path, accepts folders named with blanks and Cyrillic
 * letters, and never connects to a host named by a remote import or a DTD. ValidateFile loads a
 * document and returns either its load errors or, once it has loaded, the schema's validation
 * errors. TListener waits on the loopback interface so that any attempt to connect shows up in the
 * last test.
 */
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"
#include "platform/xml/Document.h"
#include "platform/xml/Schema.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

using namespace vardel;
using namespace vardel::xml;
namespace fs = std::filesystem;

namespace {

// Both paths are relative to test::SharedDir(); the tests that need them are guarded by
// VARDEL_REQUIRE_SHARED.
const fs::path kKptSchema = "schemas/KPT_v10/KPT/KPT_v10.xsd";
const fs::path kKptSample = "samples/extracts/kpt10_21_02_010107.xml";

TXmlErrors ValidateFile(const TSchema& schema, const fs::path& file)
{
    TDocument doc;
    TXmlErrors errors;
    // A file that fails to load returns its load errors and is never validated, so one list holds
    // both kinds of failure.
    if (!doc.Load(file, &errors))
        return errors;
    return schema.Validate(doc);
}

} // namespace

TEST(XmlSchema, RealExtractsOfTheCadastralPlanAreValid)
{
    VARDEL_REQUIRE_SHARED(kKptSchema);
    auto schema = CompiledSchema(test::SharedDir() / kKptSchema);
    EXPECT_EQ(schema->TargetNamespace(), "urn://x-artefacts-rosreestr-ru/outgoing/kpt/10.0.1");
    int files = 0;
    // Only files whose names start with "kpt10_" count; other samples in the folder are skipped.
    for (const auto& entry : fs::directory_iterator(test::SharedDir() / "samples/extracts")) {
        if (!entry.path().filename().string().starts_with("kpt10_"))
            continue;
        ++files;
        TXmlErrors errors = ValidateFile(*schema, entry.path());
        // gtest evaluates the streamed message only when the expectation fails, so errors.front()
        // is reached only on a non-empty list.
        EXPECT_TRUE(errors.empty()) << entry.path() << ": " << errors.front().Message;
    }
    // Exactly five matching samples are expected, so a file added to or removed from the folder
    // shows up here.
    EXPECT_EQ(files, 5);
    // Compiled once: the same set comes back for the same file, however it is spelled.
    EXPECT_EQ(CompiledSchema(test::SharedDir() / "schemas/KPT_v10/KPT/../KPT/KPT_v10.xsd"), schema);
}

TEST(XmlSchema, CollectsEveryError)
{
    VARDEL_REQUIRE_SHARED(kKptSample);
    os::TTempFolder dir;
    // Twelve ordinates with a coordinate that is not a number.
    std::string text = test::ReadText(test::SharedDir() / kKptSample);
    int changed = 0;
    // The pattern includes the leading blank and takes only digits and dots, so X="12.5" matches
    // and an already replaced X="abc" never does.
    const std::regex x(R"( X="[0-9.]+")");
    std::string out;
    auto begin = std::sregex_iterator(text.begin(), text.end(), x);
    size_t last = 0;
    // The loop stops after twelve matches; every later X attribute is copied unchanged by the
    // final substr.
    for (auto it = begin; it != std::sregex_iterator() && changed < 12; ++it, ++changed) {
        // Copies the text between the previous match and this one, then the replacement; for a
        // match at position 40 with last at 10, this appends characters 10..39 and then `
        // X="abc"`.
        out += text.substr(last, static_cast<size_t>(it->position()) - last) + " X=\"abc\"";
        last = static_cast<size_t>(it->position() + it->length());
    }
    out += text.substr(last);
    // Guards against a sample holding fewer than twelve X attributes, which would make the error
    // count meaningless.
    ASSERT_EQ(changed, 12);
    test::WriteText(dir.Path() / "bad.xml", out);

    TXmlErrors errors = ValidateFile(*CompiledSchema(test::SharedDir() / kKptSchema), dir.Path() / "bad.xml");
    // Exactly twelve errors means validation continued past the first bad value and reported each
    // one once.
    ASSERT_EQ(errors.size(), 12u);
    for (const TXmlError& e : errors) {
        EXPECT_GT(e.Line, 0);
        EXPECT_NE(e.Message.find("'abc'"), std::string::npos) << e.Message;
        // No message may end with a newline.
        EXPECT_NE(e.Message.back(), '\n');
    }
}

TEST(XmlSchema, MissingOrBrokenSchemaIsAnErrorNamingTheFile)
{
    os::TTempFolder dir;
    test::WriteText(dir.Path() / "broken.xsd",
                    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element/>");
    // The include names a file that does not exist, and the element refers to a type that is
    // defined nowhere.
    test::WriteText(dir.Path() / "noinclude.xsd",
                    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:include schemaLocation=\"gone.xsd\"/>"
                    "<xs:element name=\"r\" type=\"Gone\"/></xs:schema>");
    // Each of the three cases must throw TError, and its text must contain the full path of the
    // schema file.
    for (const char* name : {"missing.xsd", "broken.xsd", "noinclude.xsd"}) {
        const fs::path file = dir.Path() / name;
        try {
            CompiledSchema(file);
            ADD_FAILURE() << name << " compiled";
        } catch (const TError& e) {
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
    }
    // The lambda returns the text of the error thrown by the TSchema constructor, or an empty
    // string when nothing is thrown, so a constructor that does not throw fails the find.
    EXPECT_NE(std::string([&] {
                  try {
                      TSchema s(dir.Path() / "missing.xsd");
                  } catch (const TError& e) {
                      return std::string(e.what());
                  }
                  return std::string();
              }())
                  .find("Не найден файл схемы"),
              std::string::npos);
}

TEST(XmlSchema, SchemaUnderFolderWithBlanksAndCyrillicLetters)
{
    VARDEL_REQUIRE_SHARED(kKptSchema);
    os::TTempFolder dir;
    // The copy goes under a folder whose name holds a blank and Cyrillic letters, so the schema
    // and its includes are opened through such a path.
    const fs::path copy = dir.Path() / "Схемы с пробелом" / "KPT_v10";
    fs::create_directories(copy);
    fs::copy(test::SharedDir() / "schemas/KPT_v10", copy, fs::copy_options::recursive);
    // The schema is built directly instead of through CompiledSchema, so this copy is compiled on
    // its own.
    TSchema schema(copy / "KPT" / "KPT_v10.xsd");
    EXPECT_TRUE(ValidateFile(schema, test::SharedDir() / kKptSample).empty());
}

namespace {

// A listening socket on the loopback interface that tells whether anybody knocked.
class TListener {
public:
    // Binding to port 0 lets the system pick a free port; getsockname then reads the chosen port
    // back.
    TListener()
    {
        // SOCK_NONBLOCK makes accept return at once, so Knocked never waits for a connection.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // Any failing step reports a test failure instead of throwing; port_ is still read from
        // whatever address holds.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 4) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no loopback listener";
        port_ = ntohs(address.sin_port);
    }
    ~TListener() { ::close(fd_); }
    std::string Url(const std::string& file) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + file; }
    bool Knocked() const
    {
        // Returns true only when a connection is already pending; with no pending connection the
        // non-blocking accept fails and the answer is false.
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client >= 0)
            ::close(client);
        return client >= 0;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace

TEST(XmlSchema, NeitherDocumentsNorSchemasReachTheNetwork)
{
    TListener listener;
    os::TTempFolder dir;
    // The import points at the listener, so fetching that schema over HTTP would leave a pending
    // connection.
    test::WriteText(dir.Path() / "remote.xsd",
                    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:r=\"urn:remote\">"
                    "<xs:import namespace=\"urn:remote\" schemaLocation=\"" + listener.Url("remote.xsd") + "\"/>"
                    "<xs:element name=\"doc\" type=\"xs:string\"/></xs:schema>");
    // The schema must compile even though the imported location is never read.
    TSchema schema(dir.Path() / "remote.xsd");

    TDocument doc;
    // The SYSTEM identifier points at the listener as well; the document has to load without
    // fetching the DTD.
    ASSERT_TRUE(doc.LoadXml("<!DOCTYPE doc SYSTEM \"" + listener.Url("doc.dtd") + "\"><doc>text</doc>"));
    EXPECT_TRUE(schema.Validate(doc).empty());
    // A single check after both loads catches a connection from either the schema or the document.
    EXPECT_FALSE(listener.Knocked());
}
