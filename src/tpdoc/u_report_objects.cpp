// The characteristics of each object of the plan ("05") and of each of its premises and car-parking spaces
// ("06"): one page per object, one per premises, read from the project database and, for the cadastral
// regions, from the contours on the map.
#include "tpdoc/u_report.h"

#include "common/u_format.h"
#include "common/u_maptables.h"
#include "common/u_rowtexts.h"
#include "mapinfo/u_mapinfo.h"
#include "mapinfo/u_mapscopes.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace vardel::tpdoc {

namespace {

// The kind of key parameter measured to a tenth (d_TypeParameters): the extent of a construction.
constexpr const char* kExtent = "01";

// The selection of the regions of an object's contours (the new and the existing ones, not those being
// deleted).
constexpr const char* kRegionsSelection = "q_oks_reg";

// The tables of the object page, by position.
constexpr int kKeyParametersTable = 2;
// Tables on the object page are addressed by their position through TReport::Table. Moving a table
// in the template would shift these numbers.
constexpr int kComplexObjectsTable = 4;
constexpr int kCompositeTable = 5;

using TRows = std::vector<std::vector<std::string>>;

// Keeps a missing part visible inside a composed text. For example, an area with no error gives
// "120.5 ± -".
std::string Dash(const std::string& text) { return text.empty() ? "-" : text; }

// A real number as the documents print it ("." whatever the locale); empty for no value.
std::string RealText(const db::TField& field)
{
    // A null or blank field gives an empty string. Otherwise the value is read as a float and
    // passed through FormatGeneral.
    if (field.IsNull() || os::Trim(field.AsString()).empty()) return {};
    return FormatGeneral(field.AsFloat());
}

// The trimmed texts of `field` over the rows of `sql`.
std::vector<std::string> ColumnTexts(db::TDatabase& con, const std::string& sql, const db::TParams& params,
                                     const char* field)
{
    std::vector<std::string> texts;
    db::TDataset q(con, sql, params);
    for (q.First(); !q.Eof(); q.Next()) texts.push_back(TReport::Text(q, field));
    return texts;
}

std::vector<std::string> PermittedUses(db::TDatabase& con, const std::string& sql, const db::TParams& params)
{
    std::vector<std::string> uses = ColumnTexts(con, sql, params, "ObjectPermittedUse");
    for (std::string& use : uses) use = PermittedUseText(use);
    return uses;
}

// Earlier numbers: each number with its date and the body that gave it in brackets, when known.
std::string OldNumbers(db::TDatabase& con, const std::string& sql, const db::TParams& params)
{
    std::vector<std::string> items;
    db::TDataset q(con, sql, params);
    for (q.First(); !q.Eof(); q.Next()) {
        // The date and the issuing body are joined. If both are empty, no brackets are printed and
        // only the number remains.
        const std::string given =
            JoinList({ShortDate(FieldDate(q.FieldByName("Number_Date"))), TReport::Text(q, "Organ")});
        items.push_back(TReport::Text(q, "Number") + (given.empty() ? "" : FormatStr(" (%s)", {given})));
    }
    return JoinList(items);
}

// Places on floor plans: the numbers on the plans and the floors' texts.
struct TPositions {
    std::vector<std::string> Numbers;
    std::vector<std::string> Levels;
};

TPositions Positions(db::TDatabase& con, const std::string& sql, const db::TParams& params)
{
    TPositions positions;
    db::TDataset q(con, sql, params);
    for (q.First(); !q.Eof(); q.Next()) {
        positions.Numbers.push_back(TReport::Text(q, "NumberOnPlan"));
        // Unlike JoinParts, inner empty parts keep both spaces. Example: "Этаж", an empty number
        // and doorway "1" give "Этаж  1"; only the ends are trimmed.
        positions.Levels.push_back(os::Trim(q.FieldByName("Level_Name").AsString() + " " +
                                            q.FieldByName("Level_Number").AsString() + " " +
                                            q.FieldByName("Doorway").AsString()));
    }
    return positions;
}

// The texts of a location as the documents print them. Only the address itself is composed so far; the
// other texts of a location (its description without the other element, the other element, the note,
// the address register's code) come with the location editor and print "-" until then.
struct TPlaceTexts {
    // PlaceTexts sets only Address. Location and Other stay empty.
    std::string Address;
    std::string Location;
    std::string Other;
};

TPlaceTexts PlaceTexts(const TReport& report, const db::TValue& locationId, std::int64_t isAddress)
{
    TPlaceTexts texts;
    // a location description is no address: it prints as the location
    if (isAddress != 0) texts.Address = report.AddressText(locationId);
    return texts;
}

// The cadastral regions of the object's contours, each once, in order.
std::vector<std::string> ContourRegions(TMapInfo& mi, std::int64_t oksId)
{
    // The grouping gives each non-empty region once, in sorted order. Only formed and existing
    // contours of this object are counted.
    const TQuietMap quiet(mi);
    const std::string alias = kRegionsSelection;
    mi.Exec("Select Регион From %s Where Номер_ОН = %d and Тип_контура in (%s, %s) and Len(Регион) > 0 "
            "Group By Регион Order By Регион Into %s NoSelect",
            {std::string(kMapObjects), oksId, TMapInfo::QuotedStr(kFormedContour),
             TMapInfo::QuotedStr(kExistingContour), alias});
    const TMapQuery selection(mi, alias);
    std::vector<std::string> regions;
    // The whole selection is read into regions before the map's error flag is checked.
    mi.Fetch(alias, fdFirst);
    while (!mi.EOT(alias)) {
        regions.push_back(os::Trim(mi.Eval("%s.Регион", {alias}).AsString));
        mi.Fetch(alias, fdNext);
    }
    if (!mi.IsSuccess) {
        // The map's message is kept before ErrorState(false, "") resets it, and then carried in
        // the thrown error.
        const std::string reason = mi.ErrorStr;
        mi.ErrorState(false, "");
        throw TError(FormatStr("Не удалось прочитать субъекты Российской Федерации контуров из таблицы \"%s\": %s",
                               {std::string(kMapObjects), reason}));
    }
    return regions;
}

// The object (or premises) a failure is about, for the message.
std::string ObjectLabel(db::TDataset& q)
{
    const std::string number = TReport::Text(q, "Cadastral_Number");
    const std::string id = q.FieldByName("ID").AsString();
    // Example: number "X" and ID 5 give "X (ID 5)". An empty number gives "(ID 5)".
    return number.empty() ? "(ID " + id + ")" : number + " (ID " + id + ")";
}

// The page "05" of one object of `qOKS` (its current row).
class TObjectPage {
public:
    // oks_ refers to the caller's current row, and Fill reads it throughout. The caller must not
    // move the dataset until Fill returns.
    TObjectPage(TReport& report, TXmlReport& page, db::TDataset& oks, std::int64_t planType)
        : report_(report), page_(page), oks_(oks), con_(report.Con()),
          id_(oks.FieldByName("ID").Value()), key_ {{"ID", id_}}, type_(IntegerOf(oks.FieldByName("OKS_Type"))),
          planType_(planType)
    {}

