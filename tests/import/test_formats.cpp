// Every kind of registry document the viewer takes, read from one document that carries each
// family's names side by side with different values: what each kind shows and transfers tells
// which of them it reads.
#include "ImportFixture.h"

#include "import/u_details.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace vardel::test {
namespace {

// The part of a document below its root: quarters of every family, a parcel written with the
// names of every family (as an old Parcel and as a land_record of the register), control points,
// boundaries, zones, coastlines and buildings of every family, and the header of every family.
const char* kBody = R"xml(
<CertificationDoc><Number>N-joined</Number><Date>2019-01-01</Date><Organization>O-joined</Organization></CertificationDoc>
<Certification_Doc><Number>N-under</Number><Date>2018-01-01</Date><Organization>O-under</Organization></Certification_Doc>
<CoordSystem Name="CS-joined"/><Coord_System Name="CS-under"/>
<registration_number>N-reg</registration_number><date_formation>2020-01-01</date_formation>
<organ_registr_rights>O-reg</organ_registr_rights><sk_id>CS-reg</sk_id>
<CadastralBlock CadastralNumber="66:01:0000001">66:01:0000011</CadastralBlock>
<Cadastral_Block CadastralNumber="66:01:0000002"><SpatialData><Entity_Spatial/></SpatialData></Cadastral_Block>
<quarter_cad_number>66:01:0000003</quarter_cad_number>
<cadastral_block><cadastral_number>66:01:0000004</cadastral_number><spatial_data><entity_spatial/></spatial_data></cadastral_block>
<Parcel CadastralNumber="66:01:0000001:12" Definition=":ЗУ3" State="06" DateCreated="2010-05-01">
  <Area><Area>1200</Area><Innccuracy>12</Innccuracy><Inaccuracy>13</Inaccuracy></Area>
  <Location><Address><Code_KLADR>K-under</Code_KLADR><KLADR>K-joined</KLADR><Code_OKATO>O-under</Code_OKATO><OKATO>O-joined</OKATO>
    <Note>ул. Ленина, 5</Note><Region>66</Region><Soviet_Village Name="Под" Type="с/с"/><SovietVillage Name="Слит" Type="с/с"/></Address>
    <Elaboration><ReferenceMark>у реки</ReferenceMark></Elaboration></Location>
  <address><Note>адрес строчными</Note><note>адрес note</note></address>
  <Category Category="003001000000">003002000000</Category>
  <Utilization Kind="141001000000" ByDoc="для жилья"/>
  <CadastralCost Value="100500"/>
  <Unified_Land_Unit><Preceding_Land_Unit>66:01:0000001:1</Preceding_Land_Unit></Unified_Land_Unit>
  <ParentCadastralNumbers><CadastralNumber>66:01:0000001:2</CadastralNumber></ParentCadastralNumbers>
  <Contours><Contour Number_Record="3" NumberRecord="4" Definition=":ЗУ3(5)"><Area><Area>600</Area><Inaccuracy>6</Inaccuracy></Area></Contour></Contours>
  <SubParcels><SubParcel NumberRecord="1" Number_Record="2"><Area><Area>10</Area><Inaccuracy>1</Inaccuracy></Area>
    <Encumbrance><Name>аренда</Name><Type>022001000000</Type></Encumbrance></SubParcel></SubParcels>
  <Entity_Spatial/>
</Parcel>
<land_record>
  <object><common_data><cad_number>66:01:0000001:40</cad_number></common_data><subtype><code>02</code></subtype></object>
  <nominal_number>N-7</nominal_number>
  <params><area><value>1500</value><inaccuracy>15</inaccuracy></area><category><type><code>003003000000</code></type></category>
    <permitted_use><permitted_use_established><land_use><code>L1</code></land_use><by_document>по документу</by_document>
    </permitted_use_established></permitted_use><purpose><value>жилое</value></purpose></params>
  <cost><value>200</value></cost>
  <address_location><address><address_fias><level_settlement><kladr>K-reg</kladr><okato>O-reg</okato></level_settlement></address_fias>
    <readable_address>г. Екатеринбург</readable_address><note>примечание</note></address>
    <rel_position><ref_point_name>у моста</ref_point_name></rel_position></address_location>
  <common_land_cad_number><cad_number>66:01:0000001:3</cad_number></common_land_cad_number>
  <contours_location><contours><contour><number_pp>2</number_pp><cad_number>66:01:0000001:41</cad_number></contour></contours></contours_location>
  <zu_contours_location><contours><contour><number_pp>8</number_pp></contour></contours></zu_contours_location>
  <object_part><part_number>1</part_number></object_part>
  <entity_spatial/>
</land_record>
<OMSPoint><PNmb>12</PNmb><PName>Сосна</PName><PKlass>ОГС 4</PKlass><OrdX>100.5</OrdX><OrdY>200.25</OrdY></OMSPoint>
<oms_point><p_nmb>13</p_nmb><p_name>Ель</p_name><p_klass>ОГС 3</p_klass><ord_x>300.5</ord_x><ord_y>400.25</ord_y></oms_point>
<Bound><AccountNumber>B-account</AccountNumber><SpecialNote>B-note</SpecialNote><Description>B-desc</Description>
  <Boundaries><Boundary/></Boundaries><EntitySpatial/></Bound>
<municipal_boundary_record><reg_numb_border>B-reg</reg_numb_border><b_object><reg_numb_border>B-object</reg_numb_border></b_object>
  <b_object_municipal_boundary><description>МО</description></b_object_municipal_boundary>
  <municipal_boundary><type_boundary><value>граница МО</value></type_boundary></municipal_boundary>
  <AccountNumber>B-account-2</AccountNumber>
  <b_contours_location><contours><contour><number_pp>7</number_pp></contour></contours></b_contours_location>
  <contours_location><contours><contour><number_pp>9</number_pp></contour></contours></contours_location>
  <entity_spatial/></municipal_boundary_record>
<boundary_record/>
<Zone><AccountNumber>Z-account</AccountNumber><Description>Z-desc</Description></Zone>
<zone_territory_coastline_surveying/>
<zones_and_territories_record><reg_numb_border>Z-reg</reg_numb_border><b_object><reg_numb_border>Z-object</reg_numb_border></b_object>
  <AccountNumber>Z-account-2</AccountNumber><type_boundary><value>тип зоны</value></type_boundary>
  <b_object_zones_and_territories><description>зона</description><name_by_doc>по документу</name_by_doc></b_object_zones_and_territories>
  <b_contours_location><contours><contour><number_pp>3</number_pp></contour></contours></b_contours_location>
  <contours_location><contours><contour><number_pp>4</number_pp></contour></contours></contours_location>
  <entity_spatial/></zones_and_territories_record>
<coastline_boundaries><coastline_record><reg_numb_border>C-reg</reg_numb_border><b_object><reg_numb_border>C-object</reg_numb_border></b_object>
  <b_object_coastline><water><water_object_name>Исеть</water_object_name></water></b_object_coastline>
  <b_contours_location><contours><contour><number_pp>5</number_pp></contour></contours></b_contours_location>
  <contours_location><contours><contour><number_pp>6</number_pp></contour></contours></contours_location>
  </coastline_record></coastline_boundaries>
<Building CadastralNumber="66:01:0000001:500"><AssignationBuilding>204001000000</AssignationBuilding>
  <Area>300</Area><Address><Note>ул. Мира, 1</Note></Address><CadastralCost Value="900"/>
  <EntitySpatial><SpatialElement Number="1"/></EntitySpatial><Entity_Spatial><Spatial_Element Number="2"/></Entity_Spatial></Building>
<build_record><object><common_data><cad_number>66:01:0000001:501</cad_number></common_data></object>
  <params><purpose><value>жилое</value></purpose><area>120</area></params><cost><value>800</value></cost>
  <address_location><address><readable_address>ул. Мира, 2</readable_address></address></address_location>
  <contours><contour><number_pp>1</number_pp></contour></contours><entity_spatial/></build_record>
)xml";

