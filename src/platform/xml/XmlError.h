#pragma once

#include <string>
#include <vector>

namespace vardel::xml {

// One message of the parser, the XPath engine or the schema validator, in libxml2's own words.
struct TXmlError {
    int Line = 0;          // 0 when the message is not tied to a line
    std::string Message;   // without the trailing line break
};
using TXmlErrors = std::vector<TXmlError>;

// Prepares libxml2 once per process: parser initialisation and an entity loader that never
// reaches the network (schema imports and includes included). Every entry point of this layer
// calls it; calling it again costs nothing.
void InitLibrary();

} // namespace vardel::xml
