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
#include "tpdoc/f_actdoc.h"
#include "tpdoc/f_declarationdoc.h"
#include "tpdoc/f_tpdoc.h"

#include <cstdio>
#include <filesystem>

namespace vardel::app {

namespace {

int DocumentCommand(const TCommandLine& line)
{
    // The syntax demands exactly one FILE, so front() is present.
    const std::string file = line.Positional().front();
    std::error_code error;
    // A missing file, or a folder, is refused before parsing.
    if (!std::filesystem::is_regular_file(file, error)) throw TError("Файл \"" + file + "\" не найден.");
    // noBody starts false and is set by the parser when the document has no body.
    bool noBody = false;
    TXmlReport document(file, noBody);
    // A document without w:body is refused here, before any file is written.
    if (noBody) throw TError("Файл \"" + file + "\" - не документ WordprocessingML 2003 (нет w:wordDocument/w:body).");
    const TDocumentFiles files = WriteDocumentFiles(document, file, line.Has("pdf"));
    // The Xml, Docx and Pdf paths are printed in that order, skipping any left empty.
    for (const auto& written : {files.Xml, files.Docx, files.Pdf})
        if (!written.empty()) std::printf("%s\n", written.string().c_str());
    return 0;
}

// The sections a command line asks for (all the project has, when it names none).
std::uint32_t RequestedSections(const TCommandLine& line, std::uint32_t available)
{
    // Without --sections, every section the project can make is built.
    if (!line.Has("sections")) return available;
    std::uint32_t mask = 0;
    // The trailing comma makes the last name end at a comma too: "a,b" is scanned as "a" and "b",
    // and blank items such as the middle one in "a,,b" are skipped.
    const std::string list = line.Get("sections") + ",";
    for (size_t start = 0, comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1) {
        const std::string trimmed = os::Trim(list.substr(start, comma - start));
        if (trimmed.empty()) continue;
        const auto section = tpdoc::DocSectionOf(trimmed);
        // An unknown name is a usage error; a known name the project cannot make is an error of
        // the project.
        if (!section)
            throw TUsageError {"--sections: неизвестный раздел \"" + trimmed + "\" (" + tpdoc::DocSectionNames() + ")"};
        if (!(available & tpdoc::Bit(*section)))
            throw TError("Раздел \"" + std::string(tpdoc::DocSectionName(*section)) +
                         "\" нельзя создать: в проекте нет его данных или окна чертежа.");
        // Each section adds its bit; a repeated name sets the same bit again.
        mask |= tpdoc::Bit(*section);
    }
    return mask;
}

// Writes the build's document beside the project's other files as `target` with its DOCX (and PDF) and prints
// their paths; `missing` says that the build made none.
void WriteProjectDocument(const TCommandLine& line, const std::filesystem::path& folder,
                          const std::filesystem::path& target, const char* missing)
{
    // A build leaves its document as kReportFile in the given folder; without that file the
    // missing text is thrown.
    const std::filesystem::path report = folder / tpdoc::kReportFile;
    std::error_code error;
    if (!std::filesystem::is_regular_file(report, error)) throw TError(missing);
    bool noBody = false;
    TXmlReport document(report.string(), noBody);
    // The written files take the target's name and folder, not the temporary one.
    const TDocumentFiles files = WriteDocumentFiles(document, target, line.Has("pdf"));
    for (const auto& written : {files.Xml, files.Docx, files.Pdf})
        if (!written.empty()) std::printf("%s\n", written.string().c_str());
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
    // The requested sections are checked against what the project holds before anything is built.
    request.Sections = RequestedSections(line, tpdoc::AvailableSections(*map.MI, prj));
    // --legend-each sets all four legend entries to 1.
    if (line.Has("legend-each")) request.Legends = {1, 1, 1, 1};
    os::TTempFolder folder {"vardel-doc"};
    // whole is false when the build did not complete; what it wrote so far is still used below.
    const bool whole = tpdoc::BuildTechnicalPlan(*map.MI, prj, cfg, map.AppPath, folder.Path(), request, 0);
    // The document is written even when the build was not whole, as long as it left a report file;
    // the exit status is then 1.
    WriteProjectDocument(line, folder.Path(), std::filesystem::path(map.PrjPath) / "_Технический план.xml",
                         "Документ технического плана не создан.");
    return whole ? 0 : 1;
}

// The declaration or the survey act of a project from what its window keeps, as the window builds it.
template <typename TBuild>
int ProjectDocumentCommand(const TCommandLine& line, const char* targetName, const char* missing, TBuild&& build)
{
    // build is any callable taking the map, the project, the configuration, the application path,
    // the temporary folder and a window handle, and answering whether the document is whole.
    TProjectMap map(line, os::TLockMode::lmShared);
    if (!map.MI->IsSuccess) return 1;
    db::TDatabase prj(ConnectionString(map.PrjPath, kPrjDatabase));
    TCfgBase cfg {};
    GetCfgBase(map.AppPath, cfg);
    os::TTempFolder folder {"vardel-doc"};
    // A null window handle is passed, as no window owns the build here.
    const bool whole = build(*map.MI, prj, cfg, map.AppPath, folder.Path(), ui::TWindowHandle(0));
    // A failed build that left no report ends with status 1 and no further message, instead of
    // WriteProjectDocument's missing text.
    if (!whole && !std::filesystem::exists(folder.Path() / tpdoc::kReportFile)) return 1;   // said already
    WriteProjectDocument(line, folder.Path(), std::filesystem::path(map.PrjPath) / targetName, missing);
    // A document written from an incomplete build still gives status 1.
    return whole ? 0 : 1;
}

int DeclarationDocCommand(const TCommandLine& line)
{
    return ProjectDocumentCommand(line, "_Декларация.xml", "Декларация не создана.", tpdoc::BuildDeclaration);
}

int ActDocCommand(const TCommandLine& line)
{
    return ProjectDocumentCommand(line, "_Акт обследования.xml", "Акт обследования не создан.", tpdoc::BuildSurveyAct);
}

} // namespace

void AddDocumentCommands(std::vector<TCommand>& commands)
{
    // document takes only --pdf and one FILE; the written files are named after FILE.
    commands.push_back({"document", "документ WordprocessingML 2003 в DOCX и PDF",
                        {{{"pdf", "", "и PDF (офисный пакет LibreOffice в фоновом режиме)", TValueKind::vkFlag}},
                         {"FILE", "документ .xml (технический план, декларация, акт обследования)", 1, 1}},
                        "Рядом с FILE пишутся FILE.docx и с --pdf FILE.pdf; печатаются имена файлов.",
                        DocumentCommand});
    // tp-doc takes no arguments; the "\n" in its --sections help makes UsageText put the section
    // names on an indented continuation line.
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
    // One --pdf option shared by the declaration and survey act commands.
    const TOption pdf {"pdf", "", "и PDF (офисный пакет LibreOffice в фоновом режиме)", TValueKind::vkFlag};
    commands.push_back({"declaration-doc", "создать документ декларации об объекте недвижимости (XML, DOCX и PDF)",
                        {{AppOption(), ProjectOption(), pdf}, {}},
                        "Данные - из окна \"Декларация объекта недвижимости\" (таблица \"Декларация\").\n"
                        "В папке проекта пишутся \"_Декларация.xml\", .docx и с --pdf .pdf; печатаются имена файлов.",
                        DeclarationDocCommand, false});
    commands.push_back({"act-doc", "создать документ акта обследования (XML, DOCX и PDF)",
                        {{AppOption(), ProjectOption(), pdf}, {}},
                        "Данные - из окна \"Акт обследования\" (таблица \"Акт_обследования\").\n"
                        "В папке проекта пишутся \"_Акт обследования.xml\", .docx и с --pdf .pdf; печатаются имена "
                        "файлов.",
                        ActDocCommand, false});
}

} // namespace vardel::app
