// A printed document of the module as files: the WordprocessingML 2003 document with its DOCX and PDF.
#include "Commands.h"

#include "ProjectMap.h"

#include "common/u_config.h"
#include "platform/db/Database.h"
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"
#include "platform/os/Text.h"
#include "reports/u_output.h"
#include "reports/u_xmlreport.h"
#include "tpdoc/f_tpdoc.h"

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

// The sections a command line asks for (all the project has, when it names none).
std::uint32_t RequestedSections(const TCommandLine& line, std::uint32_t available)
{
    if (!line.Has("sections")) return available;
    std::uint32_t mask = 0;
    const std::string list = line.Get("sections") + ",";
    for (size_t start = 0, comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1) {
        const std::string trimmed = os::Trim(list.substr(start, comma - start));
        if (trimmed.empty()) continue;
        const auto section = tpdoc::DocSectionOf(trimmed);
        if (!section)
            throw TUsageError {"--sections: неизвестный раздел \"" + trimmed + "\" (" + tpdoc::DocSectionNames() + ")"};
        if (!(available & tpdoc::Bit(*section)))
            throw TError("Раздел \"" + std::string(tpdoc::DocSectionName(*section)) +
                         "\" нельзя создать: в проекте нет его данных или окна чертежа.");
        mask |= tpdoc::Bit(*section);
    }
    return mask;
}

// The printed technical plan of a project, as the window "Технический план" builds it, written beside the
// project's other files as "_Технический план.xml" with its DOCX (and PDF).
int TPDocCommand(const TCommandLine& line)
{
    TProjectMap map(line, os::TLockMode::lmShared);
    if (!map.MI->IsSuccess) return 1;   // the failed statement has been shown
    db::TDatabase prj(ConnectionString(map.PrjPath, kPrjDatabase));
    TCfgBase cfg {};
    GetCfgBase(map.AppPath, cfg);
    tpdoc::TDocRequest request;
    request.Sections = RequestedSections(line, tpdoc::AvailableSections(*map.MI, prj));
    if (line.Has("legend-each")) request.Legends = {1, 1, 1, 1};
    os::TTempFolder folder {"vardel-doc"};
    const bool whole = tpdoc::BuildTechnicalPlan(*map.MI, prj, cfg, map.AppPath, folder.Path(), request, 0);
    const std::filesystem::path report = folder.Path() / tpdoc::kReportFile;
    std::error_code error;
    if (!std::filesystem::is_regular_file(report, error)) throw TError("Документ технического плана не создан.");
    bool noBody = false;
    TXmlReport document(report.string(), noBody);
    const TDocumentFiles files =
        WriteDocumentFiles(document, std::filesystem::path(map.PrjPath) / "_Технический план.xml", line.Has("pdf"));
    for (const auto& written : {files.Xml, files.Docx, files.Pdf})
        if (!written.empty()) std::printf("%s\n", written.string().c_str());
    return whole ? 0 : 1;
}

} // namespace

void AddDocumentCommands(std::vector<TCommand>& commands)
{
    commands.push_back({"document", "документ WordprocessingML 2003 в DOCX и PDF",
                        {{{"pdf", "", "и PDF (офисный пакет LibreOffice в фоновом режиме)", TValueKind::vkFlag}},
                         {"FILE", "документ .xml (технический план, декларация, акт обследования)", 1, 1}},
                        "Рядом с FILE пишутся FILE.docx и с --pdf FILE.pdf; печатаются имена файлов.",
                        DocumentCommand});
    commands.push_back({"tp-doc", "создать документ технического плана (XML, DOCX и PDF)",
                        {{AppOption(), ProjectOption(),
                          {"sections", "LIST",
                           "разделы через запятую (по умолчанию все, что есть в проекте):\n" + tpdoc::DocSectionNames()},
                          {"legend-each", "", "условные знаки на каждом листе (иначе на первом)", TValueKind::vkFlag},
                          {"pdf", "", "и PDF (офисный пакет LibreOffice в фоновом режиме)", TValueKind::vkFlag}},
                         {}},
                        "В папке проекта пишутся \"_Технический план.xml\", .docx и с --pdf .pdf; печатаются имена "
                        "файлов.\nКод выхода 1, если создание было прервано ошибкой.",
                        TPDocCommand, false});
}

} // namespace vardel::app
