/*
 * Writes a finished report as WordprocessingML 2003 XML, as .docx and optionally as PDF. It also
 * shows a built report by copying it to its target and opening a .docx made from the copy.
 */
#include "reports/u_output.h"

#include "common/u_messages.h"
#include "common/u_viewfiles.h"
#include "platform/office/Docx.h"
#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "platform/xml/Document.h"
#include "reports/u_xmlreport.h"

#include <exception>

namespace vardel {

TDocumentFiles WriteDocumentFiles(TXmlReport& document, const std::filesystem::path& xml, bool pdf)
{
    // The .docx path is the xml path with its extension replaced, so "plan.xml" gives "plan.docx";
    // Pdf stays empty unless a PDF is asked for.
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

std::optional<TDocumentFiles> ShowDocument(ui::TWindowHandle owner, const std::filesystem::path& report,
                                           const std::filesystem::path& target)
{
    std::error_code error;
    // A missing report and a failed status check both return nullopt without a message.
    if (!std::filesystem::is_regular_file(report, error)) return std::nullopt;
    try {
        // Only a TError from the copy is reported as a locked target; any other exception leaves
        // this function.
        os::CopyFileReplacing(report, target);
    } catch (const TError&) {
        ShowMessage(owner, "Файл \"" + target.string() + "\" используется другим приложением.", kCaptionError);
        return std::nullopt;
    }
    try {
        TDocumentFiles files {target, std::filesystem::path(target).replace_extension(".docx"), {}};
        xml::TDocument document;
        // A load failure becomes a TError so that the catch below shows it like any other failure.
        if (!document.Load(files.Xml))
            throw TError("Файл \"" + files.Xml.string() + "\" - не документ XML: показать его нельзя.");
        office::WriteDocx(document, files.Docx);
        ShellOpen(owner, files.Docx);
        return files;
    } catch (const std::exception& e) {
        ShowMessage(owner, e.what(), kCaptionError);
        return std::nullopt;
    }
}

} // namespace vardel
