#pragma once

#include <filesystem>

namespace vardel {

class TXmlReport;

// Where an assembled document went: the WordprocessingML 2003 file as the word processor opens it, the
// same as .docx beside it, and its PDF (empty when none was asked for).
struct TDocumentFiles {
    std::filesystem::path Xml, Docx, Pdf;
};

// Finishes `document` (its last section becomes the body's own) and writes it as `xml`, then beside it the
// .docx and, with `pdf`, the PDF made from the .docx by the office suite. Each file is written aside and
// renamed into place. Throws TError naming what could not be written; the files written before stay.
TDocumentFiles WriteDocumentFiles(TXmlReport& document, const std::filesystem::path& xml, bool pdf);

} // namespace vardel
