// The legend table of a drawing's page, filled over the sample building's project: the signs drawn as
// pictures with their descriptions, no signs as one blank row, a reference to the legend's page as a field.
#include "TestSupport.h"

#include "common/u_config.h"
#include "data/AppFolder.h"
#include "host/ProjectMap.h"
#include "platform/os/Base64.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"
#include "platform/xml/Document.h"
#include "reports/u_legendtable.h"
#include "reports/u_xmlreport.h"
#include "sample/u_sample.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vardel::test {
namespace {

constexpr const char* kPage = R"(<?xml version="1.0" encoding="UTF-8"?>
<w:wordDocument xmlns:w="http://schemas.microsoft.com/office/word/2003/wordml"
    xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office">
 <w:body><w:tbl>
  <w:tr><w:tc><w:p><w:r><w:t>Знак</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>Описание</w:t></w:r></w:p></w:tc></w:tr>
  <w:tr><w:tc><w:p/></w:tc><w:tc><w:p><w:r><w:t>%usl</w:t></w:r></w:p></w:tc></w:tr>
 </w:tbl></w:body>
</w:wordDocument>)";

TEST(LegendTable, SignsReferencesAndBlankRows)
{
    os::TTempFolder folder("legend");
    const std::string app = (folder.Path() / "app" / "").string(), prj = (folder.Path() / "prj" / "").string();
    data::SetupAppFolder(app);
    sample::MakeSampleProject(app, prj, sample::TSampleKind::skBuilding);
    auto messages = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi scope(messages);
    host::TProjectMap project(app, prj, os::TLockMode::lmShared);
    TCfgBase cfg {};
    GetCfgBase(app, cfg);
    const auto page = folder.Path() / "page.xml";
    WriteText(page, kPage);

    const struct {
        const char* What;
        const char* Kind;
        int Mode, ModeAfter;
        std::vector<std::string> Texts;   // of the rows below the header
        size_t Pictures;
        const char* Field;                // the instruction of the field, if any
    } cases[] = {
        {"the floor plan's sign drawn", "40", 0, 0, {"Граница помещения"}, 1, nullptr},
        {"every sheet", "40", 1, 1, {"Граница помещения"}, 1, nullptr},
        {"a kind without signs", "10", 0, 3, {" "}, 0, nullptr},
        {"a reference to the legend's page", "40", 2, 2, {"Условные обозначения представлены на листе ", "1"}, 0,
         " PAGEREF Легенда \\h \\* MERGEFORMAT "},
        {"left out", "40", 3, 3, {" "}, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        bool noBody = true;
        TXmlReport xml(page.string(), noBody);
        ASSERT_FALSE(noBody);
        int mode = c.Mode;
        InsertXMLUsl(*project.MI, cfg, folder.Path(), xml, xml.Body.SelectSingleNode("w:tbl"), c.Kind, "PAGEREF Легенда \\h",
                     mode);
        EXPECT_EQ(mode, c.ModeAfter);
        const auto rows = xml.Body.SelectNodes("w:tbl/w:tr");
        ASSERT_EQ(rows.size(), 2u);   // the header and one row: the template row is gone
        std::vector<std::string> texts;
        for (const auto& text : rows[1].SelectNodes(".//w:t")) texts.push_back(text.Text());
        EXPECT_EQ(texts, c.Texts);
        const auto pictures = rows[1].SelectNodes("w:tc/w:p/w:pict");
        ASSERT_EQ(pictures.size(), c.Pictures);
        if (c.Pictures) {
            const auto data = os::Base64Decode(pictures[0].SelectSingleNode("w:binData").Text());
            ASSERT_TRUE(data);
            EXPECT_TRUE(data->rfind("\xFF\xD8", 0) == 0 || data->rfind("\x89PNG", 0) == 0);
            // the sign is a 2 × 1 cm rectangle: its picture is a quarter of it
            EXPECT_EQ(pictures[0].SelectSingleNode("v:shape").Attribute("style"), "width:0.50cm;height:0.25cm");
        }
        const auto field = rows[1].SelectSingleNode(".//w:fldSimple");
        EXPECT_EQ(bool(field), c.Field != nullptr);
        if (field) {
            EXPECT_EQ(field.Attribute("w:instr"), c.Field);
        }
    }
    EXPECT_THAT(messages->Messages, ::testing::IsEmpty());
    EXPECT_TRUE(project.MI->IsSuccess) << project.MI->ErrorStr;
}

} // namespace
} // namespace vardel::test
