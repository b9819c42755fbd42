/*
 * Compiles an XSD file with libxml2 into a TSchema and checks documents against it, turning
 * libxml2's messages into TXmlErrors. Messages sent through the parser or validation context go to
 * a local list by way of CollectError. A TErrorCapture that lives for the same call holds whatever
 * libxml2 reports outside that context. When a compile fails, both sets of messages are joined
 * into one TError. CompiledSchema keeps compiled sets in a process-wide map under a mutex, so each
 * file is compiled once and then shared read-only.
 */
#include "platform/xml/Schema.h"

#include "platform/os/Error.h"
#include "platform/xml/Document.h"
#include "platform/xml/ErrorCapture.h"

#include <libxml/uri.h>
#include <libxml/schemasInternals.h>
#include <libxml/xmlschemas.h>

#include <map>
#include <mutex>

namespace vardel::xml {

namespace {

// Only this many compiler messages go into the TError text; any further messages are dropped.
constexpr size_t kReportedCompileErrors = 5;

// One deleter serves the three libxml2 objects held by unique_ptr here, and each object is freed
// with its own libxml2 call.
struct TSchemaFree {
    void operator()(xmlSchemaParserCtxt* p) const { xmlSchemaFreeParserCtxt(p); }
    void operator()(xmlSchemaValidCtxt* p) const { xmlSchemaFreeValidCtxt(p); }
    void operator()(xmlChar* p) const { xmlFree(p); }
};

void CollectError(void* context, xmlErrorPtr error) { TErrorCapture::Collect(context, error); }

std::string CompileFailure(const std::filesystem::path& file, const TXmlErrors& errors)
{
    std::string text = "Не удалось загрузить схему \"" + file.string() + "\".";
    for (size_t i = 0; i < errors.size() && i < kReportedCompileErrors; ++i)
        text += "\n" + errors[i].Message;
    return text;
}

} // namespace

TSchema::TSchema(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw TError("Не найден файл схемы \"" + file.string() + "\".");

    TErrorCapture capture;
    // As a URI, so that includes resolve also under folder names with blanks or Cyrillic letters.
    const std::string path = std::filesystem::absolute(file).string();
    std::unique_ptr<xmlChar, TSchemaFree> uri(xmlPathToURI(reinterpret_cast<const xmlChar*>(path.c_str())));
    std::unique_ptr<xmlSchemaParserCtxt, TSchemaFree> parser(
        xmlSchemaNewParserCtxt(uri ? reinterpret_cast<const char*>(uri.get()) : path.c_str()));
    if (!parser)
        throw std::bad_alloc();
    TXmlErrors errors;
    xmlSchemaSetParserStructuredErrors(parser.get(), &CollectError, &errors);
    schema_ = xmlSchemaParse(parser.get());
    if (!schema_) {
        // The context's structured messages come first, then those the capture took;
        // CompileFailure keeps the first five of the joined list.
        TXmlErrors all = errors;
        all.insert(all.end(), capture.Errors().begin(), capture.Errors().end());
        throw TError(CompileFailure(file, all));
    }
    if (schema_->targetNamespace)
        targetNamespace_ = reinterpret_cast<const char*>(schema_->targetNamespace);
}

TSchema::~TSchema()
{
    if (schema_)
        xmlSchemaFree(schema_);
}

TXmlErrors TSchema::Validate(const TDocument& document) const
{
    TErrorCapture capture;
    std::unique_ptr<xmlSchemaValidCtxt, TSchemaFree> validator(xmlSchemaNewValidCtxt(schema_));
    if (!validator)
        throw std::bad_alloc();
    TXmlErrors errors;
    xmlSchemaSetValidStructuredErrors(validator.get(), &CollectError, &errors);
    const int rc = xmlSchemaValidateDoc(validator.get(), document.Raw());
    // A nonzero result with no message still yields one entry, so an empty list always means
    // valid; a negative result marks a failure inside libxml2 rather than an invalid document.
    if (rc != 0 && errors.empty())
        errors.push_back({0, rc < 0 ? "Внутренняя ошибка проверки по схеме." : "Документ не соответствует схеме."});
    return errors;
}

std::shared_ptr<const TSchema> CompiledSchema(const std::filesystem::path& file)
{
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::shared_ptr<const TSchema>> cache;

    // The key is absolute and lexically normal, so "a/../s.xsd" and "s.xsd" from the same working
    // folder share one entry.
    const std::filesystem::path key = std::filesystem::absolute(file).lexically_normal();
    // The lock is held while compiling, so two threads never compile the same file at once.
    std::lock_guard lock(mutex);
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    // If the constructor throws, nothing is emplaced and the TError passes out through the lock
    // guard, so a later call compiles again.
    auto schema = std::make_shared<const TSchema>(key);
    cache.emplace(key, schema);
    return schema;
}

} // namespace vardel::xml
