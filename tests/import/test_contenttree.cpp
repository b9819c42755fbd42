/*
 * Checks how a content tree is built from a registry document: which nodes each section lists, how
 * DisplayLabel renders them, how a text filter narrows the parcels, and what the detail panels
 * read from a chosen node. Every case goes through Read, which loads the XML, takes its code and
 * builds the tree. Labels reduces a section to its rendered labels for comparison.
 */
#include "import/u_contenttree.h"
#include "import/u_details.h"
#include "import/u_extract.h"
#include "platform/xml/Document.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace vardel::test {
namespace {

// Document and tree travel together on the heap, so the document keeps one address for as long as
// the tree built from it is in use.
struct TLoaded {
    xml::TDocument Document;
    int Code = -1;
    TContentTree Tree;
};

// ExtractCodeOf is dereferenced unchecked, so the XML must give a code that has a format row. An
// empty filter lists every node.
std::unique_ptr<TLoaded> Read(const std::string& xml, const std::string& filter = "")
{
    auto loaded = std::make_unique<TLoaded>();
    EXPECT_TRUE(loaded->Document.LoadXml(xml));
    loaded->Code = ExtractCode(loaded->Document);
    loaded->Tree = BuildContentTree(loaded->Document, ExtractFormat(*ExtractCodeOf(loaded->Code)), filter);
    return loaded;
}

std::vector<std::string> Labels(const std::vector<TContentNode>& nodes)
{
    std::vector<std::string> labels;
    for (const auto& node : nodes) labels.push_back(DisplayLabel(node));
    return labels;
}

// A plan of territory of the joined-name family with two parcels, one with a part.
const char* kPlan = R"(<KPT xmlns="urn:x-kpt"><CadastralBlocks><CadastralBlock CadastralNumber="66:01:0101001">
  <Parcels>
    <Parcel CadastralNumber="66:01:0101001:123" State="06" DateCreated="2010-05-01">
      <Area><Area>1200</Area><Inaccuracy>12</Inaccuracy></Area>
      <Location><Address><KLADR>6600000100000</KLADR><Note>обл. Свердловская, УЛ. Ленина, д. 5</Note></Address></Location>
      <EntitySpatial><SpatialElement><SpelementUnit><Ordinate X="1" Y="2"/></SpelementUnit></SpatialElement></EntitySpatial>
      <SubParcels><SubParcel NumberRecord="1"><Area><Area>10</Area></Area></SubParcel></SubParcels>
    </Parcel>
    <Parcel CadastralNumber="66:01:0101001:7"><Location><Address><Note>пр. Мира, 1</Note></Address></Location></Parcel>
  </Parcels>
  <OMSPoints><OMSPoint><PNmb>12</PNmb><PName>Сосна</PName><PKlass>ОГС 4</PKlass><OrdX>100.5</OrdX><OrdY>200.25</OrdY></OMSPoint></OMSPoints>
  <Zones><Zone><AccountNumber>66.01.2.3</AccountNumber></Zone><Zone/></Zones>
  <ObjectsRealty><ObjectRealty><Building CadastralNumber="66:01:0101001:500"/></ObjectRealty></ObjectsRealty>
</CadastralBlock></CadastralBlocks></KPT>)";

} // namespace

TEST(ContentTree, SectionsLabelsPartsAndGeometryMarks)
{
    const auto plan = Read(kPlan);
    ASSERT_EQ(plan->Code, 102);
    ASSERT_TRUE(plan->Tree.Built);
    EXPECT_EQ(plan->Tree.Quarter.Label, "66:01:0101001");
    // Only the first parcel has an EntitySpatial, and only its label is padded with a space on
    // either side: that padding is the geometry mark.
    EXPECT_EQ(Labels(plan->Tree.Sections[csParcels]),
              (std::vector<std::string> {" 66:01:0101001:123 ", "66:01:0101001:7"}));
    ASSERT_EQ(plan->Tree.Sections[csParcels][0].Parts.size(), 1u);
    // A part is labelled by the last group of its parcel's number, a slash and its NumberRecord.
    EXPECT_EQ(plan->Tree.Sections[csParcels][0].Parts[0].Label, ":123/1");
    EXPECT_EQ(Labels(plan->Tree.Sections[csOMS]), (std::vector<std::string> {"Сосна"}));
    // a zone without its account number is not listed
    EXPECT_EQ(Labels(plan->Tree.Sections[csZones]), (std::vector<std::string> {"66.01.2.3"}));
    EXPECT_EQ(Labels(plan->Tree.Sections[csBuildings]), (std::vector<std::string> {"66:01:0101001:500"}));
    // quarter, eight sections, two parcels, a part, a point, a zone, a building
    EXPECT_EQ(plan->Tree.NodeCount, 15);
    // Indexes run in tree order: quarter 0, parcels section 1, first parcel 2, its part 3.
    EXPECT_EQ(plan->Tree.Sections[csParcels][0].Parts[0].Index, 3);

    // An extract of the underscored family: a unified-land entry is labelled by its cadastral number.
    const auto extract = Read(R"(<KVZU Version="06"><CadastralBlock>66:01:0101001</CadastralBlock>
        <Parcel CadastralNumber="66:01:0101001:12"><SubParcel Number_Record="2"/>
        <SubParcel><Object_Entry Type="002001001000" CadastralNumber="66:01:0101001:40"/></SubParcel></Parcel></KVZU>)");
    ASSERT_EQ(extract->Code, 1);
    EXPECT_EQ(extract->Tree.Quarter.Label, "66:01:0101001");
    // This quarter comes from the text of a bare CadastralBlock, so its node has no element.
    EXPECT_FALSE(extract->Tree.Quarter.Element);
    // Underscored parts take Number_Record, giving :12/2. A part holding an Object_Entry is
    // labelled with that entry's cadastral number instead.
    EXPECT_EQ(Labels(extract->Tree.Sections[csParcels][0].Parts),
              (std::vector<std::string> {":12/2", "66:01:0101001:40"}));

    // No quarter: nothing to show.
    EXPECT_FALSE(Read("<KPT><Parcel CadastralNumber=\"1:2:3:4\"/></KPT>")->Tree.Built);
}

