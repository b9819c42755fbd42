// The printed declaration of the object: the template "50" filled from the row of "Декларация" (the right
// holder and the representative), the plan's object and the declaration's documents. The page becomes the
// builder's document only when it is filled through, so a failed build leaves no half-filled declaration.
#include "tpdoc/u_report.h"

#include "common/u_format.h"
#include "common/u_rowtexts.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "tpdoc/u_planqueries.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vardel::tpdoc {

namespace {

// The kinds of residential premises (d_AssFlatTypes) and the marks that tick them.
struct TFlatKindMark {
    // Code is compared as text with the premises' Ass_FlatType. Mark is the placeholder that is
    // ticked when they are equal.
    const char* Code;
    const char* Mark;
};
// PremisesMarks scans every entry. A kind that matches none of them falls back to
// kOtherFlatKindMark.
constexpr TFlatKindMark kFlatKindMarks[] = {
    {"205001000000", "%flt5"}, // flat
    {"205002000000", "%flt6"}, // room
    {"205001000009", "%flt8"}, // specialised housing
    {"205001000010", "%flt9"}, // rented house
};
// Ticked only for a residential premises whose kind is set but equals no Code above. An empty kind
// ticks no kind mark at all.
constexpr const char* kOtherFlatKindMark = "%flt7";

// The kinds of right holder ("Тип") and of representative ("ПР_Тип") as the window stores them.
constexpr std::int64_t kHolderPerson = 0;
// A legal entity and an authority both fill the organisation group from the "ЮЛ_" columns.
constexpr std::int64_t kHolderLegalEntity = 1;
constexpr std::int64_t kHolderAuthority = 2;
constexpr std::int64_t kHolderPublicFormation = 3;
// Only a representative of this kind is printed. Any other "ПР_Тип" leaves the "%agent_" group
// without values of its own.
constexpr std::int64_t kAgentPerson = 0;
// PublicFormation rejects any "ПО_тип" outside 0..kPublicFormationKinds-1. MarkPlaceholders writes
// exactly this many "%po" marks.
constexpr std::int64_t kPublicFormationKinds = 4; // "ПО_тип" 0..3, the marks "%po0".."%po3"

// A tick in the template's symbol font; a mark that is not ticked stays a blank.
constexpr const char* kTick = "ü";
// A single space. Write uses it for any mark without a value, and Place uses it to blank the
// address field that is not used.
constexpr const char* kNoMark = " ";

// The parts that are there, joined with `separator`: an empty part leaves no separator behind.
std::string JoinParts(const std::vector<std::string>& parts, const std::string& separator)
{
    // Example: {"a", "  ", "b"} joined by ", " gives "a, b". The blank middle part is dropped
    // before a separator is added.
    std::string joined;
    for (const std::string& part : parts) {
        // Because each part is trimmed first, a part made only of whitespace counts as empty and
        // is skipped.
        const std::string piece = os::Trim(part);
        if (piece.empty()) continue;
        if (!joined.empty()) joined += separator;
        joined += piece;
    }
    return joined;
}

// An empty value yields an empty string, not a bare prefix. JoinParts then drops it, so no stray
// "№" or "выдан " is printed.
std::string Prefixed(const std::string& prefix, const std::string& value)
{
    return value.empty() ? std::string() : prefix + value;
}

// Every mark of the form and every detail of a kind of object: what receives nothing prints a blank.
std::vector<std::string> MarkPlaceholders()
{
    // Six object marks, then nine for each of five kinds, then four public-formation marks: 55
    // placeholders in all. Write inserts each one through InsertXMLParam.
    std::vector<std::string> marks;
    for (int i = 1; i <= 6; ++i) marks.push_back("%oks" + std::to_string(i));
    // Some of these, such as "%bld1" or "%cmx1", receive text from KindMarks rather than a tick.
    // Write inserts whatever value was gathered for them.
    for (const char* kind : {"bld", "con", "flt", "unc", "cmx"})
        for (int i = 1; i <= 9; ++i) marks.push_back("%" + std::string(kind) + std::to_string(i));
    for (int i = 0; i < kPublicFormationKinds; ++i) marks.push_back("%po" + std::to_string(i));
    return marks;
}

// The placeholders of one person and of one organisation, as the holder's and the representative's groups
// carry them (the representative's prefixed "agent_").
constexpr const char* kPersonFields[] = {"fl_f",          "fl_i",        "fl_o",      "fl_snils",  "fl_doc",
                                         "fl_doc_author", "fl_email",    "fl_index",  "fl_region", "fl_district",
                                         "fl_city",       "fl_locality", "fl_street", "fl_level1", "fl_level2",
                                         "fl_level3",     "fl_addr"};
// Unlike kPersonFields, this list has no "level3". Organisation calls Address with withLevel3
// false to match.
constexpr const char* kOrganisationFields[] = {
    "ul_name",      "ul_ogrn",     "ul_regdate", "ul_inn",    "ul_country", "ul_country_regdate",
    "ul_regnumber", "ul_email",    "ul_index",   "ul_addr",   "ul_region",  "ul_city",
    "ul_district",  "ul_locality", "ul_street",  "ul_level1", "ul_level2"};

// The declaration page being filled: every placeholder's value is gathered first and written at the end,
// the marks as a tick or a blank, everything else as its text or "-".
class TDeclarationPage {
public:
    // Reads only the first "Декларация" row by ID. If the table is empty, the constructor throws
    // before anything on the page is touched.
    TDeclarationPage(TReport& report, TXmlReport& page)
        : report_(report), page_(page), con_(report.Con()), decl_(con_, "Select Top 1 * From Декларация Order By ID")
    {
        if (decl_.IsEmpty())
            throw TError("Декларация не составлена: в проекте нет сведений о правообладателе (таблица "
                         "\"Декларация\" пуста). Заполните их в окне \"Декларация объекта недвижимости\".");
    }