    // `complexNumber` is the number of the unified complex met so far, which the later objects print too.
    void Fill(std::string& complexNumber)
    {
        if (type_ == kComplex) complexNumber = Field("Cadastral_Number");
        Put("%oks_type", report_.Lookup(con_, "d_OKSTypes", "Content", "ID", oks_.FieldByName("OKS_Type").Value()));
        Put("%cmx_cad", complexNumber);
        Numbers();
        Places();
        Purpose();
        Description();
        KeyParameters();
        FloorPositions();
        Heritage();
        ComplexObjects();
        CompositeObjects();
    }

private:
    std::string Field(const char* name) { return TReport::Text(oks_, name); }
    void Put(const char* placeholder, const std::string& value) { TReport::Fill(page_, placeholder, value); }
    bool Is(std::int64_t type) const { return type_ == type; }

    void Numbers()
    {
        Put("%oks_cad", Field("Cadastral_Number"));
        Put("%oks_old", OldNumbers(con_, "Select * From OKSOldNumbers Where OKS_ID = :ID Order By Nn, ID", key_));
        Put("%oks_prev", JoinList(ColumnTexts(con_, "Select * From OKSPrevNumbers Where OKS_ID = :ID Order By Nn, ID",
                                              key_, "Cadastral_Number")));
        Put("%kv", JoinList(ColumnTexts(con_, "Select * From OKSBlocks Where OKS_ID = :ID Order By Nn, ID", key_,
                                        "Cadastral_Block")));
        Put("%zu", JoinList(ColumnTexts(con_, "Select * From OKSParcels Where OKS_ID = :ID Order By Nn, ID", key_,
                                        "Cadastral_Number")));
        // one region needs no saying: only an object across regions lists them
        const std::vector<std::string> regions = ContourRegions(report_.MI(), id_.AsInteger());
        // A single region, or none, prints empty. Only two or more regions are listed.
        Put("%oks_reg", regions.size() >= 2 ? JoinList(regions) : std::string());
        // The same Cadastral_Number_Flat column goes to %oks_flat_room for premises and to
        // %oks_other for car-parking spaces.
        Put("%oks_flat_room", Is(kPremises) ? Field("Cadastral_Number_Flat") : std::string());
        Put("%oks_other", Is(kParking) ? Field("Cadastral_Number_Flat") : std::string());
        Put("%oks_oldflat", Field("Cadastral_Number_OKS"));
        // This test relies on the numeric range of the type constants. The Flats list is printed
        // only when both the plan and the object fall within kBuilding..kConstruction.
        const bool withPremises =
            (planType_ == kBuilding || planType_ == kConstruction) && type_ >= kBuilding && type_ <= kConstruction;
        Put("%flt_cad", withPremises
                            ? JoinList(ColumnTexts(con_, "Select * From Flats Where OKS_ID = :ID Order By Nn, ID", key_,
                                                   "Cadastral_Number"))
                            : std::string());
    }

