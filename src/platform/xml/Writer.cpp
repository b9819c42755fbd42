/*
 * Builds XML text straight into a string. Start writes "<name" and leaves the start tag open so
 * that Attribute can append to it; the next Text, child Start or End closes it. open_ is a stack
 * of element names: End uses it to write the closing tag, and Take uses it to refuse a document
 * with elements still open.
 */
#include "platform/xml/Writer.h"

#include "platform/os/Error.h"

namespace vardel::xml {

namespace {

// The character references of what may not stand as itself; in an attribute the white space that a
// reader would normalise to blanks is kept by reference too.
void AppendEscaped(std::string& out, std::string_view text, bool attribute)
{
    // plain marks where the current run of characters that need no reference starts; each run is
    // copied whole.
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* reference = nullptr;
        switch (text[i]) {
        case '&': reference = "&amp;"; break;
        case '<': reference = "&lt;"; break;
        case '>': reference = "&gt;"; break;
        // A carriage return always becomes a reference. In an attribute, a quote, a line feed and
        // a tab do too, so the value a"b plus a line feed plus c becomes a&quot;b&#10;c; in text
        // those three stand as themselves.
        case '\r': reference = "&#13;"; break;
        case '"': reference = attribute ? "&quot;" : nullptr; break;
        case '\n': reference = attribute ? "&#10;" : nullptr; break;
        case '\t': reference = attribute ? "&#9;" : nullptr; break;
        default: break;
        }
        if (!reference) continue;
        out.append(text.substr(plain, i - plain));
        out.append(reference);
        plain = i + 1;
    }
    out.append(text.substr(plain));
}

} // namespace

TWriter::TWriter() : out_("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") {}

void TWriter::CloseStartTag()
{
    if (startTagOpen_) out_ += '>';
    startTagOpen_ = false;
}

void TWriter::Start(std::string_view name)
{
    CloseStartTag();
    out_ += '<';
    out_.append(name);
    open_.emplace_back(name);
    startTagOpen_ = true;
}

void TWriter::Attribute(std::string_view name, std::string_view value)
{
    if (!startTagOpen_) throw TError("Атрибут XML \"" + std::string(name) + "\" записывается вне открывающего тега.");
    out_ += ' ';
    out_.append(name);
    out_ += "=\"";
    AppendEscaped(out_, value, true);
    out_ += '"';
}

void TWriter::Text(std::string_view text)
{
    CloseStartTag();
    AppendEscaped(out_, text, false);
}

void TWriter::End()
{
    if (open_.empty()) throw TError("Закрывается элемент XML, который не был открыт.");
    // A start tag that is still open means nothing was written inside the element, so it is closed
    // as "<x/>".
    if (startTagOpen_) {
        out_ += "/>";
        startTagOpen_ = false;
    } else {
        out_ += "</";
        out_ += open_.back();
        out_ += '>';
    }
    open_.pop_back();
}

std::string TWriter::Take()
{
    if (!open_.empty()) throw TError("Элемент XML \"" + open_.back() + "\" не закрыт.");
    // Moves the text out, so the writer is left empty after this call.
    return std::move(out_);
}

} // namespace vardel::xml