    // Object, Holder and Agent only gather values, while Documents fills the two document tables
    // directly. Write must run last, because it is the only step that puts the gathered values
    // onto the page.
    void Fill()
    {
        TPlanQueries q(con_);
        // Without an object in the plan no object values are gathered. Write's closing list still
        // fills the object placeholders empty.
        if (!q.qOKS.IsEmpty()) Object(q.TPType, q.qOKS);
        Holder();
        Agent();
        Documents();
        Write();
    }

private:
    std::string Decl(const std::string& field) { return TReport::Text(decl_, field.c_str()); }
    // The date is passed through FieldDate and ShortDate, the same way the document table formats
    // its dates.
    std::string DeclDate(const std::string& field) { return ShortDate(FieldDate(decl_.FieldByName(field))); }
    // values_ keeps one text per placeholder, so a later Put or Tick of the same placeholder
    // replaces the earlier one.
    void Put(const std::string& placeholder, const std::string& value) { values_[placeholder] = value; }
    void Tick(const std::string& placeholder) { values_[placeholder] = kTick; }

    // ---- the object ----------------------------------------------------------------------------------

    void Object(int planType, db::TDataset& oks)
    {
        const std::int64_t type = IntegerOf(oks.FieldByName("OKS_Type"));
        // The object's ID, used as the :ID parameter in every child query below.
        const db::TParams key {{"ID", oks.FieldByName("ID").Value()}};
        const auto field = [&oks](const char* name) { return TReport::Text(oks, name); };
        // The marks go first. For a building or construction of a complex's plan, KindMarks ticks
        // the complex instead of the object's own kind.
        KindMarks(planType, type, oks);
        Put("%oks_name", field("OKS_Name"));
        // A complex and a car-parking space list no permitted uses. Each other use is converted
        // through PermittedUseText before it is joined.
        if (type != kComplex && type != kParking) {
            std::vector<std::string> uses;
            db::TDataset q(con_, "Select ObjectPermittedUse From OKSObjectPermittedUses Where OKS_ID = :ID Order By ID",
                           key);
            for (q.First(); !q.Eof(); q.Next())
                uses.push_back(PermittedUseText(q.FieldByName("ObjectPermittedUse").AsString()));
            Put("%oks_permitted_uses", JoinList(uses));
        }
        Place(key);
        // All of the object's land parcels, in Nn, ID order.
        Put("%zu", JoinList(Column("Select Cadastral_Number From OKSParcels Where OKS_ID = :ID Order By Nn, ID", key,
                                   "Cadastral_Number")));
        Numbers(planType, type, oks);
        Floors(type, key);
        // Only buildings and constructions get storeys and years, under the prefix "%bld" or
        // "%con". For example, a building with Levels "5" puts "5" into "%bld_levels".
        if (type == kBuilding || type == kConstruction) {
            const std::string kind = type == kBuilding ? "%bld" : "%con";
            Put(kind + "_levels", field("Levels"));
            Put(kind + "_levels_ug", field("Levels_ug"));
            Put(kind + "_year_used", field("Year_Used"));
            Put(kind + "_year_built", field("Year_Built"));
        }
        // Readiness is printed for an unfinished object only.
        if (type == kUnfinished) Put("%unc_readiness", field("Readiness"));
        KeyParameters(type, key);
        // Walls are listed for every kind but the complex. Each wall ID is looked up in
        // d_OKSWalls, and the rows are ordered by the wall code, then by ID.
        if (type != kComplex) {
            std::vector<std::string> walls;
            db::TDataset q(con_, "Select Wall From OKSWalls Where OKS_ID = :ID Order By Wall, ID", key);
            for (q.First(); !q.Eof(); q.Next())
                walls.push_back(report_.Lookup(con_, "d_OKSWalls", "Content", "ID", q.FieldByName("Wall").Value()));
            Put("%wall", JoinList(walls));
        }
        // Heritage number, type and name are joined into one text.
        Put("%cnas_name", JoinList({field("CNas_Number"), field("CNas_Type"), field("CNas_Name")}));
        Put("%cnas_doc_rf", field("CNas_Document_RF"));
        Put("%cnas_doc", field("CNas_Document"));
    }