    void Places()
    {
        db::TDataset q(con_,
                       "Select Location_ID, (Select Is_Address From Locations Where ID = OKSLocations.Location_ID) "
                       "as Is_Address From OKSLocations Where OKS_ID = :ID Order By Nn, ID",
                       key_);
        // Only the first location by Nn, ID is used. With no location rows, all three texts print
        // empty.
        TPlaceTexts texts;
        if (!q.IsEmpty())
            texts = PlaceTexts(report_, q.FieldByName("Location_ID").Value(), IntegerOf(q.FieldByName("Is_Address")));
        Put("%oks_addr", texts.Address);
        Put("%oks_location", texts.Location);
        Put("%oks_loc_other", texts.Other);
        Put("%oks_water_object", Field("WaterObjectName"));
    }

    void Purpose()
    {
        std::string purpose, projected;
        switch (type_) {
        case kComplex: purpose = Field("Ass_UnifiedComplex"); break;
        case kBuilding: purpose = Lookup("d_AssBuilding", "Ass_Code"); break;
        case kConstruction: purpose = Field("Ass_Name"); break;
        // An unfinished object has no purpose of its own; its projected purpose goes to
        // %oks_ass_prj.
        case kUnfinished: projected = Field("Ass_Prj"); break;
        case kPremises: purpose = Lookup("d_AssFlat", "Ass_Flat"); break;
        default: break;
        }
        Put("%oks_ass", purpose);
        Put("%oks_ass_prj", projected);

        std::string kind, assets;
        if (Is(kPremises)) {
            const std::string assFlat = Field("Ass_Flat");
            // A non-residential premises shows its special use only when Ass_FlatAssets is above
            // 0. Any other non-empty purpose shows the dwelling kind, and an empty purpose shows
            // neither.
            if (assFlat == kNonResidential) {
                if (IntegerOf(oks_.FieldByName("Ass_FlatAssets")) > 0)
                    assets = Lookup("d_AssFlatAssets", "Ass_FlatAssets");
            } else if (!assFlat.empty()) {
                kind = Lookup("d_AssFlatTypes", "Ass_FlatType");
            }
        }
        Put("%flt_ass", kind);
        Put("%flt_ass1", assets);
        const bool withUses = !Is(kComplex) && !Is(kParking);
        Put("%oks_permitted_uses",
            withUses ? JoinList(PermittedUses(
                           con_, "Select * From OKSObjectPermittedUses Where OKS_ID = :ID Order By ID", key_))
                     : std::string());
    }