TEST(ContentTree, FilterFindsTextInAnyCaseAndTakesQuotesAsText)
{
    const struct {
        const char* Filter;
        std::vector<std::string> Parcels;
    } cases[] = {
        {"ул", {" 66:01:0101001:123 "}},         // УЛ. Ленина
        {"МИРА", {"66:01:0101001:7"}},
        {"66:01:0101001:7", {"66:01:0101001:7"}},   // an attribute equal to the text
        {"\"]|//*|x[\"", {}},                       // quotes stay text
        {"д. 5'\"", {}},
    };
    // The filter is printed on failure. The two quote cases must find nothing rather than change
    // the query.
    for (const auto& c : cases)
        EXPECT_EQ(Labels(Read(kPlan, c.Filter)->Tree.Sections[csParcels]), c.Parcels) << c.Filter;

    // Parcels of the unified register are listed whatever the filter.
    const auto unified =
        Read(R"(<extract_cadastral_plan_territory><cadastral_block><cadastral_number>1:2:3</cadastral_number>
        <land_record><object><common_data><cad_number>1:2:3:4</cad_number></common_data></object></land_record>
        </cadastral_block></extract_cadastral_plan_territory>)",
             "нет такого");
    EXPECT_EQ(unified->Code, 601);
    EXPECT_EQ(Labels(unified->Tree.Sections[csParcels]), (std::vector<std::string> {"1:2:3:4"}));
}

TEST(ContentTree, DetailPanelsReadTheSelectedObject)
{
    const auto plan = Read(kPlan);
    // The namer renders table:code, yet the expected state, area and KLADR come out plain, so
    // those details do not pass through it.
    const TCodeNamer namer = [](const std::string& table, const std::string&, const std::string&,
                                const std::string& code) { return table + ":" + code; };
    const auto parcel =
        ParcelDetails(plan->Tree.Sections[csParcels][0], ExtractFormat(*ExtractCodeOf(plan->Code)), namer);
    // The first detail with `caption`, or "?" when none has it, so a missing caption is told apart
    // from an empty value.
    const auto value = [&](const std::vector<TDetail>& details, const std::string& caption) {
        for (const auto& d : details)
            if (d.Caption == caption) return d.Value;
        return std::string("?");
    };
    EXPECT_EQ(value(parcel, "Кадастровый номер"), "66:01:0101001:123");
    EXPECT_EQ(value(parcel, "Статус участка"), "Учтенный");
    EXPECT_EQ(value(parcel, "Площадь (кв. м.)"), "1200");
    EXPECT_EQ(value(parcel, "±"), "12");
    EXPECT_EQ(value(parcel, "Код КЛАДР"), "6600000100000");
    EXPECT_EQ(value(parcel, "Дата постановки на учет"), "2010-05-01");
    EXPECT_EQ(value(PartDetails(plan->Tree.Sections[csParcels][0].Parts[0], namer), "Площадь (кв. м.)"), "10");
    const auto point = ControlPointDetails(plan->Tree.Sections[csOMS][0]);
    EXPECT_EQ(value(point, "Класс"), "ОГС 4");
    EXPECT_EQ(value(point, "X"), "100.5");
    // An empty, one-digit, non-numeric or over-long state code has no name.
    for (const char* state : {"", "2", "x", "06x"}) EXPECT_EQ(ParcelStateName(state), "") << state;
    EXPECT_EQ(ParcelStateName("01"), "Ранее учтенный");
}

} // namespace vardel::test
