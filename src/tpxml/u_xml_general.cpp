/*
 * Writes the general sections of a technical plan's XML: cadastral works with contractor and
 * clients, input data with documents, geodesic bases and survey means, then the conclusion and the
 * schemes. WriteTopLevel sets the order. A unified complex gets one tree under
 * UnifiedRealEstateComplex; otherwise each object type found in OKS gets its own element, with
 * ex.qOks filtered to that type while WritePackage and the sections run. Document images and
 * scheme files go into the package once, and ex.DocumentFiles and AppliedWritten let a later type
 * element refer to them. Missing required data is reported through ex.Fail, or ex.Report with
 * CheckOK cleared, and the element is still written with what there is.
 */
#include "tpxml/u_xml_general.h"

#include "common/u_config.h"
#include "common/u_format.h"
#include "common/u_text.h"
#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "platform/os/Text.h"
#include "platform/raster/Raster.h"
#include "tpxml/u_kinds.h"
#include "tpxml/u_xml_package.h"

#include <algorithm>

namespace vardel::tpxml {

namespace {

// Which sections the published schema allows under a type element.
bool HasSurveySections(const std::string& typeElement)
{
    // Flat and CarParkingSpace take no survey data: no map scale on input documents and no
    // GeodesicBases or MeansSurvey; WriteSchemes applies its own per-type rules.
    return typeElement != "Flat" && typeElement != "CarParkingSpace";
}

std::optional<std::chrono::year_month_day> DateField(db::TDataset& ds, std::string_view name)
{
    // A column the dataset lacks gives nullopt, so callers can read optional date columns without
    // checking first.
    const db::TField* field = ds.FindField(name);
    return field ? FieldDate(*field) : std::nullopt;
}

// --- general works -------------------------------------------------------------------------------

void WriteContractor(TTPExport& ex, xml::TNode works)
{
    // Every value comes from the current row of ex.qTP, and the order of the AddText calls is the
    // element order in the output.
    db::TDataset& tp = ex.qTP;
    xml::TNode node = AddNode(works, "Contractor");
    AddText(node, "FamilyName", FieldText(tp, "КИ_Фамилия"));
    AddText(node, "FirstName", FieldText(tp, "КИ_Имя"));
    // Optional elements are written only when non-empty; required ones are written even when empty
    // after the failure is reported, so the tree keeps its shape.
    if (const std::string v = FieldText(tp, "КИ_Отчество"); !v.empty()) AddText(node, "Patronymic", v);
    if (const std::string v = FieldText(tp, "КИ_ОГРНИП"); !v.empty()) {
        ex.Check(v, kOgrnip, "Неправильный ОГРНИП кадастрового инженера: \"%s\".");
        AddText(node, "OGRNIP", v);
    }
    const std::string snils = FieldText(tp, "КИ_СНИЛС");
    ex.Check(snils, kSnils, "Неправильный номер СНИЛС кадастрового инженера: \"%s\".");
    AddText(node, "SNILS", snils);

    const std::string registry = FieldText(tp, "КИ_СРО_Номер");
    if (registry.empty())
        ex.Fail("Не указан уникальный реестрвый номер в реестре саморегулируемой организации кадастровых инженеров.");
    AddText(node, "CadastralEngineerRegistryNumber", registry);
    const auto entered = DateField(tp, "КИ_СРО_Дата");
    if (!DateGiven(entered))
        ex.Fail("Не указана дата внесения сведений о физическом лице в реестр саморегулируемой организации "
                "кадастровых инженеров.");
    AddText(node, "DateEntering", IsoDate(entered));
    const std::string phone = FieldText(tp, "КИ_Телефон");
    if (phone.empty()) ex.Fail("Не указан контактный телефон кадастрового инженера.");
    AddText(node, "Telephone", phone);
    const std::string address = Clean(FieldText(tp, "КИ_Адрес"));
    if (address.empty()) ex.Fail("Не указан адрес кадастрового инженера.");
    AddText(node, "Address", address);
    if (const std::string v = FieldText(tp, "КИ_EMail"); !v.empty()) {
        ex.Check(v, kEmail, "Неправильный адрес электронной почты кадастрового инженера: \"%s\".");
        AddText(node, "Email", v);
    }
    if (const std::string org = Clean(FieldText(tp, "КИ_Организация")); !org.empty()) {
        ex.Check(org, kName,
                 "В названии огранизации кадастрового инженера \"%s\" использован некорректный символ.\r\n"
                 "Внесите название повторно вручную.");
        xml::TNode organization = AddNode(node, "Organization");
        AddText(organization, "Name", org);
        const std::string orgAddress = Clean(FieldText(tp, "КИ_Организация_Адрес"));
        if (orgAddress.empty())
            ex.Fail("Адрес юридического лица, работником которого является кадастровый инженер не указан.");
        AddText(organization, "AddressOrganization", orgAddress);
    }
    const std::string sro = Clean(FieldText(tp, "КИ_СРО"));
    ex.Check(sro, kName,
             "В названии СРО кадастрового инженера \"%s\" использован некорректный символ.\r\n"
             "Внесите название повторно вручную.");
    AddText(node, "SelfRegulatoryOrganization", sro);

    xml::TNode agreement = AddNode(node, "AgreementCadWork");
    const std::string kind = FieldText(tp, "Тип_договора");
    if (kind.empty())
        ex.Fail("Не указано наименование документа, на основании которого выполняются кадастровые работы.");
    AddText(agreement, "Name", kind);
    const std::string number = FieldText(tp, "Номер_договора");
    // An empty contract number is written as "б/н", as DocumentElement does for document numbers.
    AddText(agreement, "NumberAgreement", number.empty() ? "б/н" : number);
    const auto date = DateField(tp, "Дата_договора");
    if (!DateGiven(date))
        ex.Fail("Не указана дата документа, на основании которого выполняются кадастровые работы.");
    AddText(agreement, "DateAgreement", IsoDate(date));
}

// The structured address a foreign organisation gives (Locations row `id`).
void WriteContactAddress(TTPExport& ex, xml::TNode parent, std::int64_t id)
{
    db::TDataset loc(ex.Prj(), "Select * From Locations Where ID = :ID", {{"ID", db::TValue(id)}});
    xml::TNode address = AddNode(parent, "Address");
    // With no Locations row the Address still gets an empty Region, so the element is not left
    // bare.
    if (loc.IsEmpty()) {
        ex.Fail("Не указан адрес иностранного юридического лица.");
        AddText(address, "Region", "");
        return;
    }
    if (const std::string v = FieldText(loc, "Postal_Code"); !v.empty()) AddText(address, "PostalCode", v);
    const std::string region = FieldText(loc, "Region");
    if (region.empty()) ex.Fail("Не указан регион в адресе иностранного юридического лица.");
    AddText(address, "Region", region);
    // Writes an element only when the column prefix_Name is non-empty, with Name and Type
    // attributes; for example the prefix "Urban_District" reads Urban_District_Name and
    // Urban_District_Type.
    const auto named = [&](const char* element, const char* prefix) {
        const std::string name = FieldText(loc, std::string(prefix) + "_Name");
        if (name.empty()) return;
        xml::TNode n = AddNode(address, element);
        n.SetAttribute("Name", name);
        n.SetAttribute("Type", FieldText(loc, std::string(prefix) + "_Type"));
    };
    named("District", "District");
    named("City", "City");
    named("UrbanDistrict", "Urban_District");
    named("SovietVillage", "SovietVillage");
    named("Locality", "Locality");
    named("Street", "Street");
    // The same pattern keyed on prefix_Value, with the attributes Type then Value.
    const auto numbered = [&](const char* element, const char* prefix) {
        const std::string value = FieldText(loc, std::string(prefix) + "_Value");
        if (value.empty()) return;
        xml::TNode n = AddNode(address, element);
        n.SetAttribute("Type", FieldText(loc, std::string(prefix) + "_Type"));
        n.SetAttribute("Value", value);
    };
    numbered("Level1", "Level1");
    numbered("Level2", "Level2");
    numbered("Level3", "Level3");
    numbered("Apartment", "Apartment");
}

void WriteOrganization(TTPExport& ex, xml::TNode client, int kind)
{
    db::TDataset& c = ex.qClients;
    static const char* const names[] = {"Organization", "Governance", "ForeignOrganization"};
    // Callers pass kind 1 to 3 (WriteClients checks this), mapping to Organization, Governance and
    // ForeignOrganization in that order.
    xml::TNode node = AddNode(client, names[kind - 1]);
    const std::string name = Clean(FieldText(c, "Organization_Name"));
    ex.Check(name, kName,
             "В названии заказчика \"%s\" использован некорректный символ.\r\nВнесите название повторно вручную.");
    AddText(node, "Name", name);
    const std::string inn = FieldText(c, "Organization_INN");
    const std::string ogrn = FieldText(c, "Organization_OGRN");
    const bool foreign = kind == 3;
    // A foreign organisation may have no Russian numbers; given ones are checked as for the others.
    if (!foreign || !inn.empty()) {
        ex.Check(inn, kLegalInn,
                 "Неправильный ИНН юридического лица: \"%s\"\r\n\r\nИНН юридического лица должен состоять из 10 цифр "
                 "(только цифры без пробелов и дефисов).");
        AddText(node, "INN", inn);
    }
    if (!foreign || !ogrn.empty()) {
        ex.Check(ogrn, kOgrn,
                 "Неправильный ОГРН юридического лица: \"%s\"\r\n\r\nОГРН юридического лица должен состоять из 13 "
                 "цифр (только цифры без пробелов и дефисов).");
        AddText(node, "OGRN", ogrn);
    }
    // Only a foreign organisation continues to country, registration number, registration date and
    // address.
    if (!foreign) return;
    const std::string country = FieldText(c, "Organization_Country");
    if (country.empty()) ex.Fail("Не указана страна регистрации иностранного юридического лица \"" + name + "\".");
    AddText(node, "Country", country);
    const std::string regNumber = FieldText(c, "Organization_RegNumber");
    if (regNumber.empty())
        ex.Fail("Не указан регистрационный номер иностранного юридического лица \"" + name + "\".");
    AddText(node, "RegNumber", regNumber);
    const auto regDate = DateField(c, "Organization_RegDate");
    if (!regDate) ex.Fail("Не указана дата регистрации иностранного юридического лица \"" + name + "\".");
    AddText(node, "RegDate", IsoDate(regDate));
    const db::TField* location = c.FindField("Organization_Location_ID");
    // A missing or null location column gives key 0, which is looked up like any other key.
    WriteContactAddress(ex, node, location && !location->IsNull() ? location->AsInteger() : 0);
}

void WritePerson(TTPExport& ex, xml::TNode client)
{
    db::TDataset& c = ex.qClients;
    xml::TNode node = AddNode(client, "Person");
    AddText(node, "FamilyName", FieldText(c, "Person_FamilyName"));
    AddText(node, "FirstName", FieldText(c, "Person_FirstName"));
    if (const std::string v = FieldText(c, "Person_Patronymic"); !v.empty()) AddText(node, "Patronymic", v);
    // A person with a SNILS gets only the SNILS; Address and Document are written only when the
    // SNILS is empty.
    if (const std::string snils = FieldText(c, "Person_SNILS"); !snils.empty()) {
        ex.Check(snils, kSnils,
                 "Неправильный СНИЛС: \"%s\"\r\n\r\nСНИЛС должен состоять из 11 цифр (только цифры без пробелов и "
                 "дефисов).");
        AddText(node, "SNILS", snils);
        return;
    }
    const db::TField& location = c.FieldByName("Person_Location_ID");
    // A null location writes an empty Address element rather than omitting it.
    AddText(node, "Address", location.IsNull() ? std::string() : LocationText(ex.Prj(), ex.Ref(), location.AsString()));
    const db::TField& document = c.FieldByName("Person_Document_ID");
    if (!document.IsNull()) WriteDocumentByKey(ex, node, "Document", document.AsInteger());
}

void WriteClients(TTPExport& ex, xml::TNode works)
{
    xml::TNode clients = AddNode(works, "Clients");
    db::TDataset& c = ex.qClients;
    if (c.IsEmpty()) ex.Fail("Не указаны заказчики кадастровых работ.");
    for (c.First(); !c.Eof(); c.Next()) {
        xml::TNode client = AddNode(clients, "Client");
        // Client_Type 1 to 3 selects an organisation; any other value, 0 and null included, is
        // written as a person.
        const int kind = static_cast<int>(c.FieldByName("Client_Type").AsInteger());
        if (kind >= 1 && kind <= 3)
            WriteOrganization(ex, client, kind);
        else
            WritePerson(ex, client);
    }
}

// --- input data ------------------------------------------------------------------------------------

TDocumentRow DocumentFrom(db::TDataset& ds)
{
    TDocumentRow doc;
    // A Document_ID link column wins when non-null; otherwise the row's own ID is used, for rows
    // read straight from Documents. With neither, ID keeps its default.
    if (const db::TField* id = ds.FindField("Document_ID"); id && !id->IsNull())
        doc.ID = id->AsInteger();
    else if (const db::TField* own = ds.FindField("ID"))
        doc.ID = own->AsInteger();
    doc.Code = FieldText(ds, "Code_Document");
    doc.Name = FieldText(ds, "NameDoc");
    doc.Series = FieldText(ds, "Series");
    doc.Number = FieldText(ds, "Number");
    doc.Date = DateField(ds, "DateDoc");
    doc.IssueOrgan = FieldText(ds, "IssueOrgan");
    doc.Desc = FieldText(ds, "Desc");
    doc.FileType = FieldText(ds, "AppliedFile_Type");
    doc.FileName = FieldText(ds, "AppliedFile_Name");
    return doc;
}

// The stored image and signature of a document; the Has flags separate a null column from an empty
// blob.
struct TDocumentFiles {
    db::TBlob Image;
    db::TBlob Sign;
    bool HasImage = false;
    bool HasSign = false;
};

TDocumentFiles ReadFiles(TTPExport& ex, std::int64_t id)
{
    TDocumentFiles files;
    db::TDataset ds(ex.Prj(), "Select AppliedFile, AppliedFile_Sign From Documents Where ID=:ID",
                    {{"ID", db::TValue(id)}});
    // No Documents row leaves both flags false, so nothing gets attached.
    if (ds.IsEmpty()) return files;
    files.HasImage = !ds.Field(0).IsNull();
    files.HasSign = !ds.Field(1).IsNull();
    if (files.HasImage) files.Image = ds.Field(0).AsBlob();
    if (files.HasSign) files.Sign = ds.Field(1).AsBlob();
    return files;
}

void AddAppliedFile(TTPExport& ex, xml::TNode element, const std::string& name, const std::string& type)
{
    xml::TNode applied = AddNode(element, "AppliedFile");
    applied.SetAttribute("Kind", FileKind(type));
    applied.SetAttribute("Name", ex.AppliedRef(name));
}

// The package name of the image of the document `id` when the package holds it already.
const std::string* WrittenImage(TTPExport& ex, std::int64_t id)
{
    // nullptr while the document's image has not yet been written to the package.
    const auto found = ex.DocumentFiles.find(id);
    return found == ex.DocumentFiles.end() ? nullptr : &found->second;
}

// Writes the image of the document `doc` (and its stored signature beside it) under a name of its
// own made from `name`; answers the name written.
std::string WriteImage(TTPExport& ex, const TDocumentRow& doc, const std::string& name, const TDocumentFiles& files)
{
    // The name ReserveApplied answers, not `name`, is the one written and recorded.
    const std::string written =
        ex.ReserveApplied(name, "document " + std::to_string(doc.ID), "документа " + InQuotes(doc.Name));
    const std::string path = ex.WriteApplied(written, files.Image);
    // The signature is written at the image's path with ".sig" appended.
    if (files.HasSign) ex.WriteBeside(path + ".sig", files.Sign);
    // Recording under doc.ID lets later DocumentElement and WriteAppendixEntry calls for the same
    // document reuse this file instead of writing it again.
    ex.DocumentFiles.emplace(doc.ID, written);
    return written;
}

std::string DocumentElement(TTPExport& ex, xml::TNode parent, const std::string& name, const TDocumentRow& doc,
                            const TDocumentFiles* files)
{
    xml::TNode node = AddNode(parent, name);
    // An empty code is reported here, and CheckOK is cleared after the date check; in both cases
    // the element is still written.
    if (doc.Code.empty()) ex.Report(FormatWith("Не указан тип исходного документа:\r\n\r\n\"%s\".", doc.Name));
    AddText(node, "CodeDocument", doc.Code);
    if (!doc.Name.empty()) AddText(node, "Name", doc.Name);
    if (!doc.Series.empty()) AddText(node, "Series", doc.Series);
    AddText(node, "Number", doc.Number.empty() ? "б/н" : doc.Number);
    // The schema takes no document without its kind or date: the package would be refused.
    if (!doc.Date) {
        ex.Report(FormatWith("Не указана дата исходного документа:\r\n\r\n\"%s\".", doc.Name));
        ex.CheckOK = false;
    }
    if (doc.Code.empty()) ex.CheckOK = false;
    AddText(node, "Date", IsoDate(doc.Date));
    if (!doc.IssueOrgan.empty()) AddText(node, "IssueOrgan", doc.IssueOrgan);
    if (!doc.Desc.empty()) AddText(node, "Desc", doc.Desc);
    std::string written;
    // With files null (WriteDocumentByKey, or withFile false) no AppliedFile is written, even if
    // the document has an image.
    if (files && files->HasImage) {
        if (const std::string* known = WrittenImage(ex, doc.ID)) {
            written = *known;
        } else {
            // DocIdx advances only when an image is newly written here. For example, the third new
            // image with FileType "pdf" and no usable name becomes "Document_3.pdf".
            ++ex.DocIdx;
            std::string fileName = os::PortableFileName(doc.FileName);
            // The report tests the stored name and the fallback tests the portable one, so an
            // empty result from either leads to the Document_N name.
            if (doc.FileName.empty())
                ex.Report(
                    FormatWith("Не указано имя образа документа \"%s\".\r\nПрикрепите образ заново. ", doc.Name));
            if (fileName.empty()) fileName = FormatStr("Document_%d.%s", {ex.DocIdx, doc.FileType});
            written = WriteImage(ex, doc, fileName, *files);
        }
        AddAppliedFile(ex, node, written, doc.FileType);
    }
    // Scale is set only by WriteDocuments for input data under types with survey sections, so
    // AdditionalMap appears only there.
    if (!doc.Scale.empty()) {
        xml::TNode map = AddNode(node, "AdditionalMap");
        AddText(map, "Scale", doc.Scale);
        if (!doc.DateCreate) {
            ex.Report(FormatWith("Не указана дата создания карт-материала документа \"%s\".", doc.Name));
            ex.CheckOK = false;
        }
        AddText(map, "DateMap", IsoDate(doc.DateCreate));
        if (doc.DateUpdate) AddText(map, "DateUpdate", IsoDate(doc.DateUpdate));
    }
    // Answers the package name of the attached image, or an empty string when none was attached.
    return written;
}

void WriteAppendixEntry(TTPExport& ex, xml::TNode appendix, int k, const TDocumentRow& doc,
                        const TDocumentFiles& files)
{
    // Each appendix becomes its own AppliedFiles element numbered k.
    xml::TNode entry = AddNode(appendix, "AppliedFiles");
    AddText(entry, "NumberAppendix", std::to_string(k));
    if (doc.Name.empty()) ex.Fail("Не указано наименование приложения документа.");
    AddText(entry, "NameAppendix", doc.Name);
    // Without an image the entry keeps its number and name but gets no AppliedFile.
    if (!files.HasImage) {
        ex.Fail(FormatWith("Образ документа приложения \"%s\" не приложен.", doc.Name));
        return;
    }
    // A document the package holds already (as input data, or under an earlier type element) is
    // referred to by the name it has there.
    std::string name;
    if (const std::string* known = WrittenImage(ex, doc.ID)) {
        name = *known;
    } else {
        // Only a ZIP keeps its stored file name; any other kind is named Appendix_k. For example,
        // the second appendix with FileType "pdf" becomes "Appendix_2.pdf".
        const bool zip = os::SameText(doc.FileType, "ZIP");
        name = zip ? os::PortableFileName(doc.FileName) : std::string();
        if (name.empty()) name = FormatStr("Appendix_%d.%s", {k, doc.FileType});
        name = WriteImage(ex, doc, name, files);
    }
    AddAppliedFile(ex, entry, name, doc.FileType);
}

// Documents under InputData and the appendix; answers the Appendix element (detached) or null.
xml::TNode WriteDocuments(TTPExport& ex, xml::TNode input, const std::string& typeElement)
{
    db::TDataset& docs = ex.qDocs;
    xml::TNode documents;
    xml::TNode appendix;
    int inputs = 0;
    int appendices = 0;
    // Walks ex.qDocs from its first row. A row marked as both input data and appendix appears in
    // both places and shares one image file through ex.DocumentFiles.
    for (docs.First(); !docs.Eof(); docs.Next()) {
        TDocumentRow doc = DocumentFrom(docs);
        const TDocumentFiles files = ReadFiles(ex, doc.ID);
        if (docs.FieldByName("IsInputData").AsBool()) {
            ++inputs;
            // Documents is created on the first input row only, so no empty element is written.
            if (!documents) documents = AddNode(input, "Documents");
            if (HasSurveySections(typeElement)) {
                doc.Scale = FieldText(docs, "Scale");
                doc.DateCreate = DateField(docs, "Date_Create");
                doc.DateUpdate = DateField(docs, "Date_Update");
            }
            DocumentElement(ex, documents, "Document", doc, &files);
        }
        if (docs.FieldByName("IsAppendix").AsBool()) {
            ++appendices;
            if (!appendix) {
                // Appendix is created without a parent and kept by the document. WriteTopLevel
                // attaches it after the conclusion and schemes, so it comes last in the type
                // element.
                appendix = input.Document().CreateElement("Appendix");
                input.Document().KeepDetached(appendix.Raw());
            }
            // Appendix numbers count the appendix rows from 1 in qDocs order, skipping rows that
            // are input data only.
            WriteAppendixEntry(ex, appendix, appendices, doc, files);
        }
    }
    if (inputs == 0) ex.Fail("Отстутсвуют исходные документы.");
    if (appendices == 0) ex.Fail("Отстутсвуют приложения.");
    return appendix;
}

void WriteGeodesicBases(TTPExport& ex, xml::TNode input)
{
    db::TDataset& geos = ex.qGeos;
    // With no rows the whole GeodesicBases section is omitted without a failure.
    if (geos.IsEmpty()) return;
    xml::TNode bases = AddNode(input, "GeodesicBases");
    for (geos.First(); !geos.Eof(); geos.Next()) {
        xml::TNode base = AddNode(bases, "GeodesicBase");
        const std::string pointName = FieldText(geos, "Название");
        const std::string code = FieldText(geos, "CsCode");
        ex.Check(code, kCsCode,
                 "Неправильный код системы координат: \"%s\" геопункта " + InQuotes(pointName) +
                     "\r\n\r\nФормат: код субъекта и номер зоны, разделенные точкой.");
        base.SetAttribute("CsCode", code);
        // Name is the Content of the ex.qCS row whose ID equals the code, or empty when there is
        // none; Locate moves qCS's current row.
        base.SetAttribute("Name", ex.qCS.Locate("ID", db::TValue(code)) ? FieldText(ex.qCS, "Content") : std::string());

        const std::string netName =
            LookupValue(ex.Prj(), "d_GeoNets", "Наименование", "ID", geos.FieldByName("Тип").Value());
        // Joins the network name from d_GeoNets with the row's own network name and trims the
        // result, so either one alone is enough; a failure is raised only when both are empty.
        const std::string pType(os::Trim(netName + " " + FieldText(geos, "Наименование_сети")));
        if (pType.empty()) ex.Fail("Не указан вид геодезической сети.");
        AddText(base, "PType", pType);
        if (pointName.empty()) ex.Fail("Не указано название пункта.");
        AddText(base, "PName", pointName);
        const std::string kind = FieldText(geos, "Тип_МЗ");
        AddText(base, "PKind", kind.empty() ? "Тип знака отсутствует" : kind);
        const std::string klass = Clean(FieldText(geos, "Класс_сети"));
        AddText(base, "PKlass",
                klass.empty() ? "Сведения о наименовании (классе, разряде) геодезической сети отсутствуют" : klass);
        // Coordinates are rounded to hundredths through RoundMIStr.
        AddText(base, "OrdX", ex.MI().RoundMIStr(geos.FieldByName("X").AsFloat(), "0.01"));
        AddText(base, "OrdY", ex.MI().RoundMIStr(geos.FieldByName("Y").AsFloat(), "0.01"));

        // The schema wants the state of every point, surveyed or not.
        xml::TNode condition = AddNode(base, "ConditionPoint");
        // The survey date is the same qTP value for every point but is checked per row, so a
        // missing date is reported once for each point.
        const auto asOf = DateField(ex.qTP, "Дата_геопунктов");
        if (!asOf) ex.Fail("Не указана дата выполнения обследования геопунктов.");
        condition.SetAttribute("AsOfDate", IsoDate(asOf));
        static const std::pair<const char*, const char*> states[] = {{"OutdoorPoint", "Состояние_наружное_знака"},
                                                                      {"CenterPoint", "Состояние_центра_знака"},
                                                                      {"Mark", "Состояние_марки_знака"}};
        // Each state element is written even when its text is empty. When text is present, its
        // code is looked up by the lower-cased text in d_NetworkPoints_02 and written only when
        // found.
        for (const auto& [element, column] : states) {
            xml::TNode state = AddNode(condition, element);
            const std::string text = FieldText(geos, column);
            if (text.empty()) continue;
            AddText(state, "StateConservation", text);
            const std::string code =
                LookupValue(ex.Prj(), "d_NetworkPoints_02", "ID", "Content", db::TValue(os::LowerCase(text)));
            if (!code.empty()) AddText(state, "NetworkPoints", code);
        }
    }
}

void WriteMeansSurvey(TTPExport& ex, xml::TNode input)
{
    db::TDataset& devs = ex.qDevs;
    if (devs.IsEmpty()) return;
    xml::TNode means = AddNode(input, "MeansSurvey");
    for (devs.First(); !devs.Eof(); devs.Next()) {
        xml::TNode mean = AddNode(means, "MeanSurvey");
        const std::string name = Clean(FieldText(devs, "Наименование"));
        if (name.empty()) ex.Fail("Не указано наименование и обозначение прибора (инструмента, аппаратуры).");
        AddText(mean, "Name", name);
        const std::string number = Clean(FieldText(devs, "Сертификат"));
        if (number.empty()) ex.Fail(FormatWith("Не указан заводской или серийный номер прибора \"%s\".", name));
        AddText(mean, "Number", number);
        // The verification certificate is optional; name and serial number are required.
        if (const std::string v = Clean(FieldText(devs, "Свидетельство")); !v.empty())
            AddText(mean, "CertificateVerification", v);
    }
}

// --- schemes ---------------------------------------------------------------------------------------

struct TScheme {
    // Table names the source table, the output element and the file-name prefix; Title names the
    // section in messages.
    const char* Table;
    const char* Title;
    bool PdfRowsOnly;   // the rows whose File_Kind is not PDF are not this section's
};

// Whether `bytes` are a PDF document: readers take the header anywhere in the first kilobyte.
bool IsPdf(std::string_view bytes)
{
    // substr clamps to the length, so input shorter than a kilobyte is searched whole.
    return bytes.substr(0, 1024).find("%PDF-") != std::string_view::npos;
}

// Whether a file of the kind `kind` (File_Kind: the first letters of its extension) is a picture
// the export converts.
bool IsPictureKind(const std::string& kind)
{
    static const char* const kinds[] = {"JPG", "JPE", "PNG"};
    return std::any_of(std::begin(kinds), std::end(kinds), [&kind](const char* k) { return os::SameText(kind, k); });
}

// The file `fileName` of a scheme as the package keeps it under `name`: a PDF as it is, a picture
// converted to a PDF page (which the closing report tells). Nullopt, the check failed, for a file
// that cannot be made a PDF.
std::optional<db::TBlob> SchemeAsPdf(TTPExport& ex, const TScheme& scheme, const std::string& fileName,
                                     const std::string& kind, const db::TBlob& data, const std::string& name)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    // Either the stored kind or the bytes can identify a PDF, so a file marked JPG whose bytes are
    // a PDF passes unchanged.
    if (os::SameText(kind, "PDF") || IsPdf(bytes)) return data;
    // A file is refused only when its bytes are no known image format and its kind is none of JPG,
    // JPE or PNG. Otherwise conversion is tried, and a conversion error becomes a failure.
    if (!raster::ImageFormatOf(bytes) && !IsPictureKind(kind)) {
        ex.Fail(std::string(scheme.Title) + " должна быть в формате PDF: файл " + InQuotes(fileName) +
                ".\r\nПрикрепите схему в формате PDF (рисунок JPEG или PNG будет преобразован в PDF).");
        return std::nullopt;
    }
    try {
        const std::string pdf = raster::ImageAsPdf(bytes);
        ex.Notice(std::string(scheme.Title) + ": рисунок " + InQuotes(fileName) + " преобразован в PDF (" + name + ").");
        return db::TBlob(pdf.begin(), pdf.end());
    } catch (const TError& e) {
        ex.Fail(std::string(scheme.Title) + " не преобразована в PDF: файл " + InQuotes(fileName) + ".\r\n" + e.what());
        return std::nullopt;
    }
}

// The section `scheme` from the first row of its table with a file, numbered start + 1. The schema
// takes only PDF there. Answers the number used.
int WriteScheme(TTPExport& ex, xml::TNode parent, const TScheme& scheme, int start)
{
    ex.Log("xml_Scheme_06");
    const std::string table = scheme.Table;
    const db::TParams pdfRows {{"K", db::TValue("PDF")}};
    // For DiagramContour only rows whose File_Kind upper-cased is PDF are read; the other tables
    // take every row in ID order.
    db::TDataset rows(ex.Prj(),
                      "Select * From " + table + (scheme.PdfRowsOnly ? " Where UCase(File_Kind) = :K" : "") +
                          " Order By ID",
                      scheme.PdfRowsOnly ? pdfRows : db::TParams {});
    // Only the first row with a non-null file is used; rows with null files are skipped.
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const db::TField& file = rows.FieldByName("File_Obj");
        if (file.IsNull()) continue;
        const std::string kind = FieldText(rows, "File_Kind");
        // The name is Table_(start+1) with the stored kind's letters kept when they read PDF. For
        // example, start 2 and kind "pdf" for SchemeDisposition give "SchemeDisposition_3.pdf".
        const std::string wanted =
            table + "_" + std::to_string(start + 1) + "." + (os::SameText(kind, "PDF") ? kind : std::string("PDF"));
        const std::string name = ex.ReserveApplied(wanted, table + " " + std::to_string(start + 1), scheme.Title);
        // the scheme of an earlier type element is the same file
        if (!ex.AppliedWritten(name)) {
            const auto pdf = SchemeAsPdf(ex, scheme, FieldText(rows, "File_Name"), kind, file.AsBlob(), name);
            // A refused or failed conversion writes no element and returns start, so the number is
            // not used up.
            if (!pdf) return start;
            ex.WriteApplied(name, *pdf);
        }
        xml::TNode node = AddNode(parent, table);
        node.SetAttribute("Kind", "01");
        node.SetAttribute("Name", ex.AppliedRef(name));
        return start + 1;
    }
    return start;
}

} // namespace

