/*
 * Starts libxml2 once per process and, for the lifetime of a TErrorCapture, routes its error
 * reports into a list. The constructor saves the current structured and generic handlers, then
 * installs Collect with the capture's own list as context. The destructor restores the saved
 * handlers, so nested captures must end in the reverse order of their start.
 */
#include "platform/xml/ErrorCapture.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xmlIO.h>

#include <mutex>

namespace vardel::xml {

void InitLibrary()
{
    static std::once_flag once;
    // std::call_once runs the setup a single time even when several threads call it.
    std::call_once(once, [] {
        xmlInitParser();
        // The default loader follows http and ftp addresses; this one refuses them, so neither a
        // document nor a schema import can make the module reach out to the network.
        xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
    });
}

namespace {

// Swallows libxml2's printf-style generic messages so none reach standard error.
void IgnoreGeneric(void*, const char*, ...) {}

// Strips trailing newlines, carriage returns and spaces, so "bad\n" becomes "bad"; a null message
// gives an empty string.
std::string TrimmedMessage(const char* message)
{
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

TErrorCapture::TErrorCapture()
    : previousStructured_(xmlStructuredError),
      previousStructuredContext_(xmlStructuredErrorContext),
      previousGeneric_(xmlGenericError),
      previousGenericContext_(xmlGenericErrorContext)
{
    InitLibrary();
    xmlSetStructuredErrorFunc(&errors_, &TErrorCapture::Collect);
    xmlSetGenericErrorFunc(nullptr, &IgnoreGeneric);
}

TErrorCapture::~TErrorCapture()
{
    xmlSetStructuredErrorFunc(previousStructuredContext_, previousStructured_);
    xmlSetGenericErrorFunc(previousGenericContext_, previousGeneric_);
}

void TErrorCapture::Collect(void* context, xmlErrorPtr error)
{
    // Warnings rank below XML_ERR_ERROR and are dropped, as is a report with no context or no
    // error.
    if (!context || !error || error->level < XML_ERR_ERROR)
        return;
    static_cast<TXmlErrors*>(context)->push_back({error->line, TrimmedMessage(error->message)});
}

std::string TErrorCapture::Text(const std::string& fallback) const
{
    if (errors_.empty())
        return fallback;
    std::string text;
    for (const TXmlError& error : errors_) {
        if (!text.empty())
            text += "\n";
        text += error.Message;
    }
    return text;
}

} // namespace vardel::xml