// One kind under test: its code and the opening tag that makes ExtractCode give that code.
struct TKindCase {
    int Code;
    const char* Root;   // the root element with its attributes
};

// One root for each code of the format table. Version values tell apart codes that share a root,
// as KVZU 06 and 07 do for 1 and 2, while 102 and 202 go without one.
const TKindCase kKinds[] = {
    {1, "KVZU Version=\"06\""},         {2, "KVZU Version=\"07\""},   {101, "KPT Version=\"08\""},
    {102, "KPT"},                       {201, "KVOKS Version=\"03\""}, {202, "KPOKS"},
    {301, "SchemaParcels Version=\"1\""}, {401, "extract_base_params_land"}, {501, "extract_about_property_land"},
    {601, "extract_cadastral_plan_territory"}, {701, "extract_about_property_build"}, {1001, "KVZone"},
    {1101, "extract_about_zone"},       {1201, "KVBound"},           {1301, "extract_about_boundary"},
};

// Wraps kBody in the kind's root element, attributes included.
std::string DocumentOf(const TKindCase& kind)
{
    const std::string root = kind.Root;
    // The closing tag is the name before the first space: KVZU Version="06" closes with </KVZU>.
    // For KPT, which has no space, find gives npos and substr keeps the whole name.
    return "<" + root + ">" + kBody + "</" + root.substr(0, root.find(' ')) + ">";
}