    void KindMarks(int planType, std::int64_t type, db::TDataset& oks)
    {
        const auto field = [&oks](const char* name) { return TReport::Text(oks, name); };
        // the buildings and constructions of a complex's plan declare the complex
        const bool ofComplex = planType == kComplex && (type == kBuilding || type == kConstruction);
        if (ofComplex || type == kComplex) {
            Tick("%oks6");
            db::TDataset complex(con_, "Select Ass_UnifiedComplex From OKS Where OKS_Type = :T Order By Nn, ID",
                                 {{"T", db::TValue(kComplex)}});
            // Without any complex row, %cmx1 stays unset, and Write prints it as kNoMark.
            if (!complex.IsEmpty()) Put("%cmx1", TReport::Text(complex, "Ass_UnifiedComplex"));
            // The early return skips the switch below, so the object's own kind is never ticked as
            // well.
            return;
        }
        // A type the switch does not list ticks no kind at all.
        switch (type) {
        case kBuilding:
            Tick("%oks1");
            Put("%bld1", report_.Lookup(con_, "d_AssBuilding", "Content", "ID", oks.FieldByName("Ass_Code").Value()));
            break;
        case kConstruction:
            Tick("%oks2");
            Put("%con1", field("Ass_Name"));
            break;
        case kUnfinished:
            Tick("%oks5");
            Put("%unc1", field("Ass_Prj"));
            break;
        case kPremises:
            PremisesMarks(field("Ass_Flat"), field("Ass_FlatType"), IntegerOf(oks.FieldByName("Ass_FlatAssets")));
            break;
        case kParking: Tick("%oks4"); break;
        default: break;
        }
    }

    void PremisesMarks(const std::string& purpose, const std::string& kind, std::int64_t assets)
    {
        // %oks3 is ticked for every premises. A purpose that is neither residential nor
        // non-residential adds no further mark.
        Tick("%oks3");
        if (purpose == kResidential) {
            Tick("%flt1");
            // A residential premises with no kind ticks only %flt1.
            if (kind.empty()) return;
            const char* mark = kOtherFlatKindMark;
            for (const auto& entry : kFlatKindMarks)
                if (kind == entry.Code) mark = entry.Mark;
            Tick(mark);
        } else if (purpose == kNonResidential) {
            Tick("%flt2");
            // An Ass_FlatAssets of 2 ticks %flt3 and 1 ticks %flt4. Zero or any other value ticks
            // neither.
            if (assets == 2) Tick("%flt3");
            if (assets == 1) Tick("%flt4");
        }
    }

