// A printed technical plan of a 1 000-premises house from the templates: a premises page per premises, an
// input-data table of 2 000 rows and 50 graphic pages with a picture each. Times the assembly (filling the
// templates and appending their bodies) and the DOCX conversion against libxml2 serialising the assembled
// tree; with --pdf also the office suite's PDF of the DOCX. Medians of alternating rounds.
//
//   bench_reports [--premises N] [--rows N] [--pictures N] [--rounds N] [--pdf]
#include "BenchTiming.h"
#include "data/AppFolder.h"
#include "platform/office/Docx.h"
#include "platform/os/TempFolder.h"
#include "platform/raster/ImageWriter.h"
#include "platform/ui/HeadlessUi.h"
#include "platform/xml/Document.h"
#include "reports/u_xmlreport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace vardel;
namespace fs = std::filesystem;

namespace {

// Paths and counts shared by every Assemble call. Templates is the folder of the technical-plan
// XML templates, and Picture is the PNG placed on each graphic page.
struct TInputs {
    fs::path Templates;
    fs::path Picture;
    int Premises, Rows, Pictures;
};

// Builds the report in a fixed order: blank sheet, input-data table, one page per premises, then
// the graphic pages. Each template's body is appended with Assign, and Finish is called last.
// Ownership goes back to main, which times the DOCX conversion and the serialisation of the same
// tree separately.
std::unique_ptr<TXmlReport> Assemble(const TInputs& in)
{
    bool noBody = false;
    auto document = std::make_unique<TXmlReport>((in.Templates / "00 - Чистый лист.xml").string(), noBody);
    // The blank sheet's last paragraph is removed before any body is appended.
    document->Body.SelectNodes("w:p").back().Remove();
    {
        TXmlReport data((in.Templates / "02 - Исходные данные.xml").string(), noBody);
        TXmlTable table(data.Body.SelectSingleNode("w:tbl"));
        // Each row is inserted from the template row table.tr and filled with six cells. The "&"
        // in one cell means that text has to be escaped when written out.
        for (int row = 1; row <= in.Rows; ++row)
            data.InsertRow(table.root, table.tr, table.tr,
                           {std::to_string(row), "Выписка", "01.02.2024", "№ " + std::to_string(row), "Документ & план", ""});
        // The template row is removed only after all copies are in, so the table ends with the
        // Rows filled rows and no unfilled one.
        table.tr.Remove();
        document->Assign(data.Body);
    }
    const fs::path premises = in.Templates / "06 - Характеристики помещений машино-мест в здании сооружении.xml";
    for (int flat = 1; flat <= in.Premises; ++flat) {
        TXmlReport page(premises.string(), noBody);
        const xml::TNode root = page.Root()->Node();
        // Each placeholder is replaced by its own name without the leading "%" followed by the
        // premises number; for example, "%flt_no" on page 7 becomes "flt_no 7". The string "-" is
        // passed as the last argument.
        for (const char* placeholder : {"%oks_cad", "%oks_type", "%flt_cad", "%oks_prev", "%flt_prev", "%flt_level", "%flt_no",
                                        "%flt_old", "%flt_addr", "%flt_location", "%flt_loc_other", "%flt_ass", "%flt_area",
                                        "%flt_name", "%oks_permitted_uses"})
            page.InsertXMLParam(root, placeholder, std::string(placeholder + 1) + " " + std::to_string(flat), "-");
        document->Assign(page.Body);
    }
    for (int sheet = 1; sheet <= in.Pictures; ++sheet) {
        TXmlReport page((in.Templates / "10 - Графический раздел.xml").string(), noBody);
        int pgW = 0;
        // The page is set to the same 18 by 24 size the picture is inserted at below.
        page.SetPage(18, 24, pgW);
        const TXmlTable frame(page.Body.SelectSingleNode("w:tbl"));
        // The picture goes into the last paragraph of the frame table's header cells.
        page.InsertXMLPicture(frame.th.SelectNodes("w:tc/w:p").back(), in.Picture.string(), 18, 24, true);
        page.InsertXMLParam(page.Body, "%gr_title", "План этажа " + std::to_string(sheet), "");
        document->Assign(page.Body);
    }
    document->Finish();
    return document;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = BenchOption(argc, argv, "--rounds", 5);
    bool pdf = false;
    // --pdf is recognised anywhere on the command line; the numeric options are read by
    // BenchOption.
    for (int i = 1; i < argc; ++i) pdf = pdf || std::string(argv[i]) == "--pdf";
    ui::TScopedUi scope(std::make_shared<ui::THeadlessUi>());
    os::TTempFolder folder {"bench-reports"};
    data::SetupAppFolder(folder.Path() / "app");
    TInputs in {folder.Path() / "app" / "Отчеты" / "Технический план", folder.Path() / "sheet.png",
                BenchOption(argc, argv, "--premises", 1000), BenchOption(argc, argv, "--rows", 2000),
                BenchOption(argc, argv, "--pictures", 50)};
    {
        // a plan sheet's picture: 18 × 24 cm at 150 dpi
        const int w = 1063, h = 1417;
        // The picture is written once, before the rounds, so making it is never timed. Its size
        // follows from 18 cm / 2.54 × 150 ≈ 1063 and 24 cm / 2.54 × 150 ≈ 1417 pixels.
        auto writer = raster::MakeImageWriter(raster::ifPng, in.Picture, w, h, 150);
        std::vector<unsigned int> row(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            // This draws a checkerboard of 40-pixel squares. An odd (x/40 + y/40) gives 0xFFFFFF;
            // for example x=45, y=10 gives 1+0. An even sum gives 0x204080.
            for (int x = 0; x < w; ++x) row[static_cast<size_t>(x)] = (x / 40 + y / 40) % 2 ? 0xFFFFFF : 0x204080;
            // Each row holds w 32-bit values, hence w*4 bytes, and is passed one row per call.
            writer->WriteRows(reinterpret_cast<const unsigned char*>(row.data()), w * 4, 1);
        }
        writer->Finish();
    }

    std::vector<double> assembly, docx, serialise;
    size_t bytes = 0;
    // Each round assembles a new document, then converts and serialises that same document, so the
    // three lists stay in step. Each list is reduced to its own median.
    for (int round = 0; round < rounds; ++round) {
        std::unique_ptr<TXmlReport> document;
        assembly.push_back(RunSeconds([&] { document = Assemble(in); }));
        docx.push_back(RunSeconds([&] { office::WriteDocx(*document->Root(), folder.Path() / "plan.docx"); }));
        // The timed call also stores bytes, the length of the XML text; the last round's value is
        // printed in MB.
        serialise.push_back(RunSeconds([&] { bytes = document->Root()->Xml().size(); }));
    }
    const double a = Median(assembly), d = Median(docx), s = Median(serialise);
    std::printf("premises %d, table rows %d, pictures %d: document %.1f MB\n", in.Premises, in.Rows, in.Pictures,
                bytes / 1e6);
    // All ratios are relative to serialisation. For example, a=300 ms, d=200 ms and s=100 ms print
    // 5.00, with 3.00 for assembly and 2.00 for DOCX.
    std::printf("assembly %.0f ms, DOCX %.0f ms, libxml2 serialisation %.0f ms: (assembly + DOCX) / serialisation %.2f "
                "(assembly %.2f, DOCX %.2f; %d rounds)\n",
                a * 1e3, d * 1e3, s * 1e3, (a + d) / s, a / s, d / s, rounds);
    if (pdf) {
        // Runs once, outside the rounds, on the DOCX written by the last round, with 1800 seconds
        // passed as the limit argument.
        const double p = RunSeconds([&] { office::ConvertToPdf(folder.Path() / "plan.docx", folder.Path() / "plan.pdf",
                                                            std::chrono::seconds(1800)); });
        std::printf("PDF by the office suite: %.1f s\n", p);
    }
    return 0;
}