// The separator goes between values only, and empty values keep their slot: four empty header
// fields give |||.
std::string Join(const std::vector<std::string>& values, const char* separator = "|")
{
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) text += (i ? separator : "") + values[i];
    return text;
}

// Each node's label is followed by each of its parts' labels in braces, and nodes are joined by |.
// A part with an empty label still shows as {}.
std::string Shown(const std::vector<TContentNode>& nodes)
{
    std::vector<std::string> labels;
    for (const auto& node : nodes) {
        std::string label = DisplayLabel(node);
        for (const auto& part : node.Parts) label += "{" + DisplayLabel(part) + "}";
        labels.push_back(label);
    }
    return Join(labels);
}

// What one kind of document makes of the common document.
struct TKindFacts {
    int Code;
    std::string Label;      // the kind shown in the header
    std::string Header;     // number, date, issuer, coordinate system
    std::string Quarter;    // its label, "*" when the node stands for the element
    std::string Tree;       // parcels (with parts) / boundaries / zones / coastlines / buildings
    std::string Panel;      // of each parcel: unified land use, KLADR, OKATO, area, inaccuracy, category
    std::string Parcels;    // rows: number, type, status, contour, area, inaccuracy, KLADR, location
    std::string Areas;      // rows of boundaries and zones: number, contour, name, name by document
    std::string Objects;    // rows: number, contour, purpose, area, cost
};