    // The object's first location: an address prints as the address, a description as the location.
    void Place(const db::TParams& key)
    {
        // Only the first location by Nn, ID is used. Is_Address comes from the linked "Locations"
        // row through the subquery.
        db::TDataset q(con_,
                       "Select Location_ID, (Select Is_Address From Locations Where ID = OKSLocations.Location_ID) "
                       "as Is_Address From OKSLocations Where OKS_ID = :ID Order By Nn, ID",
                       key);
        if (q.IsEmpty()) return;
        const std::string text = report_.AddressText(q.FieldByName("Location_ID").Value());
        const bool address = IntegerOf(q.FieldByName("Is_Address")) != 0;
        // Both fields are always set. Example: with Is_Address 1, %oks_addr gets the address text
        // and %oks_location gets kNoMark.
        Put(address ? "%oks_addr" : "%oks_location", text);
        Put(address ? "%oks_location" : "%oks_addr", kNoMark);
    }

    void Numbers(int planType, std::int64_t type, db::TDataset& oks)
    {
        // The object's own number goes to %bld_cad, %flt_cad or %car_cad by its type. Premises and
        // parking spaces also put their building's number from Cadastral_Number_OKS into %bld_cad.
        // Other types set none of these here.
        const std::string own = TReport::Text(oks, "Cadastral_Number");
        switch (type) {
        case kBuilding: Put("%bld_cad", own); break;
        case kPremises:
            Put("%flt_cad", own);
            Put("%bld_cad", TReport::Text(oks, "Cadastral_Number_OKS"));
            break;
        case kParking:
            Put("%car_cad", own);
            Put("%bld_cad", TReport::Text(oks, "Cadastral_Number_OKS"));
            break;
        default: break;
        }
        // The complex number comes from the first complex row by Nn, ID. This happens for every
        // object of a complex's plan as well as for the complex itself.
        if (planType == kComplex || type == kComplex) {
            db::TDataset complex(con_, "Select Cadastral_Number From OKS Where OKS_Type = :T Order By Nn, ID",
                                 {{"T", db::TValue(kComplex)}});
            if (!complex.IsEmpty()) Put("%cmx_cad", TReport::Text(complex, "Cadastral_Number"));
        }
    }

    void Floors(std::int64_t type, const db::TParams& key)
    {
        // Floor numbers and levels exist only for premises and car-parking spaces.
        if (type != kPremises && type != kParking) return;
        std::vector<std::string> numbers, levels;
        db::TDataset q(con_,
                       "Select o.NumberOnPlan, p.Level_Name, p.Level_Number From OKSPositionInObject o "
                       "Left Join Plans p On o.Plan_ID = p.ID Where o.OKS_ID = :ID Order By o.Nn, o.ID",
                       key);
        for (q.First(); !q.Eof(); q.Next()) {
            numbers.push_back(TReport::Text(q, "NumberOnPlan"));
            // Example: Level_Name "Этаж" and Level_Number "3" give "Этаж 3". Because of the left
            // join, a position without a plan gives empty parts and an empty level.
            levels.push_back(JoinParts({TReport::Text(q, "Level_Name"), TReport::Text(q, "Level_Number")}, " "));
        }
        Put("%flt_no", JoinList(numbers));
        Put("%flt_level", JoinList(levels));
    }

    // The area of a building or premises; each key parameter of a construction or unfinished object with
    // its name and measure.
    void KeyParameters(std::int64_t type, const db::TParams& key)
    {
        // An object without key parameters leaves all the parameter placeholders unset.
        db::TDataset q(con_, "Select KeyType, KeyValue From OKSKeyParameters Where OKS_ID = :ID Order By Nn, ID", key);
        if (q.IsEmpty()) return;
        if (type == kBuilding || type == kPremises) {
            // A building or premises prints only the first row's value, through RoundedText with
            // 1. Any further rows are ignored.
            Put(type == kBuilding ? "%bld_par" : "%flt_par", RoundedText(q.FieldByName("KeyValue"), 1));
            return;
        }
        // Complexes, car-parking spaces and other kinds print no parameters here.
        if (type != kConstruction && type != kUnfinished) return;
        std::vector<std::string> parameters;
        for (q.First(); !q.Eof(); q.Next()) {
            // Name and measure come from dTypeParameter in the reference connection ConSpr. A
            // missing entry leaves them empty, and JoinParts then drops them.
            db::TDataset name(report_.ConSpr(), "Select Content, Measure From dTypeParameter Where ID = :ID",
                              {{"ID", q.FieldByName("KeyType").Value()}});
            const auto text = [&name](const char* f) {
                return name.IsEmpty() ? std::string() : TReport::Text(name, f);
            };
            const std::string value = RoundedText(q.FieldByName("KeyValue"), 1);
            // A parameter with an empty value is left out entirely, even if its name is known.
            if (!value.empty()) parameters.push_back(JoinParts({text("Content"), value, text("Measure")}, " "));
        }
        Put(type == kConstruction ? "%con_par" : "%unc_par", JoinList(parameters));
    }

