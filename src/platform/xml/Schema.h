#pragma once

#include "platform/xml/XmlError.h"

#include <filesystem>
#include <memory>
#include <string>

struct _xmlSchema;

namespace vardel::xml {

class TDocument;

// A compiled XSD 1.0 schema set: the main file with everything it includes and imports (local
// files only; nothing is fetched from the network).
class TSchema {
public:
    // Throws TError naming the file when it is missing or does not compile (with the compiler's
    // first messages).
    explicit TSchema(const std::filesystem::path& file);
    ~TSchema();
    TSchema(const TSchema&) = delete;
    TSchema& operator=(const TSchema&) = delete;

    const std::string& TargetNamespace() const { return targetNamespace_; }

    // Every error of the document against the schema, in document order; empty when valid.
    TXmlErrors Validate(const TDocument& document) const;

private:
    _xmlSchema* schema_ = nullptr;
    std::string targetNamespace_;
};

// The schema set of `file`, compiled on first use and then reused for the life of the process
// (keyed by the absolute path). A set that fails to compile is not kept; the TError is rethrown.
std::shared_ptr<const TSchema> CompiledSchema(const std::filesystem::path& file);

} // namespace vardel::xml