// Reuses the fixture's Document, Code, Header and Tree, as the last LoadXml left them.
class KindsOfDocument : public TImportFixture {
protected:
    // Gathers the viewer's side first (label, header, quarter, tree, parcel panels). It then runs
    // a transfer of every group into emptied layers and reads back the rows written.
    TKindFacts Facts()
    {
        TKindFacts facts;
        facts.Code = Code;
        facts.Label = KindLabel(Code);
        // Fields are in the order number, date, issuer, coordinate system. Kind 1 reads the
        // underscored Certification_Doc and Coord_System, giving
        // N-under|2018-01-01|O-under|CS-under, while kind 2 reads the joined names.
        facts.Header = Join({Header.Number, Header.Date, Header.Organization, Header.CoordSystem});
        // A star marks a quarter node that stands for an element: 101 gives 66:01:0000002* from
        // Cadastral_Block's attribute. Kind 1 gives 66:01:0000011, the bare text of
        // CadastralBlock, with no star.
        facts.Quarter = Tree.Quarter.Label + (Tree.Quarter.Element ? "*" : "");
        // The five sections come in fixed order, split by " / ". Nodes inside one section are
        // split by |.
        facts.Tree =
            Join({Shown(Tree.Sections[csParcels]), Shown(Tree.Sections[csBounds]), Shown(Tree.Sections[csZones]),
                  Shown(Tree.Sections[csCoastlines]), Shown(Tree.Sections[csBuildings])},
                 " / ");
        // The namer hands back the raw code, so coded values such as the category 003001000000
        // appear unnamed.
        const TCodeNamer namer = [](const std::string&, const std::string&, const std::string&,
                                    const std::string& code) { return code; };
        std::vector<std::string> panels;
        // The indices assume ParcelDetails returns at least eleven boxes for every parcel. The six
        // taken are the ones the Panel field lists, in that order.
        for (const auto& parcel : Tree.Sections[csParcels]) {
            const auto boxes = ParcelDetails(parcel, ExtractFormat(Code), namer);
            panels.push_back(Join(
                {boxes[1].Value, boxes[4].Value, boxes[5].Value, boxes[6].Value, boxes[7].Value, boxes[10].Value}));
        }
        facts.Panel = Join(panels, " / ");

        // One fixture serves every kind in the loop, so the layers are emptied before each
        // transfer. Otherwise rows of earlier kinds would be read back with this one's.
        ClearLayers();
        TImportOptions options = AllGroups();
        options.PointTable.clear();
        // The transfer reads the same document, row, tree and header the viewer showed, so what it
        // writes can be set beside the panel.
        TImportTransfer transfer(*MI, {*Document, ExtractFormat(Code), Tree, Header}, options, nullptr);
        transfer.Run();
        // Rows of `table` in order: each row's columns are joined by commas and the rows by " / ".
        const auto rows = [&](const char* table, const std::vector<std::string>& columns) {
            std::vector<std::string> joined;
            for (const auto& row : Values(table, columns)) joined.push_back(Join(row, ","));
            return Join(joined, " / ");
        };
        facts.Parcels = rows("ГКН_Участки", {"Номер", "Тип", "Статус", "Номер_контура", "Площадь", "Погрешность",
                                             "Код_КЛАДР", "Местоположение"});
        // Boundaries and zones share one field, the two layers split by " // ".
        facts.Areas = rows("ГКН_Границы", {"Учетный_номер", "Номер_контура", "Наименование"}) + " // " +
                      rows("ГКН_Зоны", {"Учетный_номер", "Номер_контура", "Наименование", "Наименование_док"});
        // The contour column for the old kinds is the number of the spatial element the kind
        // reads. Underscored kinds 1, 101 and 301 give 2 from Spatial_Element, and joined kinds
        // give 1 from SpatialElement.
        facts.Objects = rows("ГКН_Объекты_КС", {"Номер", "Номер_контура", "Назначение", "Площадь", "Стоимость"});
        return facts;
    }
};

