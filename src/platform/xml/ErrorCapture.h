// Internal to the XML layer: not for use outside src/platform/xml.
#pragma once

#include "platform/xml/XmlError.h"

#include <libxml/xmlerror.h>

#include <string>

namespace vardel::xml {

// For its lifetime, collects the messages libxml2 raises on this thread instead of printing them
// to standard error. Warnings are dropped; errors are kept in the order raised.
class TErrorCapture {
public:
    TErrorCapture();
    ~TErrorCapture();
    TErrorCapture(const TErrorCapture&) = delete;
    TErrorCapture& operator=(const TErrorCapture&) = delete;

    const TXmlErrors& Errors() const { return errors_; }
    TXmlErrors Take() { return std::move(errors_); }
    // The messages joined by line breaks; `fallback` when there are none.
    std::string Text(const std::string& fallback) const;

    // Structured-error callback appending to the TXmlErrors at `context`; also usable on its own
    // for the contexts that take a handler of their own (schema parser and validator).
    static void Collect(void* context, xmlErrorPtr error);

private:
    TXmlErrors errors_;
    xmlStructuredErrorFunc previousStructured_;
    void* previousStructuredContext_;
    xmlGenericErrorFunc previousGeneric_;
    void* previousGenericContext_;
};

} // namespace vardel::xml
