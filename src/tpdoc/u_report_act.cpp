// The survey act of an object that has ceased to exist: the object, its customer, the engineer and the
// contract, the engineer's conclusion and the documents the act rests on, on the common template.
#include "tpdoc/u_report.h"

#include "common/u_rowtexts.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "platform/xml/Document.h"

#include <iterator>

namespace vardel::tpdoc {

namespace {

// Акт_обследования.Права_в_ЕГРН as the act prints it.
constexpr const char* kRightsTexts[] = {"Зарегистрированы", "Не зарегистрированы"};

// `label` and `value` as one item of a list ("ОГРН 1027700012340"), or nothing when the value is empty.
std::string Labelled(const char* label, const std::string& value)
{
    return value.empty() ? std::string() : std::string(label) + " " + value;
}

// The customer as the act names it in one line: only the parts the row has, so that an empty customer
// prints nothing at all rather than a row of separators.
std::string CustomerText(const TReport& report, db::TDataset& q)
{
    if (q.IsEmpty()) return {};
    const auto text = [&](const char* field) { return TReport::Text(q, field); };
    switch (static_cast<TCustomerKind>(q.FieldByName("Client_Type").AsInteger())) {
    case TCustomerKind::ckPerson:
        return JoinList({Words({text("Person_FamilyName"), text("Person_FirstName"), text("Person_Patronymic")}),
                         report.AddressText(q.FieldByName("Person_Location_ID").Value()),
                         report.DocumentText(q.FieldByName("Person_Document_ID").Value()),
                         Labelled("СНИЛС", text("Person_SNILS"))});
    case TCustomerKind::ckOrganisation:
    case TCustomerKind::ckAuthority:
        return JoinList({text("Organization_Name"), Labelled("ОГРН", text("Organization_OGRN")),
                         Labelled("ИНН", text("Organization_INN"))});
    case TCustomerKind::ckForeign:
        return JoinList({text("Organization_Name"), Labelled("ОГРН", text("Organization_OGRN")),
                         Labelled("ИНН", text("Organization_INN")), text("Organization_Country")});
    }
    return {};   // a kind the act has no words for
}

std::string RightsText(db::TDataset& qAct)
{
    if (qAct.IsEmpty() || qAct.FieldByName("Права_в_ЕГРН").IsNull()) return {};
    const std::int64_t rights = qAct.FieldByName("Права_в_ЕГРН").AsInteger();
    if (rights < 0 || rights >= static_cast<std::int64_t>(std::size(kRightsTexts)))
        throw TError("Акт обследования: неизвестное значение сведений о правах в ЕГРН (" + std::to_string(rights) +
                     "), ожидается 0 (\"Зарегистрированы\") или 1 (\"Не зарегистрированы\").");
    return kRightsTexts[rights];
}

// One row of the documents table: the number, the name and the requisites with the image attached.
std::vector<std::string> DocumentRow(int n, db::TDataset& q)
{
    std::string requisites = TReport::Text(q, "Серия");
    if (const std::string number = TReport::Text(q, "Номер"); !number.empty()) requisites += " № " + number;
    if (const std::string date = ShortDate(FieldDate(q.FieldByName("Дата_выдачи"))); !date.empty())
        requisites += " от " + date;
    if (const std::string image = TReport::Text(q, "Изображение_название");
        !image.empty() && !q.FieldByName("Изображение").IsNull())
        requisites += " Образ: " + image + ".";
    return {std::to_string(n), TReport::Text(q, "Наименование"), os::Trim(requisites)};
}

} // namespace

void TReport::ActObsled()
{
    Section([&] {
        db::TDataset qTP(con_, "Select Top 1 * From TP");
        if (qTP.IsEmpty()) throw TError("В базе технического плана нет записи о техническом плане (таблица TP).");
        db::TDataset qAct(con_, "Select Top 1 * From Акт_обследования Order By ID");
        db::TDataset qOKS(con_, "Select Top 1 OKS_Type, Cadastral_Number From OKS Order By Nn, ID");
        db::TDataset qClients(con_, "Select Top 1 * From Clients Order By Nn, ID");
        db::TDataset qDocs(con_, "Select * From Акт_обследования_документы Order By Nn, ID");
        if (!Step("- Акт обследования...")) return;
        auto page = OpenPage(kTplAct, kTplCommonFolder);
        if (!page) return;

        const bool hasObject = !qOKS.IsEmpty();
        Fill(*page, "%oks",
             hasObject ? Lookup(con_, "d_OKSTypes", "Title", "ID", qOKS.FieldByName("OKS_Type").Value()) : "");
        Fill(*page, "%zu", hasObject ? Text(qOKS, "Cadastral_Number") : "");
        Fill(*page, "%oks_right_egrn", RightsText(qAct));
        Fill(*page, "%oks_date_del", qAct.IsEmpty() ? "" : Text(qAct, "Дата_снятия"));
        Fill(*page, "%cust_org", CustomerText(*this, qClients));
        FillEngineer(*page, qTP);
        Fill(*page, "%cad_addr", JoinList({Text(qTP, "КИ_Адрес"), Text(qTP, "КИ_EMail")}));
        Fill(*page, "%date", qAct.IsEmpty() ? "" : ShortDate(FieldDate(qAct.FieldByName("Дата"))));
        FillLines(*page, Table(*page, 1), qAct.IsEmpty() ? "" : qAct.FieldByName("Заключение_КИ").AsString(), kTplAct);

        std::vector<std::vector<std::string>> rows;
        for (qDocs.First(); !qDocs.Eof(); qDocs.Next()) rows.push_back(DocumentRow(static_cast<int>(rows.size()) + 1, qDocs));
        FillTable(*page, Table(*page, 2), rows);
        Append(*page);
        ++PBPosTotal;
    });
}

} // namespace vardel::tpdoc