// What each kind made of the common document before its facts were gathered into one table of
// kinds of document: the table must keep every one of them.
const TKindFacts kExpected[] = {
    {1, "Тип файла:  Выписка", "N-under|2018-01-01|O-under|CS-under", "66:01:0000011",
     " 66:01:0000001:12 {:12/2}|{:/} /  B-account |B-account-2 / Z-account|Z-account-2 / C-reg /  66:01:0000001:500 |",
     "66:01:0000001:1|K-under|O-under|1200|12|003001000000 / |||||",
     "12,ЕЗ,учтен,66:01:0000001:1,600,0,K-under,ул. Ленина, 5, у реки / ,ЗУ,учтен,1,0,0,,",
     "B-account,1,B-desc // Z-account,1,Z-desc,Z-desc / Z-account-2,1,, / C-reg,1,,",
     "66:01:0000001:500,2,204001000000,300,900 / ,,,0,0"},
    {2, "Тип файла:  Выписка", "N-joined|2019-01-01|O-joined|CS-joined", "66:01:0000011",
     "66:01:0000001:12{:12/1}|{} /  B-account |B-account-2 / Z-account|Z-account-2 / C-reg /  66:01:0000001:500 |",
     "66:01:0000001:2|K-joined|O-joined|1200|13|003002000000 / |||||",
     "12,ЗУ,учтен,4,600,6,K-joined,ул. Ленина, 5, у реки / ,ЗУ,учтен,1,0,0,,",
     "B-account,1,B-desc // Z-account,1,Z-desc,Z-desc / Z-account-2,1,, / C-reg,1,,",
     "66:01:0000001:500,1,204001000000,300,900 / ,,,0,0"},
    {101, "Тип файла:  План территории", "N-under|2018-01-01|O-under|CS-under", "66:01:0000002*",
     " 66:01:0000001:12 {:12/2}|{:/} /  B-account |B-account-2 / Z-account|Z-account-2 / C-reg /  66:01:0000001:500 |",
     "66:01:0000001:1|K-under|O-under|1200|12|003001000000 / |||||",
     "12,ЕЗ,учтен,66:01:0000001:1,600,0,K-under,ул. Ленина, 5, у реки / ,ЗУ,учтен,1,0,0,,",
     "B-account,1,B-desc // Z-account,1,Z-desc,Z-desc / Z-account-2,1,, / C-reg,1,,",
     "66:01:0000001:500,2,204001000000,300,900 / ,,,0,0"},
    {102, "Тип файла:  План территории", "N-joined|2019-01-01|O-joined|CS-joined", "66:01:0000001*",
     "66:01:0000001:12{:12/1}|{} /  B-account |B-account-2 / Z-account|Z-account-2 / C-reg /  66:01:0000001:500 |",
     "66:01:0000001:2|K-joined|O-joined|1200|13|003002000000 / |||||",
     "12,ЕЗ,учтен,66:01:0000001:2,600,6,K-joined,ул. Ленина, 5, у реки / ,ЗУ,учтен,1,0,0,,",
     "B-account,1,B-desc // Z-account,1,Z-desc,Z-desc / Z-account-2,1,, / C-reg,1,,",
     "66:01:0000001:500,1,204001000000,300,900 / ,,,0,0"},
    {201, "Тип файла:  Выписка", "N-joined|2019-01-01|O-joined|CS-joined", "66:01:0000011",
     "66:01:0000001:12{:12/1}|{} /  B-account |B-account-2 / Z-account|Z-account-2 / C-reg /  66:01:0000001:500 |",
     "|K-joined|O-joined|1200|13| / |||||",
     "12,ЗУ,учтен,4,600,6,K-joined,ул. Ленина, 5, у реки / ,ЗУ,учтен,1,0,0,,",
     "B-account,1,B-desc // Z-account,1,Z-desc,Z-desc / Z-account-2,1,, / C-reg,1,,",
     "66:01:0000001:500,1,204001000000,300,900 / ,,,0,0"},
    {202, "Тип файла:  Паспорт", "N-joined|2019-01-01|O-joined|CS-joined", "66:01:0000011",
     "66:01:0000001:12{:12/1}|{} /  B-account |B-account-2 / Z-account|Z-account-2 / C-reg /  66:01:0000001:500 |",
     "|K-joined||1200|13| / |||||",
     "12,ЗУ,учтен,4,600,6,K-joined,ул. Ленина, 5, у реки / ,ЗУ,учтен,1,0,0,,",
     "B-account,1,B-desc // Z-account,1,Z-desc,Z-desc / Z-account-2,1,, / C-reg,1,,",
     "66:01:0000001:500,1,204001000000,300,900 / ,,,0,0"},
    {301, "Тип файла:  Схема ЗУ на КПТ", "|||", "66:01:0000011",
     " :ЗУ3 {:ЗУ3/1}|ЗУ1{} /  B-account |B-account-2 / Z-account|Z-account-2 / C-reg /  66:01:0000001:500 |",
     "|||1200||003001000000 / |||||",
     "ЗУ3,ЗУ,образ,5,600,0,,, у реки / ЗУ1,ЗУ,образ,1,0,0,,",
     "B-account,1,B-desc // Z-account,1,Z-desc,Z-desc / Z-account-2,1,, / C-reg,1,,",
     "66:01:0000001:500,2,204001000000,300,900 / ,,,0,0"},
    {401, "Тип файла:  Выписка", "N-reg|2020-01-01|O-reg|CS-reg", "66:01:0000003",
     "{Некорректная часть}| 66:01:0000001:40 {:40/1} /  B-object  /  Z-object  / C-reg / | 66:01:0000001:501 ",
     "||||| / 66:01:0000001:3|K-reg|O-reg|1500|15|003003000000",
     ",ЗУ,учтен,1,0,0,, / 40,ЕЗ,учтен,66:01:0000001:3,1500,15,K-reg,г. Екатеринбург, у моста",
     "B-object,7,МО // Z-object,3,зона,по документу / Z-object,4,зона,по документу / C-reg,1,,",
     ",,,0,0 / 66:01:0000001:501,1,жилое,120,800"},
    {501, "Тип файла:  Выписка ЕГРН", "N-reg|2020-01-01|O-reg|CS-reg", "66:01:0000003",
     "{Некорректная часть}| 66:01:0000001:40 {:40/1} /  B-object  /  Z-object  / C-reg / | 66:01:0000001:501 ",
     "||||| / 66:01:0000001:3|K-reg|O-reg|1500|15|003003000000",
     ",ЗУ,учтен,1,0,0,, / 40,ЕЗ,учтен,66:01:0000001:41,1500,15,K-reg,г. Екатеринбург, у моста",
     "B-object,7,МО // Z-object,3,зона,по документу / Z-object,4,зона,по документу / C-reg,1,,",
     ",,,0,0 / 66:01:0000001:501,1,жилое,120,800"},
    {601, "Тип файла:  План территории", "N-reg|2020-01-01|O-reg|CS-reg", "66:01:0000004*",
     "{:/1}| 66:01:0000001:40 {} /  B-object  /  Z-object  / C-object / | 66:01:0000001:501 ",
     "||||| / 66:01:0000001:3|K-reg|O-reg|1500|15|003003000000",
     ",ЗУ,учтен,1,0,0,, / 40,ЕЗ,учтен,66:01:0000001:3,1500,15,K-reg,г. Екатеринбург, у моста",
     "B-object,7,МО // Z-object,3,зона,по документу / Z-object,4,зона,по документу / C-object,5,Исеть,",
     ",,,0,0 / 66:01:0000001:501,1,жилое,120,800"},
    {701, "Тип файла:  Выписка ЕГРН", "N-reg|2020-01-01|O-reg|CS-reg", "66:01:0000003",
     "66:01:0000001:12{:12/1}|{} /  B-account |B-account-2 / Z-account|Z-account-2 / C-reg / | 66:01:0000001:501 ",
     "||||| / |K-reg|O-reg|1500|15|",
     "12,ЗУ,учтен,1,600,0,,, у реки / ,ЗУ,учтен,1,0,0,,",
     "B-account,1,B-desc // Z-account,1,Z-desc,Z-desc / Z-account-2,1,, / C-reg,1,,",
     ",,,0,900 / 66:01:0000001:501,1,жилое,120,0"},
    {1001, "Тип файла:  КВ о зонах", "N-joined|2019-01-01|O-joined|CS-joined", "0*",
     "66:01:0000001:12{:12/1}|{} /  B-account |B-account-2 / Z-account|Z-account-2 / C-reg /  66:01:0000001:500 |",
     "||||| / |||||",
     "12,ЗУ,учтен,1,600,0,,, у реки / ,ЗУ,учтен,1,0,0,,",
     "B-account,1,B-desc // Z-account,1,Z-desc,Z-desc / Z-account-2,1,, / C-reg,1,,",
     "66:01:0000001:500,,204001000000,300,900 / ,,,0,0"},
    {1101, "Тип файла:  Выписка ЕГРН о зонах", "N-reg|2020-01-01|O-reg|", "0*",
     "{:/1}| N-7 {} /  B-account |B-account-2 /  Z-reg  / C-reg /  66:01:0000001:500 |",
     "||||| / |||||",
     ",ЗУ,учтен,1,1200,0,,, у реки / N-7,ЗУ,учтен,1,0,0,,",
     "B-account,1,B-desc // Z-reg,1,тип зоны,тип зоны / C-reg,1,,",
     "66:01:0000001:500,,204001000000,300,900 / ,,,0,0"},
    {1201, "Тип файла:  КВ о границах", "N-joined|2019-01-01|O-joined|CS-joined", "0*",
     "66:01:0000001:12{:12/1}|{} /  B-note  / Z-account|Z-account-2 / C-reg /  66:01:0000001:500 |",
     "||||| / |||||",
     "12,ЗУ,учтен,1,600,0,,, у реки / ,ЗУ,учтен,1,0,0,,",
     "B-note,1,B-desc // Z-account,1,Z-desc,Z-desc / Z-account-2,1,, / C-reg,1,,",
     "66:01:0000001:500,,204001000000,300,900 / ,,,0,0"},
    {1301, "Тип файла:  Выписка ЕГРН о границах", "N-reg|2020-01-01|O-reg|", "0*",
     "66:01:0000001:12{:12/1}|{} /  B-reg  / Z-account|Z-account-2 / C-reg /  66:01:0000001:500 |",
     "||||| / |||||",
     "12,ЗУ,учтен,1,600,0,,, у реки / ,ЗУ,учтен,1,0,0,,",
     "B-reg,1,граница МО // Z-account,1,Z-desc,Z-desc / Z-account-2,1,, / C-reg,1,,",
     "66:01:0000001:500,,204001000000,300,900 / ,,,0,0"},
};