    std::vector<std::string> Column(const std::string& sql, const db::TParams& params, const char* field)
    {
        std::vector<std::string> texts;
        db::TDataset q(con_, sql, params);
        for (q.First(); !q.Eof(); q.Next()) texts.push_back(TReport::Text(q, field));
        return texts;
    }

    // ---- the right holder and the representative ----------------------------------------------------

    void Holder()
    {
        // The switch throws on any other kind. Because Write has not yet run, the page is then
        // never handed to the builder.
        const std::int64_t kind = IntegerOf(decl_.FieldByName("Тип"));
        switch (kind) {
        case kHolderPerson: Person("%", "ФЛ_", "EMail", "Location_ID"); break;
        case kHolderLegalEntity:
        case kHolderAuthority: Organisation("%", "ЮЛ_", "EMail", "Location_ID"); break;
        case kHolderPublicFormation: PublicFormation(); break;
        default:
            throw TError(FormatStr("Декларация не составлена: вид правообладателя %d в таблице \"Декларация\" "
                                   "неизвестен (ожидается от 0 до 3).",
                                   {kind}));
        }
    }

    void PublicFormation()
    {
        const std::int64_t kind = IntegerOf(decl_.FieldByName("ПО_тип"));
        if (kind < 0 || kind >= kPublicFormationKinds)
            throw TError(FormatStr("Декларация не составлена: вид публично-правового образования %d в таблице "
                                   "\"Декларация\" неизвестен (ожидается от 0 до 3).",
                                   {kind}));
        // Example: "ПО_тип" 2 ticks %po2 and puts "ПО_наименование" into %po_name2. Kind 0 ticks
        // %po0 only.
        Tick("%po" + std::to_string(kind));
        // the Russian Federation needs no name; the others print theirs beside their mark
        if (kind > 0) Put("%po_name" + std::to_string(kind), Decl("ПО_наименование"));
    }

    void Agent()
    {
        if (IntegerOf(decl_.FieldByName("ПР_Тип")) != kAgentPerson) return;
        Person("%agent_", "ПР_ФЛ_", "ПР_EMail", "ПР_Location_ID");
        // The text of the linked document is preferred. The free text in "ПР_Документ" is used
        // only when that text is empty.
        std::string authority = report_.DocumentText(decl_.FieldByName("ПР_Document_ID").Value());
        if (authority.empty()) authority = Decl("ПР_Документ");
        Put("%agent_fl_acceptdoc", authority);
    }

    // `prefix` of the placeholders ("%" or "%agent_"), `columns` of the row's person fields.
    void Person(const std::string& prefix, const std::string& columns, const char* email, const char* location)
    {
        // Example: prefix "%agent_" with columns "ПР_ФЛ_" reads "ПР_ФЛ_фамилия" into
        // "%agent_fl_f".
        const std::string p = prefix + "fl_";
        Put(p + "f", Decl(columns + "фамилия"));
        Put(p + "i", Decl(columns + "имя"));
        Put(p + "o", Decl(columns + "отчество"));
        Put(p + "snils", Decl(columns + "СНИЛС"));
        // The document kind is looked up in dAllDocuments_05 in the reference connection.
        const std::string kind = report_.Lookup(report_.ConSpr(), "dAllDocuments_05", "Content", "ID",
                                                decl_.FieldByName(columns + "Тип_документа").Value());
        const std::string number = Prefixed("№", Decl(columns + "Номер"));
        // Empty parts drop out. For example, with no series and no date this gives the kind
        // followed by "№" and the number.
        Put(p + "doc",
            JoinParts({kind, Decl(columns + "Серия"), number, Prefixed("выдан ", DeclDate(columns + "Дата_выдачи"))},
                      " "));
        Put(p + "doc_author", Decl(columns + "Автор"));
        Put(p + "email", Decl(email));
        // A person's address includes the third level; an organisation's does not.
        Address(p, decl_.FieldByName(location).Value(), true);
    }

