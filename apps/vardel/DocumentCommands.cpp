// A printed document of the module as files: the WordprocessingML 2003 document with its DOCX and PDF.
#include "Commands.h"

#include "platform/os/Error.h"
#include "reports/u_output.h"
#include "reports/u_xmlreport.h"

#include <cstdio>
#include <filesystem>

namespace vardel::app {

namespace {

int DocumentCommand(const TCommandLine& line)
{
    const std::string file = line.Positional().front();
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) throw TError("Файл \"" + file + "\" не найден.");
    bool noBody = false;
    TXmlReport document(file, noBody);
    if (noBody) throw TError("Файл \"" + file + "\" - не документ WordprocessingML 2003 (нет w:wordDocument/w:body).");
    const TDocumentFiles files = WriteDocumentFiles(document, file, line.Has("pdf"));
    for (const auto& written : {files.Xml, files.Docx, files.Pdf})
        if (!written.empty()) std::printf("%s\n", written.string().c_str());
    return 0;
}

} // namespace

void AddDocumentCommands(std::vector<TCommand>& commands)
{
    commands.push_back({"document", "документ WordprocessingML 2003 в DOCX и PDF",
                        {{{"pdf", "", "и PDF (офисный пакет LibreOffice в фоновом режиме)", TValueKind::vkFlag}},
                         {"FILE", "документ .xml (технический план, декларация, акт обследования)", 1, 1}},
                        "Рядом с FILE пишутся FILE.docx и с --pdf FILE.pdf; печатаются имена файлов.",
                        DocumentCommand});
}

} // namespace vardel::app
