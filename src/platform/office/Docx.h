#pragma once

#include <chrono>
#include <filesystem>

namespace vardel::xml {
class TDocument;
}

namespace vardel::office {

// Writes the WordprocessingML 2003 document `wordml` as an Office Open XML document (.docx) `docx`: the
// subset the printed documents use — paragraphs and runs with their properties, tables with widths and
// merged cells, section breaks with their own page size and orientation, headers and footers, styles,
// bookmarks, simple fields, and pictures (VML with Base64 data) at their size. What lies outside that subset
// is left out, never written half. The file is written beside its place and renamed into it. Throws TError.
void WriteDocx(const xml::TDocument& wordml, const std::filesystem::path& docx);

// Converts `docx` to the PDF `pdf` with the office suite in headless mode (LibreOffice's `soffice`), with a
// private profile folder, ended with its process group when `limit` runs out. Throws TError naming the
// reason: the office suite is missing, it failed, it took too long, or it wrote no PDF.
void ConvertToPdf(const std::filesystem::path& docx, const std::filesystem::path& pdf,
                  std::chrono::seconds limit = std::chrono::seconds(120));

} // namespace vardel::office