    void Organisation(const std::string& prefix, const std::string& columns, const char* email, const char* location)
    {
        const std::string p = prefix + "ul_";
        Put(p + "name", Decl(columns + "название"));
        Put(p + "ogrn", Decl(columns + "ОГРН"));
        Put(p + "regdate", DeclDate(columns + "дата_госрег"));
        Put(p + "inn", Decl(columns + "ИНН"));
        Put(p + "country", Decl(columns + "Страна"));
        Put(p + "country_regdate", DeclDate(columns + "дата_рег"));
        Put(p + "regnumber", Decl(columns + "номер"));
        Put(p + "email", Decl(email));
        Address(p, decl_.FieldByName(location).Value(), false);
    }

    // The parts of an address "Locations" row: what the elements do not say (the other element and the free
    // description) goes to "addr".
    void Address(const std::string& p, const db::TValue& locationId, bool withLevel3)
    {
        // With no location ID or no "Locations" row, no address field is set. Write then gives the
        // group's address fields empty values.
        if (locationId.IsNull()) return;
        db::TDataset row(con_, "Select * From Locations Where ID = :ID", {{"ID", locationId}});
        if (row.IsEmpty()) return;
        const auto text = [&row](const char* f) { return TReport::Text(row, f); };
        // Names and types are joined with a space in the order typeFirst chooses. District and
        // city print the name first; the other elements print the type first.
        const auto element = [&](const char* name, const char* type, bool typeFirst) {
            return typeFirst ? JoinParts({text(type), text(name)}, " ") : JoinParts({text(name), text(type)}, " ");
        };
        Put(p + "index", text("Postal_Code"));
        // The region is a code looked up in dRegionSRF in the reference connection.
        Put(p + "region",
            report_.Lookup(report_.ConSpr(), "dRegionSRF", "Content", "ID", row.FieldByName("Region").Value()));
        Put(p + "district", element("District_Name", "District_Type", false));
        Put(p + "city", element("City_Name", "City_Type", false));
        Put(p + "locality", element("Locality_Name", "Locality_Type", true));
        Put(p + "street", element("Street_Name", "Street_Type", true));
        Put(p + "level1", element("Level1_Value", "Level1_Type", true));
        Put(p + "level2", element("Level2_Value", "Level2_Type", true));
        if (withLevel3) Put(p + "level3", element("Level3_Value", "Level3_Type", true));
        Put(p + "addr", JoinList({text("Other"), text("Note_Value")}));
    }

    // ---- the documents ---------------------------------------------------------------------------------

    // The two last tables of the page: the documents the declaration rests on and its appendix.
    void Documents()
    {
        // Only the body's direct "w:tbl" children are counted. The last two are taken as the basis
        // table and the appendix table.
        const xml::TNodeList tables = page_.Body.SelectNodes("w:tbl");
        if (tables.size() < 2)
            throw TError("Шаблон декларации \"" + std::string(kTplDeclaration) +
                         "\" испорчен: в нем нет таблиц документов и приложения.");
        db::TDataset q(con_, "Select Наименование, Серия, Номер, Дата_выдачи, В_исходные_документы, В_приложение "
                             "From Декларация_документы Order By Nn, ID");
        // A document can go into both lists, and each list is numbered from 1 on its own. Example:
        // A marked for both and B for the appendix only give basis [1 A] and appendix [1 A], [2
        // B].
        std::vector<std::vector<std::string>> basis, appendix;
        for (q.First(); !q.Eof(); q.Next()) {
            // Example: series "AB" and number "12" with no date give "AB № 12".
            const std::string requisites =
                JoinParts({TReport::Text(q, "Серия"), Prefixed("№ ", TReport::Text(q, "Номер")),
                           Prefixed("от ", ShortDate(FieldDate(q.FieldByName("Дата_выдачи"))))},
                          " ");
            const std::string name = TReport::Text(q, "Наименование");
            if (q.FieldByName("В_исходные_документы").AsBool())
                basis.push_back({std::to_string(basis.size() + 1), name, requisites});
            if (q.FieldByName("В_приложение").AsBool())
                appendix.push_back({std::to_string(appendix.size() + 1), name, requisites});
        }
        TReport::FillTable(page_, tables[tables.size() - 2], basis);
        TReport::FillTable(page_, tables[tables.size() - 1], appendix);
    }