    void Description()
    {
        Put("%oks_name", Field("OKS_Name"));
        Put("%levels", Field("Levels"));
        Put("%levels_undeground", Field("Levels_ug"));
        std::vector<std::string> walls;
        // Walls are skipped for the complex.
        if (!Is(kComplex)) {
            db::TDataset q(con_, "Select * From OKSWalls Where OKS_ID = :ID Order By Wall, ID", key_);
            for (q.First(); !q.Eof(); q.Next())
                walls.push_back(report_.Lookup(con_, "d_OKSWalls", "Content", "ID", q.FieldByName("Wall").Value()));
        }
        Put("%wall", JoinList(walls));
        Put("%year_used", Field("Year_Used"));
        Put("%year_built", Field("Year_Built"));
        Put("%unc_readiness", Field("Readiness"));
    }

    // The area of a building, premises or car-parking space with its error; the key value of the other
    // kinds but the complex and the construction, whose parameters make a table of their own.
    void KeyParameters()
    {
        db::TDataset q(con_, "Select * From OKSKeyParameters Where OKS_ID = :ID Order By Nn, ID", key_);
        std::string area, value;
        TRows rows;
        for (q.First(); !q.Eof(); q.Next()) {
            if (Is(kBuilding) || Is(kPremises) || Is(kParking)) {
                // Only the first row is used, formatted as "value ± error". Example: 120.5 with no
                // error gives "120.5 ± -".
                if (area.empty())
                    area = FormatStr("%s ± %s", {Dash(RealText(q.FieldByName("KeyValue"))),
                                                 Dash(RealText(q.FieldByName("KeyInaccuracy")))});
            } else if (Is(kConstruction)) {
                // For a construction, each row with a non-empty KeyType becomes one row of the
                // parameters table.
                if (const std::string type = TReport::Text(q, "KeyType"); !type.empty())
                    rows.push_back(ConstructionParameter(q, type));
            } else if (!Is(kComplex) && value.empty()) {
                // For the other kinds except the complex, this takes the first non-empty value. A
                // row whose value is blank leaves value empty, so the next row is tried.
                value = RealText(q.FieldByName("KeyValue"));
            }
        }
        Put("%bld_param", area);
        Put("%unc_param", value);
        // The table is filled for every object, with no rows at all except for a construction.
        TReport::FillTable(page_, TReport::Table(page_, kKeyParametersTable), rows);
    }

    std::vector<std::string> ConstructionParameter(db::TDataset& q, const std::string& type)
    {
        db::TDataset name(report_.ConSpr(), "Select Content, Measure From dTypeParameter Where ID = :ID",
                          {{"ID", db::TValue(type)}});
        const std::string content = name.IsEmpty() ? std::string() : TReport::Text(name, "Content");
        const std::string measure = name.IsEmpty() ? std::string() : TReport::Text(name, "Measure");
        // Extent is printed to one digit and every other parameter to none. The name and measure
        // come from dTypeParameter in ConSpr and stay empty when no entry is found.
        return {content, RoundedText(q.FieldByName("KeyValue"), type == kExtent ? 1 : 0), measure};
    }

