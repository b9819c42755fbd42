#pragma once

#include "platform/ui/UiServices.h"

#include <filesystem>
#include <optional>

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

// Shows a built document as the document windows do: `report` (the build's "report.xml") is copied over
// `target` (the project's "…_Технический план.xml" and the like), the .docx is written beside the target and
// opened with the desktop's program for it (or its path printed where there is no display). Nothing happens
// when `report` is not there. A target the copy cannot replace gives "Файл \"…\" используется другим
// приложением." and any other failure its own message, both "Ошибка" in a box owned by `owner`; nullopt then.
std::optional<TDocumentFiles> ShowDocument(ui::TWindowHandle owner, const std::filesystem::path& report,
                                           const std::filesystem::path& target);

} // namespace vardel
