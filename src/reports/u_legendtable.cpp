/*
 * Fills a report's legend table from its template row with one row per drawn sign, a reference row
 * or a blank row, then removes the template row.
 */
#include "reports/u_legendtable.h"

#include "common/u_config.h"
#include "mapinfo/u_legend.h"
#include "platform/os/Error.h"
#include "reports/u_xmlreport.h"

#include <cmath>

namespace vardel {

namespace {

constexpr const char* kReferenceText = "Условные обозначения представлены на листе ";

} // namespace

void InsertXMLUsl(TMapInfo& mi, const TCfgBase& cfg, const std::filesystem::path& tempFolder, TXmlReport& xml,
                  xml::TNode tab, const std::string& uslKind, const std::string& uslRef, int& uslType)
{
    TXmlTable table(tab);
    if (!table.tr) throw TError("В таблице условных обозначений шаблона нет строк.");
    // Each row is a copy of the template row inserted before it, so the rows keep their order and
    // the template stays last.
    const auto row = [&](const std::string& value) { return xml.InsertRow(table.root, table.tr, table.tr, {value}); };
    if (uslType == static_cast<int>(TLegendMode::lmFirstSheet) || uslType == static_cast<int>(TLegendMode::lmEverySheet)) {
        const std::string type = CfgText(cfg.export_kind);
        // The picture resolution is the export size setting rounded to the nearest integer.
        const int dpi = static_cast<int>(std::lround(CfgNumber(cfg.export_size, sizeof cfg.export_size, "export_size")));
        const std::string file = (tempFolder / "usl.exp").string();
        const int signs = DrawLegendSigns(mi, cfg, uslKind, file, type, dpi, [&](const TLegendSign& sign) {
            const xml::TNode added = row(sign.Description);
            const xml::TNode paragraph = added ? added.SelectSingleNode("w:tc/w:p") : xml::TNode();
            if (paragraph && sign.Width > 0) xml.InsertXMLPicture(paragraph, file, sign.Width, sign.Height, false);
        });
        // When no sign is drawn, a blank row is added and uslType becomes lmBlank so the caller
        // sees that the kind had none.
        if (signs == 0) {
            row(" ");
            uslType = static_cast<int>(TLegendMode::lmBlank);
        }
    } else if (uslType == static_cast<int>(TLegendMode::lmReference)) {
        const xml::TNode added = row(kReferenceText);
        xml::TNodeList runs = added ? added.SelectNodes("w:tc/w:p/w:r") : xml::TNodeList();
        // The page field is appended to the last run of the new row, after the reference text.
        if (!runs.empty()) runs.back().AppendChild(xml.AddField(uslRef, "1"));
    } else {
        row(" ");
    }
    table.tr.Remove();
}

} // namespace vardel