    void FloorPositions()
    {
        TPositions positions;
        if (Is(kPremises) || Is(kParking))
            positions = Positions(con_,
                                  "Select o.NumberOnPlan, p.Level_Name, p.Level_Number, p.Doorway "
                                  "From OKSPositionInObject o Left Join Plans p On o.Plan_ID = p.ID "
                                  "Where o.OKS_ID = :ID Order By o.Nn, o.ID",
                                  key_);
        Put("%flt_no", JoinList(positions.Numbers));
        // Both premises and parking spaces print their plan numbers. Their levels go to %flt_level
        // or %car_level depending on the type.
        Put("%flt_level", Is(kPremises) ? JoinList(positions.Levels) : std::string());
        Put("%car_level", Is(kParking) ? JoinList(positions.Levels) : std::string());
    }

    void Heritage()
    {
        std::string name, document;
        db::TDataset q(con_, "Select * From Culturals Where ID = :ID",
                       {{"ID", oks_.FieldByName("Cultural_ID").Value()}});
        // A missing "Culturals" row, or one whose Cultural_Type is 0, leaves the heritage fields
        // empty. %cnas_doc_rf is always empty.
        if (!q.IsEmpty() && IntegerOf(q.FieldByName("Cultural_Type")) != 0) {
            name = os::Trim(
                JoinList({TReport::Text(q, "RegNumber"),
                          report_.Lookup(con_, "d_Culturals", "Content", "ID", q.FieldByName("Cultural_Obj").Value()),
                          TReport::Text(q, "Cultural_Name")}));
            document = report_.DocumentText(q.FieldByName("DetailsDocument_ID").Value());
        }
        Put("%cnas_name", name);
        Put("%cnas_doc_rf", std::string());
        Put("%cnas_doc", document);
    }

    void ComplexObjects()
    {
        TRows rows;
        if (Is(kComplex)) {
            // All buildings, constructions and unfinished objects of the project are listed,
            // numbered from 1. This table is filled only on the complex's page.
            db::TDataset q(con_,
                           "Select * From OKS Where OKS_Type in (:Building, :Construction, :Unfinished) "
                           "Order By Nn, ID",
                           {{"Building", db::TValue(kBuilding)},
                            {"Construction", db::TValue(kConstruction)},
                            {"Unfinished", db::TValue(kUnfinished)}});
            for (q.First(); !q.Eof(); q.Next())
                rows.push_back({std::to_string(rows.size() + 1), TypeName(q.FieldByName("OKS_Type").Value()),
                                TReport::Text(q, "Cadastral_Number")});
        }
        TReport::FillTable(page_, TReport::Table(page_, kComplexObjectsTable), rows);
    }

    void CompositeObjects()
    {
        TRows rows;
        db::TDataset q(con_, "Select * From CompositeConstruction Where OKS_ID = :ID Order By Nn, ID", key_);
        for (q.First(); !q.Eof(); q.Next()) {
            const std::string name = TReport::Text(q, "ObjectName");
            // Example: a type name T with ObjectName "N" gives "T (N)". An empty name gives just
            // "T".
            rows.push_back({std::to_string(rows.size() + 1),
                            TypeName(q.FieldByName("ObjectType").Value()) + (name.empty() ? "" : " (" + name + ")"),
                            CompositeParameters(q.FieldByName("ID").Value())});
        }
        TReport::FillTable(page_, TReport::Table(page_, kCompositeTable), rows);
    }

    // "Площадь - 120 кв. м; Высота - 12 м"
    std::string CompositeParameters(const db::TValue& compositeId)
    {
        // Unlike ConstructionParameter, names and measures here come from d_TypeParameters in the
        // project connection.
        db::TDataset q(con_,
                       "Select KeyType, KeyValue, KeyInaccuracy, "
                       "(Select Content From d_TypeParameters Where ID = cp.KeyType) as KeyName, "
                       "(Select Measure From d_TypeParameters Where ID = cp.KeyType) as KeyMeasure "
                       "From CompositeConstruction_KeyParameters cp Where Cc_ID = :Cc_ID Order By ID",
                       {{"Cc_ID", compositeId}});
        std::string items;
        for (q.First(); !q.Eof(); q.Next())
            items += os::Trim(
                FormatStr("; %s - %s %s", {Dash(TReport::Text(q, "KeyName")), Dash(RealText(q.FieldByName("KeyValue"))),
                                           TReport::Text(q, "KeyMeasure")}));
        // With no rows, items is empty and an empty string is returned.
        return items.size() > 2 ? items.substr(2) : std::string();
    }