    // ---- writing ---------------------------------------------------------------------------------------

    void Write()
    {
        // Each mark is inserted at the root with its gathered value, or kNoMark if it has none. It
        // is then erased from values_, so the text pass below does not fill it a second time.
        for (const std::string& mark : MarkPlaceholders()) {
            const auto found = values_.find(mark);
            page_.InsertXMLParam(page_.Root()->Node(), mark, found == values_.end() ? kNoMark : found->second, kNoMark);
            values_.erase(mark);
        }
        // the groups of a holder or representative of another kind print "-"
        for (const char* group : {"%", "%agent_"}) {
            // try_emplace adds an empty value only where none was gathered, so filled fields keep
            // their text. For example, a person holder leaves every "%ul_" field empty here.
            for (const char* field : kPersonFields) values_.try_emplace(group + std::string(field));
            for (const char* field : kOrganisationFields) values_.try_emplace(group + std::string(field));
        }
        // Each remaining placeholder gets one Fill call with its gathered or empty value.
        for (const auto& [placeholder, value] : values_) TReport::Fill(page_, placeholder, value);
        // the remaining placeholders of the form have no source in the project
        for (const char* placeholder : {"%oks_name",
                                        "%oks_permitted_uses",
                                        "%oks_addr",
                                        "%oks_location",
                                        "%zu",
                                        "%bld_cad",
                                        "%flt_cad",
                                        "%car_cad",
                                        "%cmx_cad",
                                        "%flt_no",
                                        "%flt_level",
                                        "%bld_levels",
                                        "%bld_levels_ug",
                                        "%con_levels",
                                        "%con_levels_ug",
                                        "%bld_year_used",
                                        "%bld_year_built",
                                        "%con_year_used",
                                        "%con_year_built",
                                        "%unc_readiness",
                                        "%bld_par",
                                        "%con_par",
                                        "%unc_par",
                                        "%flt_par",
                                        "%wall",
                                        "%unc_basis",
                                        "%cnas_name",
                                        "%cnas_doc_rf",
                                        "%cnas_doc",
                                        "%po_name1",
                                        "%po_name2",
                                        "%po_name3",
                                        "%agent_fl_acceptdoc",
                                        "%agent_ul_acceptdoc"})
            TReport::Fill(page_, placeholder, {});
        // "%year" takes the declaration's filling date, formatted the same way as the other dates.
        TReport::Fill(page_, "%year", DeclDate("Дата_заполнения"));
    }

    TReport& report_;
    TXmlReport& page_;
    db::TDatabase& con_;
    // The single "Декларация" row read by the constructor. Every Decl and DeclDate call reads from
    // it.
    db::TDataset decl_;
    // All the values gathered before Write, keyed by placeholder. Being a map, it also keeps the
    // try_emplace defaults unique.
    std::map<std::string, std::string> values_;
};

} // namespace

void TReport::Declaration()
{
    Section([this] {
        // The declaration must be the builder's only document, so the build refuses to start while
        // xmlMain is already set.
        if (xmlMain) throw TError("Декларация составляется отдельным документом, а построитель уже собирает другой.");
        // A false result from Step ends the section quietly, with nothing built.
        if (!Step("- Декларация об объекте недвижимости...")) return;
        std::unique_ptr<TXmlReport> page = OpenPage(kTplDeclaration);
        if (!page) return;
        // If Fill throws, page is destroyed on leaving the lambda and xmlMain stays empty. The
        // page is moved into xmlMain only after Fill returns.
        TDeclarationPage(*this, *page).Fill();
        xmlMain = std::move(page);
    });
}

} // namespace vardel::tpdoc