// Requires an expected row for each format code. For each kind it then builds the document, checks
// the code it gets and compares every gathered fact. An ASSERT failure ends the whole test, not
// just that kind.
TEST_F(KindsOfDocument, EachKindReadsItsOwnNames)
{
    ASSERT_EQ(std::size(kExpected), kExtractCodes.size());
    for (const TKindFacts& expected : kExpected) {
        // The trace names the code, so a failing comparison tells which kind it came from.
        SCOPED_TRACE(expected.Code);
        // kKinds and kExpected are matched by code, not by position.
        const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                       [&](const TKindCase& k) { return k.Code == expected.Code; });
        ASSERT_NE(kind, std::end(kKinds));
        ASSERT_TRUE(LoadXml(DocumentOf(*kind)));
        // The root taken from kKinds must give exactly the expected code, or the two tables
        // disagree.
        ASSERT_EQ(Code, expected.Code);
        const TKindFacts facts = Facts();
        EXPECT_EQ(facts.Label, expected.Label);
        // For 301 all four header fields are empty, giving |||. The register kinds read
        // registration_number, date_formation, organ_registr_rights and sk_id, but 1101 and 1301
        // leave the coordinate system empty.
        EXPECT_EQ(facts.Header, expected.Header);
        // Kinds 1 and 2 take CadastralBlock's text 66:01:0000011, and 102 takes its attribute with
        // a star. 401 takes quarter_cad_number 66:01:0000003, 601 takes cadastral_block's
        // cadastral_number with a star, and 1001 to 1301 give 0*.
        EXPECT_EQ(facts.Quarter, expected.Quarter);
        // Parts follow the family: kind 1 reads Number_Record 2, giving {:12/2}, and kind 2 reads
        // NumberRecord 1, giving {:12/1}. Kind 1's parcel holds its family's Entity_Spatial and is
        // padded, while kind 2's is not.
        EXPECT_EQ(facts.Tree, expected.Tree);
        // Kind 1 shows 66:01:0000001:1 from Preceding_Land_Unit, K-under from Code_KLADR, 12 from
        // Innccuracy and the Category attribute. Kind 2 shows 66:01:0000001:2 from
        // ParentCadastralNumbers, K-joined, 13 from Inaccuracy and the Category text 003002000000.
        EXPECT_EQ(facts.Panel, expected.Panel);
        // The number column keeps the text after the last colon: 12 from 66:01:0000001:12, 40 from
        // 66:01:0000001:40, ЗУ3 from :ЗУ3. N-7, with no colon, stays whole.
        EXPECT_EQ(facts.Parcels, expected.Parcels);
        // 1301 reads reg_numb_border B-reg and the type_boundary value граница МО, and 1201 reads
        // SpecialNote B-note. The register kinds 401 to 601 take the b_object number: B-object
        // with contour 7, and Z-object once for each of its contours 3 and 4.
        EXPECT_EQ(facts.Areas, expected.Areas);
        // The old kinds write building 500 with cost 900, and 401 to 601 write build_record 501
        // with cost 800. 701 gives 501 its purpose and area but cost 0, while its other row
        // carries 900.
        EXPECT_EQ(facts.Objects, expected.Objects);
    }
}

} // namespace
} // namespace vardel::test
