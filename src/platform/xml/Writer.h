#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vardel::xml {

// Writes an XML document as text, element by element, without building a tree: for documents that are
// made once and only serialised. Names are written as given (the caller declares its prefixes on the
// root with Attribute("xmlns:…")); values and texts are escaped, so any text stays text.
class TWriter {
public:
    // Starts with the XML declaration (UTF-8, standalone).
    TWriter();

    void Start(std::string_view name);
    // An attribute of the element started last; only before its first child or text.
    void Attribute(std::string_view name, std::string_view value);
    void Text(std::string_view text);
    // Closes the element started last and not closed yet ("<x/>" when it got nothing).
    void End();

    // The document written; every element must be closed. Throws TError otherwise.
    std::string Take();

private:
    void CloseStartTag();

    std::string out_;
    std::vector<std::string> open_;
    bool startTagOpen_ = false;
};

} // namespace vardel::xml