    std::string TypeName(const db::TValue& type) { return report_.Lookup(con_, "d_OKSTypes", "Content", "ID", type); }
    std::string Lookup(const char* table, const char* field)
    {
        return report_.Lookup(con_, table, "Content", "ID", oks_.FieldByName(field).Value());
    }

    TReport& report_;
    TXmlReport& page_;
    db::TDataset& oks_;
    db::TDatabase& con_;
    db::TValue id_;
    db::TParams key_;
    std::int64_t type_;
    std::int64_t planType_;
};

// The page "06" of one premises (the current row of `flat`) of the object of `oks`.
class TPremisesPage {
public:
    // key_ binds the premises ID as :Flat_ID for each child query.
    TPremisesPage(TReport& report, TXmlReport& page, db::TDataset& oks, db::TDataset& flat)
        : report_(report), page_(page), oks_(oks), flat_(flat),
          con_(report.Con()), key_ {{"Flat_ID", flat.FieldByName("ID").Value()}}
    {}

    void Fill()
    {
        Put("%oks_cad", TReport::Text(oks_, "Cadastral_Number"));
        // The type comes from the premises' Flat_Type through d_FlatTypes, not from the object's
        // type.
        Put("%oks_type", report_.Lookup(con_, "d_FlatTypes", "Content", "ID", flat_.FieldByName("Flat_Type").Value()));
        Put("%flt_cad", Field("Cadastral_Number"));
        Put("%oks_prev",
            OldNumbers(con_, "Select * From FlatsOldNumbers Where Flat_ID = :Flat_ID Order By Nn, ID", key_));
        Put("%flt_prev",
            JoinList(ColumnTexts(con_, "Select * From FlatPrevNumbers Where Flat_ID = :Flat_ID Order By Nn, ID", key_,
                                 "Cadastral_Number")));
        // The inner join drops positions that have no plan, unlike the left join the object page
        // uses.
        const TPositions positions = Positions(con_,
                                               "Select o.NumberOnPlan, p.Level_Name, p.Level_Number, p.Doorway "
                                               "From FlatsPositionInObject o Inner Join Plans p On o.Plan_ID = p.ID "
                                               "Where o.Flat_ID = :Flat_ID Order By o.Nn, o.ID",
                                               key_);
        Put("%flt_level", JoinList(positions.Levels));
        Put("%flt_no", JoinList(positions.Numbers));
        Put("%flt_old", TReport::Text(oks_, "Cadastral_Number_Flat"));
        Places();
        Put("%flt_ass", Purpose());
        Put("%flt_area", RealText(flat_.FieldByName("Area")));
        Put("%flt_name", Field("Flat_Name"));
        // A car-parking space lists no permitted uses.
        const bool parking = IntegerOf(oks_.FieldByName("OKS_Type")) == kParking;
        Put("%oks_permitted_uses",
            parking ? std::string()
                    : JoinList(PermittedUses(
                          con_, "Select * From FlatObjectPermittedUses Where Flat_ID = :Flat_ID Order By ID", key_)));
    }

private:
    std::string Field(const char* name) { return TReport::Text(flat_, name); }
    void Put(const char* placeholder, const std::string& value) { TReport::Fill(page_, placeholder, value); }

    void Places()
    {
        const db::TValue location = flat_.FieldByName("Location_ID").Value();
        // Is_Address is read as text and parsed. An empty or unparseable result counts as 0, so
        // the location then prints no address.
        const std::string isAddress = report_.Lookup(con_, "Locations", "Is_Address", "ID", location);
        const TPlaceTexts texts = PlaceTexts(report_, location, os::ParseNumber<std::int64_t>(isAddress).value_or(0));
        Put("%flt_addr", texts.Address);
        Put("%flt_location", texts.Location);
        Put("%flt_loc_other", texts.Other);
    }