// --- entry points ----------------------------------------------------------------------------------

void WriteGeneralWorks(TTPExport& ex, xml::TNode parent)
{
    ex.Log("xml_GeneralCadastralWorks_07");
    xml::TNode works = AddNode(parent, "GeneralCadastralWorks");
    const auto date = DateField(ex.qTP, "Дата_подготовки");
    // A missing preparation date writes the fixed date literal as the attribute without reporting
    // a failure.
    works.SetAttribute("DateCadastral", date ? IsoDate(date) : "1899-12-30");
    WriteContractor(ex, works);
    const std::string reason = Clean(FieldText(ex.qTP, "Описание_КР"));
    if (reason.empty()) ex.Fail("Вид кадастровых работ не указан.");
    AddText(works, "Reason", reason);
    WriteClients(ex, works);
}

xml::TNode WriteInputData(TTPExport& ex, xml::TNode parent, const std::string& typeElement)
{
    ex.Log("xml_InputData_07");
    xml::TNode input = AddNode(parent, "InputData");
    xml::TNode appendix = WriteDocuments(ex, input, typeElement);
    if (HasSurveySections(typeElement)) {
        WriteGeodesicBases(ex, input);
        WriteMeansSurvey(ex, input);
    }
    return appendix;
}

void WriteConclusion(TTPExport& ex, xml::TNode parent)
{
    ex.Log("xml_Conclusion");
    // Control characters become spaces before Clean; an empty result omits Conclusion.
    const std::string text = Clean(CleanControlChars(FieldText(ex.qTP, "Заключение_КИ"), " "));
    if (!text.empty()) AddText(parent, "Conclusion", text);
}

