// Import of a large plan of territory: the time of the whole import against the time libxml2 alone
// takes to parse the same file into a tree, and the peak memory against the file size.
//
//   bench_import [--parcels N] [--keep]
//
// The plan is generated into a temporary folder by repeating the blocks of two real plans of
// territory of the shared folder with shifted coordinates and renumbered quarters (N parcels, by
// default 20000 with about 1 000 000 ordinates). Each phase runs in a child process of its own, so
// that its peak memory is its own.
#include "BenchTiming.h"
#include "common/u_config.h"
#include "data/AppFolder.h"
#include "import/u_contenttree.h"
#include "import/u_extract.h"
#include "import/u_transfer.h"
#include "mapinfo/f_create.h"
#include "mapinfo/u_mapinfo.h"
#include "platform/mapengine/MapInfoApp.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"
#include "platform/xml/Document.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace vardel;

namespace {

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path SharedDir()
{
    if (const char* dir = std::getenv("VARDEL_SHARED")) return dir;
    return fs::path(VARDEL_SOURCE_DIR) / ".." / "shared";
}

// One sample's cadastral block as text, with its quarter number.
struct TBlock {
    std::string Text;
    std::string Quarter;
    int Parcels = 0;
    int Ordinates = 0;
};

TBlock BlockOf(const std::string& document)
{
    const size_t start = document.find("<CadastralBlock ");
    const size_t end = document.find("</CadastralBlock>") + std::strlen("</CadastralBlock>");
    TBlock block;
    block.Text = document.substr(start, end - start);
    const std::smatch match = [&] {
        std::smatch m;
        std::regex_search(block.Text, m, std::regex("CadastralNumber=\"([^\"]+)\""));
        return m;
    }();
    block.Quarter = match[1];
    for (size_t at = 0; (at = block.Text.find("<Parcel ", at)) != std::string::npos; ++at) ++block.Parcels;
    for (size_t at = 0; (at = block.Text.find("Ordinate ", at)) != std::string::npos; ++at) ++block.Ordinates;
    return block;
}

// The block moved by (dx, dy) metres and given the quarter `quarter`.
std::string Shifted(const TBlock& block, const std::string& quarter, double dx, double dy)
{
    static const std::regex ordinate("(Ordinate X=\")([0-9.]+)(\" Y=\")([0-9.]+)");
    std::string out;
    auto begin = std::sregex_iterator(block.Text.begin(), block.Text.end(), ordinate);
    size_t last = 0;
    char number[64];
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        out.append(block.Text, last, static_cast<size_t>(m.position(0)) - last);
        std::snprintf(number, sizeof number, "%.2f", std::stod(m[2]) + dx);
        out += m[1].str() + number + m[3].str();
        std::snprintf(number, sizeof number, "%.2f", std::stod(m[4]) + dy);
        out += number;
        last = static_cast<size_t>(m.position(0) + m.length(0));
    }
    out.append(block.Text, last, std::string::npos);
    for (size_t at = 0; (at = out.find(block.Quarter, at)) != std::string::npos; at += quarter.size())
        out.replace(at, block.Quarter.size(), quarter);
    return out;
}

struct TGenerated {
    int Parcels = 0;
    long Ordinates = 0;
};

TGenerated Generate(const fs::path& file, int parcels)
{
    const fs::path extracts = SharedDir() / "samples" / "extracts";
    const std::string big = ReadAll(extracts / "kpt10_doc9415874.xml");
    const std::string many = ReadAll(extracts / "kpt10_doc9359401.xml");
    const TBlock blocks[] = {BlockOf(big), BlockOf(many)};
    std::ofstream out(file, std::ios::binary);
    const size_t rootEnd = big.find('>', big.find("<KPT ")) + 1;
    out << big.substr(0, rootEnd) << "<CadastralBlocks>";
    TGenerated generated;
    // About 5 blocks of the first sample to 1 of the second gives 50 ordinates a parcel.
    for (int copy = 0; generated.Parcels < parcels; ++copy) {
        const TBlock& block = blocks[copy % 6 == 5 ? 1 : 0];
        char quarter[32];
        std::snprintf(quarter, sizeof quarter, "77:01:%07d", copy + 1);
        out << Shifted(block, quarter, (copy % 100) * 3000.0, (copy / 100) * 3000.0);
        generated.Parcels += block.Parcels;
        generated.Ordinates += block.Ordinates;
    }
    out << "</CadastralBlocks>" << big.substr(big.find("<CertificationDoc>"), big.find("</CertificationDoc>") -
                                                                                  big.find("<CertificationDoc>") + 19)
        << "</KPT>";
    return generated;
}

double CpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// What a phase measured: seconds from its start mark (wall and processor) and its peak memory.
struct TMeasure {
    double Wall = 0, Cpu = 0;
    long PeakBytes = 0;
    int Result = 0;
};

// The start of the measured part of a phase (what comes before it is preparation).
struct TMark {
    std::chrono::steady_clock::time_point Wall = std::chrono::steady_clock::now();
    double Cpu = CpuSeconds();
    double Best = 0;   // a phase timed by itself (best of several runs) puts its seconds here
    void Start()
    {
        Wall = std::chrono::steady_clock::now();
        Cpu = CpuSeconds();
    }
};

// Runs `work(mark)` in a child process of its own.
template <typename F>
TMeasure InChild(F&& work)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        TMeasure m;
        TMark mark;
        m.Result = work(mark);
        m.Wall = mark.Best > 0 ? mark.Best
                               : std::chrono::duration<double>(std::chrono::steady_clock::now() - mark.Wall).count();
        m.Cpu = CpuSeconds() - mark.Cpu;
        rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        m.PeakBytes = usage.ru_maxrss * 1024L;
        if (::write(pipeFds[1], &m, sizeof m) != sizeof m) std::_Exit(2);
        std::_Exit(0);
    }
    ::close(pipeFds[1]);
    TMeasure m;
    if (::read(pipeFds[0], &m, sizeof m) != sizeof m) throw std::runtime_error("the child process failed");
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    int parcels = 20000;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--parcels") == 0 && i + 1 < argc) parcels = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--keep") == 0) keep = true;
    }
    os::TTempFolder folder("bench-import");
    const fs::path file = folder.Path() / "kpt.xml";
    const TGenerated generated = Generate(file, parcels);
    const double size = static_cast<double>(fs::file_size(file));
    std::printf("plan: %d parcels, %ld ordinates, %.1f MB\n", generated.Parcels, generated.Ordinates, size / 1e6);

    const TMeasure parse = InChild([&](TMark& mark) {
        int ok = 0;
        mark.Best = BestSeconds(3, [&] {
            xmlDocPtr doc = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET);
            ok = doc != nullptr;
            xmlFreeDoc(doc);
        });
        return ok;
    });
    std::printf("libxml2 parse: %.2f s (best of 3), %.2f s cpu for 3, peak %.1f MB\n", parse.Wall, parse.Cpu,
                parse.PeakBytes / 1e6);

    const TMeasure import = InChild([&](TMark& mark) {
        ui::TScopedUi scope {std::make_shared<ui::THeadlessUi>()};
        const std::string app = (folder.Path() / "app" / "").string(), project = (folder.Path() / "prj" / "").string();
        data::SetupAppFolder(folder.Path() / "app");
        std::shared_ptr<mapengine::IMapInfoApp> engine = mapengine::CreateMapEngine();
        TMapInfo mi(engine, app);
        CreateProject(mi,
                      {app, project, "77", "", "", "NonEarth Units \"m\" Bounds (0, 0) (10000000, 10000000)", "1.0"});
        mark.Start();
        const auto start = mark.Wall;
        xml::TDocument document;
        if (!document.Load(file)) return 0;
        const TExtractFormat& format = ExtractFormat(ExtractCode(document));
        const TContentTree tree = BuildContentTree(document, format, "");
        TImportOptions options;
        options.BlockTable = "ГКН_Кварталы";
        options.ParcelTable = "ГКН_Участки";
        options.PartTable = "ГКН_Участки_части";
        options.PointTable = "ГКН_Участки_точки";
        options.OmsTable = "ГКН_Пункты_ОМС";
        options.ZoneTable = options.CoastTable = "ГКН_Зоны";
        options.BoundTable = "ГКН_Границы";
        options.OksTable = "ГКН_Объекты_КС";
        int step = 0;
        TImportTransfer transfer(mi, {document, format, tree, ReadHeader(document, format)}, options, nullptr);
        transfer.Progress = [&](const std::string&, int position, int max) {
            if (++step % 500 == 0)
                std::fprintf(stderr, "\r%d / %d  %.0f s", position, max,
                             std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        };
        const TImportResult result = transfer.Run();
        std::fprintf(stderr, "\n");
        return result.Parcels;
    });
    std::printf("import: %d parcels, %.2f s wall, %.2f s cpu, peak %.1f MB\n", import.Result, import.Wall, import.Cpu,
                import.PeakBytes / 1e6);
    std::printf("import / parse: %.1f (wall), %.1f (cpu); peak memory / file size: %.1f\n", import.Wall / parse.Wall,
                import.Cpu / (parse.Cpu / 3), import.PeakBytes / size);
    if (keep) std::printf("kept: %s\n", file.c_str());
    return 0;
}
