#include "reports/u_output.h"

#include "platform/office/Docx.h"
#include "platform/xml/Document.h"
#include "reports/u_xmlreport.h"

namespace vardel {

TDocumentFiles WriteDocumentFiles(TXmlReport& document, const std::filesystem::path& xml, bool pdf)
{
    TDocumentFiles files {xml, std::filesystem::path(xml).replace_extension(".docx"), {}};
    document.Finish();
    document.Root()->Save(files.Xml);
    // the office suite never reads the 2003 format itself: it loses picture sizes, page sizes and bookmarks
    office::WriteDocx(*document.Root(), files.Docx);
    if (pdf) {
        files.Pdf = std::filesystem::path(xml).replace_extension(".pdf");
        office::ConvertToPdf(files.Docx, files.Pdf);
    }
    return files;
}

} // namespace vardel