void WriteSchemes(TTPExport& ex, xml::TNode parent, const std::string& typeElement)
{
    static const TScheme schemes[] = {{"SchemeGeodesicPlotting", "Схема геодезических построений", false},
                                      {"SchemeDisposition", "Схема расположения объекта КС", false},
                                      {"DiagramContour", "Чертеж контура объекта КС", true}};
    // Every scheme of one type element numbers from the same start, so each table's first file is
    // Table_(start+1). AppliedFileIdx then moves to the largest number used. With start 0 and all
    // three written, the files end in _1 and AppliedFileIdx becomes 1.
    const int start = ex.AppliedFileIdx;
    int last = start;
    for (const auto& scheme : schemes) {
        const std::string table = scheme.Table;
        // What the schema allows under each type element.
        if (typeElement == "Flat") break;
        if (typeElement == "CarParkingSpace" && table != "SchemeGeodesicPlotting") break;
        if (typeElement == "UnifiedComplex" && table != "SchemeDisposition") continue;
        ex.Log(scheme.Title);
        last = std::max(last, WriteScheme(ex, parent, scheme, start));
    }
    ex.AppliedFileIdx = last;
}

void WriteTopLevel(TTPExport& ex, xml::TNode root)
{
    ex.Log("xml_OKS_07 Begin");
    // Appends the detached Appendix after the conclusion and schemes; a null appendix, when there
    // are no appendix rows, adds nothing.
    const auto attachAppendix = [](xml::TNode parent, xml::TNode appendix) {
        if (appendix) parent.AppendChild(appendix);
    };
    if (StoredKind(kOksTypes, ex.TPType) == TOksType::otUnifiedComplex) {
        const std::string complexElement = KindName(kOksTypes, TOksType::otUnifiedComplex);
        xml::TNode complex = AddNode(root, "UnifiedRealEstateComplex");
        // For a complex, WriteUnifiedComplex answers the node under which the general sections go.
        xml::TNode unified = WriteUnifiedComplex(ex, complex);
        WriteGeneralWorks(ex, unified);
        xml::TNode appendix = WriteInputData(ex, unified, complexElement);
        WriteConclusion(ex, unified);
        WriteSchemes(ex, unified, complexElement);
        attachAppendix(unified, appendix);
    } else {
        // Every kind of object of the plan under its own element; a complex takes a plan of its own.
        db::TDataset types(ex.Prj(),
                           "Select OKS_Type From OKS Where OKS_Type <> :Type Group By OKS_Type Order By OKS_Type",
                           {{"Type", db::TValue(StoredValue(TOksType::otUnifiedComplex))}});
        if (types.IsEmpty()) ex.Fail("В техническом плане нет ни одного объекта.");
        for (types.First(); !types.Eof(); types.Next()) {
            const auto type = StoredKind(kOksTypes, types.Field(0).AsInteger());
            // A stored type that kOksTypes does not know is skipped without a message.
            if (!type) continue;
            const std::string name = KindName(kOksTypes, *type);
            // The filter limits ex.qOks to this type while WritePackage and the sections run, and
            // is cleared before the next type.
            ex.qOks.SetFilter("OKS_Type = :Type", {{"Type", db::TValue(StoredValue(*type))}});
            xml::TNode element = AddNode(root, name);
            WritePackage(ex, element, *type);
            WriteGeneralWorks(ex, element);
            xml::TNode appendix = WriteInputData(ex, element, name);
            WriteConclusion(ex, element);
            WriteSchemes(ex, element, name);
            attachAppendix(element, appendix);
            ex.qOks.SetFilter("");
        }
    }
    ex.Log("xml_OKS_07 End");
}

std::optional<TDocumentRow> ReadDocument(TTPExport& ex, std::int64_t id)
{
    db::TDataset ds(ex.Prj(), "Select * From Documents Where ID = :ID", {{"ID", db::TValue(id)}});
    // No row gives nullopt, which WriteDocumentByKey treats as nothing to write.
    if (ds.IsEmpty()) return std::nullopt;
    return DocumentFrom(ds);
}

std::string WriteDocumentElement(TTPExport& ex, xml::TNode parent, const std::string& name, const TDocumentRow& doc,
                                 bool withFile)
{
    // withFile false writes no AppliedFile; true reads the blobs and attaches the image, reusing a
    // file already written.
    if (!withFile) return DocumentElement(ex, parent, name, doc, nullptr);
    const TDocumentFiles files = ReadFiles(ex, doc.ID);
    return DocumentElement(ex, parent, name, doc, &files);
}

void WriteDocumentByKey(TTPExport& ex, xml::TNode parent, const std::string& name, std::int64_t id)
{
    // A key with no Documents row writes nothing and reports nothing; the image is never attached
    // here.
    if (const auto doc = ReadDocument(ex, id)) DocumentElement(ex, parent, name, *doc, nullptr);
}

} // namespace vardel::tpxml