    // The purpose, then the kind of a dwelling or the special use of other premises.
    std::string Purpose()
    {
        const db::TValue assFlat = flat_.FieldByName("Ass_Flat").Value();
        std::string detail;
        if (os::Trim(assFlat.AsString()) == kResidential) {
            detail = report_.Lookup(con_, "d_AssFlatTypes", "Content", "ID", flat_.FieldByName("Ass_FlatType").Value());
        } else {
            detail =
                report_.Lookup(con_, "d_AssFlatAssets", "Content", "ID", flat_.FieldByName("Ass_FlatAssets").Value());
            // the list's blank entry ("-") is no use
            if (os::CharCount(detail) <= 1) detail.clear();
        }
        // Purpose and detail are joined. An empty detail leaves the purpose alone.
        return JoinList({report_.Lookup(con_, "d_AssFlat", "Content", "ID", assFlat), detail});
    }

    TReport& report_;
    TXmlReport& page_;
    db::TDataset& oks_;
    db::TDataset& flat_;
    db::TDatabase& con_;
    db::TParams key_;
};

std::int64_t PlanType(db::TDataset& qTP)
{
    // An inactive or empty qTP gives 0, which matches no plan type these pages test. Otherwise qTP
    // is moved to its first row and that row's type is read.
    if (!qTP.Active() || qTP.IsEmpty()) return 0;
    qTP.First();
    return IntegerOf(qTP.FieldByName("Тип"));
}

} // namespace

void TReport::Attributes(db::TDataset& qTP, db::TDataset& qOKS)
{
    // Each object of qOKS gets one page. If Step returns false or no page opens, the section
    // stops, and the pages already appended stay.
    Section([&] {
        const std::int64_t planType = PlanType(qTP);
        // Lives across the loop, so the complex's number reaches the objects that come after it.
        std::string complexNumber;
        PBPos = 0;
        PBMax = qOKS.RecordCount();
        for (qOKS.First(); !qOKS.Eof(); qOKS.Next()) {
            ++PBPos;
            if (!Step("- Сведения о характерных точках контура объекта недвижимости...")) return;
            const std::unique_ptr<TXmlReport> page = OpenPage(kTplAttributes);
            if (!page) return;
            // Any failure is rethrown with the object's label. The page is appended only after
            // Fill succeeds.
            try {
                TObjectPage(*this, *page, qOKS, planType).Fill(complexNumber);
            } catch (const std::exception& e) {
                throw TError(FormatStr("Не удалось заполнить характеристики объекта недвижимости %s: %s",
                                       {ObjectLabel(qOKS), std::string(e.what())}));
            }
            Append(*page);
        }
    });
}

void TReport::OKSFlats(db::TDataset&, db::TDataset& qOKS)
{
    Section([&] {
        PBPos = 0;
        // PBMax counts objects, and PBPos advances once per object, while Step is called once per
        // premises.
        PBMax = qOKS.RecordCount();
        for (qOKS.First(); !qOKS.Eof(); qOKS.Next()) {
            ++PBPos;
            // Each premises of the current object gets its own page, taken in Nn, ID order.
            db::TDataset qFlt(Con(), "Select * From Flats Where OKS_ID = :OKS_ID Order By Nn, ID",
                              {{"OKS_ID", qOKS.FieldByName("ID").Value()}});
            for (qFlt.First(); !qFlt.Eof(); qFlt.Next()) {
                if (!Step("- Создание сведений о характеристиках помещений...")) return;
                const std::unique_ptr<TXmlReport> page = OpenPage(kTplFlats);
                if (!page) return;
                // A failure names both the premises and its object. The page is appended only
                // after Fill returns.
                try {
                    TPremisesPage(*this, *page, qOKS, qFlt).Fill();
                } catch (const std::exception& e) {
                    throw TError(
                        FormatStr("Не удалось заполнить характеристики помещения %s объекта недвижимости %s: %s",
                                  {ObjectLabel(qFlt), ObjectLabel(qOKS), std::string(e.what())}));
                }
                Append(*page);
            }
        }
    });
}

} // namespace vardel::tpdoc
