// The window of the declaration: the right holder and the representative typed into the one row of
// "Декларация", the declaration's documents, customers copied from the reference book, and the build.
#include "tpdoc/f_declarationdoc.h"

#include "common/f_progress.h"
#include "common/u_gridsource.h"
#include "common/u_messages.h"
#include "common/u_rowtexts.h"
#include "common/u_windowkit.h"
#include "mapinfo/u_mapinfo.h"
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"
#include "platform/os/Text.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListControls.h"
#include "platform/ui/StdControls.h"
#include "reports/u_output.h"

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <initializer_list>
#include <span>

namespace vardel::tpdoc {

namespace fs = std::filesystem;

namespace {

// Fills the single row of Декларация (the right holder, the representative and the date) and the
// list Декларация_документы, then builds the declaration; kTarget is the file name the shown
// document is kept under in the project. The constructor makes every control and records in
// bindings_ which column each plain field writes. Every OnChange goes through SetField or
// SetDocField, which put the row in edit and stay silent while loading_ is set by ShowRow and
// ShowDocRow. Open, run from FormShow, loads the lists that map combo items to codes and keys,
// creates the row if it is missing, and shows it. PostAll turns typed addresses into address rows
// and posts both datasets in one transaction, both on close and before the build.
constexpr const char* kTarget = "_Декларация.xml";
// The same caption is used for the build messages, with "..." added, and for the progress window.
constexpr const char* kBuildCaption = "Создание декларации объекта недвижимости";

// The kinds of right holder ("Тип"), of public formation ("ПО_тип") and of representative ("ПР_Тип"), by
// item index.
constexpr const char* kHolderKinds[] = {"Физическое лицо", "Юридическое лицо",
                                        "Орган государственной власти, орган местного самоуправления",
                                        "Публичное образование"};
// Item 0 shows the person panel and item 3 shows the public formation panel; items 1 and 2 share
// the organisation panel, as ShowRow sets it.
constexpr int kHolderPerson = 0;
constexpr int kHolderPublicFormation = 3;
constexpr const char* kPublicFormationKinds[] = {"Российская Федерация", "Субъект Российской Федерации",
                                                 "Муниципальное образование", "Иностранное государство"};
constexpr const char* kAgentKinds[] = {"Физическое лицо", "(нет)"};
constexpr int kAgentPerson = 0;
// Index 1 is "(нет)", the representative kind a new declaration starts with.
constexpr int kAgentNone = 1;
// The customer kinds of "Заказчики_ТП" (as "Clients" has them): a foreign legal entity declares as a legal
// entity with its country.
constexpr int kCustomerPerson = 0;
// A foreign customer, kind 3, is stored as holder kind 1 in CopyCustomer. Other non-person kinds
// are stored as they stand.
constexpr int kCustomerForeign = 3;

// How a control shows its column.
enum TBind : int { bdText, bdDate, bdDocKind };

// A field of a panel: its label, its control (ed/de/cb + name) and its column.
struct TFieldSpec {
    // Name is the suffix of the control's name after its kind and prefix, Caption is the label,
    // and Column is appended to the column prefix that AddFields receives.
    const char* Name;
    const char* Caption;
    const char* Column;
    // Fields declared without a fourth value are plain texts.
    int Bind = bdText;
};

// A person's fields; the columns follow "ФЛ_" (the holder) or "ПР_ФЛ_" (the representative).
constexpr TFieldSpec kPersonFields[] = {
    {"Family", "Фамилия", "фамилия"},
    {"Name", "Имя", "имя"},
    {"Patronymic", "Отчество", "отчество"},
    {"SNILS", "СНИЛС", "СНИЛС"},
    {"IdKind", "Документ", "Тип_документа", bdDocKind},
    {"IdSeries", "Серия", "Серия"},
    {"IdNumber", "Номер", "Номер"},
    {"IdDate", "Дата выдачи", "Дата_выдачи", bdDate},
    {"IdAuthor", "Кем выдан", "Автор"},
};
// These columns are full names, so AddFields gets an empty column prefix for them.
constexpr TFieldSpec kOrganisationFields[] = {
    {"OrgName", "Наименование", "ЮЛ_название"},
    {"OGRN", "ОГРН", "ЮЛ_ОГРН"},
    {"INN", "ИНН", "ЮЛ_ИНН"},
    {"RegDate", "Дата госрегистрации", "ЮЛ_дата_госрег", bdDate},
    {"Country", "Страна регистрации", "ЮЛ_Страна"},
    {"CountryDate", "Дата регистрации", "ЮЛ_дата_рег", bdDate},
    {"RegNumber", "Регистрационный номер", "ЮЛ_номер"},
};

using TBinding = TfmDeclarationDoc::TBinding;

// The fields of the document list's current row.
struct TDocFieldSpec {
    // Control names a control on the documents page, and Column names the column of the current
    // Декларация_документы row it shows.
    const char* Control;
    const char* Column;
};
constexpr TDocFieldSpec kDocTexts[] = {
    {"edDocName", "Наименование"}, {"edDocSeries", "Серия"}, {"edDocNumber", "Номер"}};
constexpr TDocFieldSpec kDocChecks[] = {{"chDocBasis", "В_исходные_документы"}, {"chDocAppendix", "В_приложение"}};

// Row n of a panel starts at n times 26 pixels; for example, below the nine person fields the next
// row starts at 234.
constexpr int kRow = 26; // the step of the rows of a panel

// The kind comes from the binding: "de" for a date, "cb" for a document kind and "ed" otherwise.
// For example, IdDate with prefix "A" gives "deAIdDate", and IdKind with no prefix gives
// "cbIdKind", which Open fills.
std::string ControlName(const TFieldSpec& field, const std::string& prefix)
{
    const char* kind = field.Bind == bdDate ? "de" : field.Bind == bdDocKind ? "cb" : "ed";
    return kind + prefix + field.Name;
}

// One customer of the reference book as the declaration takes it.
struct TCustomer {
    // A customer whose kind is null is taken as a person.
    int Kind = kCustomerPerson;
    std::string Family, Name, Patronymic, SNILS, Organisation, INN, OGRN, Country;
    std::string AgentFamily, AgentName, AgentPatronymic;
};

// The window "Справочник заказчиков": the customers of "Заказчики_ТП", one of which is chosen.
class TfmCustomerPick : public ui::TForm {
public:
    // The customer list is queried when the window is built, so IsEmpty can be asked before it is
    // shown.
    explicit TfmCustomerPick(db::TDatabase& ref)
        : TForm("fmCustomerPick", "Справочник заказчиков"), rows_(ref, "Select * From Заказчики_ТП Order By ID"),
          source_(rows_)
    {
        Resizable = false;
        Bounds = {0, 0, 560, 345};
        auto& grid = AddAt<ui::TGrid>(*this, "dbgCustomers", {8, 8, 544, 290});
        grid.Columns = {{"Заказчик_фамилия", "Фамилия", 120},
                        {"Заказчик_имя", "Имя", 100},
                        {"Заказчик_отчество", "Отчество", 110},
                        {"Заказчик", "Организация", 200}};
        grid.Bind(&source_);
        // A double click and Выбрать both go through Choose.
        grid.OnDblClick = [this] { Choose(); };
        auto& ok = AddAt<ui::TButton>(*this, "bbSelect", {368, 308, 88, 25}, "Выбрать");
        ok.Default = true;
        ok.OnClick = [this] { Choose(); };
        AddAt<ui::TButton>(*this, "bbCancel", {464, 308, 88, 25}, "Отмена", ui::TModalResult::mrCancel).Cancel = true;
    }

    bool IsEmpty() const { return rows_.IsEmpty(); }
    const std::optional<TCustomer>& Chosen() const { return chosen_; }

private:
    void Choose()
    {
        // With no rows nothing is chosen, and the window stays open.
        if (rows_.IsEmpty()) return;
        const auto text = [this](const char* field) { return TReport::Text(rows_, field); };
        TCustomer c;
        const db::TField& kind = rows_.FieldByName("Тип_заказчика");
        // A null kind is read as a person.
        c.Kind = kind.IsNull() ? kCustomerPerson : static_cast<int>(kind.AsInteger());
        c.Family = text("Заказчик_фамилия");
        c.Name = text("Заказчик_имя");
        c.Patronymic = text("Заказчик_отчество");
        c.SNILS = text("Заказчик_СНИЛС");
        c.Organisation = text("Заказчик");
        c.INN = text("Заказчик_ИНН");
        c.OGRN = text("Заказчик_ОГРН");
        c.Country = text("Заказчик_страна");
        c.AgentFamily = text("Агент_фамилия");
        c.AgentName = text("Агент_имя");
        c.AgentPatronymic = text("Агент_отчество");
        // The copy is taken before the window closes with mrOK, so CopyCustomer can read Chosen
        // after ShowModal returns.
        chosen_ = c;
        CloseWith(ui::TModalResult::mrOK);
    }

    // rows_ is declared before source_, so it is constructed first and already exists when source_
    // is built on it.
    db::TDataset rows_;
    TDatasetGridSource source_;
    std::optional<TCustomer> chosen_;
};

// The labels and controls of `fields` one under another in `parent` from `top`; the bindings they make.
void AddFields(ui::TControl& parent, std::span<const TFieldSpec> fields, const std::string& prefix,
               const std::string& columns, int top, std::vector<TBinding>& bindings)
{
    // Each field puts its label at top + 3 and its control at x 160, and a date control is
    // narrowed to 120. Each field also adds one binding.
    for (const TFieldSpec& field : fields) {
        const std::string control = ControlName(field, prefix);
        AddLabel(parent, "lb" + prefix + field.Name, field.Caption, {4, top + 3, 152, 17});
        const ui::TBounds at {160, top, 212, 21};
        switch (field.Bind) {
        case bdText: AddAt<ui::TEdit>(parent, control, at); break;
        case bdDate: AddAt<ui::TDateEdit>(parent, control, {at.Left, at.Top, 120, at.Height}); break;
        case bdDocKind: AddAt<ui::TComboBox>(parent, control, at); break;
        }
        // The column is the prefix plus the field's column; for example, "ФЛ_" plus "фамилия"
        // gives ФЛ_фамилия.
        bindings.push_back({control, columns + field.Column, field.Bind});
        top += kRow;
    }
}

} // namespace

bool BuildDeclaration(TMapInfo& mi, db::TDatabase& con, const TCfgBase& cfg, const std::string& appPath,
                      const fs::path& folder, ui::TWindowHandle owner)
{
    const TBuildMessages messages(mi, std::string(kBuildCaption) + "...");
    TReport report(mi, con, cfg, appPath, folder, false);
    report.PBMaxTotal = 1;
    report.PBHandle = ProgressOpen(owner, true, kBuildCaption, 0, 0, 0, report.PBMaxTotal, false);
    report.Declaration();
    // The total is advanced once, reaching the single step set above.
    ++report.PBPosTotal;
    ProgressClose(report.PBHandle, "\r\nСоздание закончено.", false);
    // Success also needs xmlMain to be set, besides the build not being cancelled.
    return !report.IsCancel && report.xmlMain;   // the builder saves the document as it goes
}

TfmDeclarationDoc::TfmDeclarationDoc() : TDialogWindow("fmDeclarationDoc", "Декларация объекта недвижимости")
{
    Resizable = false;
    Bounds = {0, 0, 812, 622};
    auto& pages = AddAt<ui::TPageControl>(*this, "pcMain", {8, 8, 796, 568});
    auto& main = pages.AddPage("tsMain", " Основные сведения ");
    AddLabel(main, "lbDate", "Дата составления", {8, 11, 130, 17});
    auto& date = AddAt<ui::TDateEdit>(main, "deDate", {144, 8, 120, 21});
    // The date writes Дата_заполнения directly, so it is not part of bindings_.
    date.OnChange = [this] { SetField("Дата_заполнения", StoredDate(Get<ui::TDateEdit>("deDate").Date())); };

    // the right holder: one panel of fields per kind
    auto& holder = AddAt<ui::TGroupBox>(main, "gbHolder", {8, 36, 384, 500});
    holder.Caption = "Правообладатель";
    AddLabel(holder, "lbType", "Вид", {8, 23, 60, 17});
    auto& type = AddAt<ui::TComboBox>(holder, "cbType", {72, 20, 304, 21});
    for (const char* kind : kHolderKinds) type.AddItem(kind);
    type.OnChange = [this] { cbTypeChange(); };
    // The customer button copies into the holder's columns under Guarded.
    AddAt<ui::TButton>(holder, "sbHolderCustomer", {72, 47, 304, 25}, "Заполнить из справочника заказчиков").OnClick =
        [this] { Guarded(Handle(), [this] { CopyCustomer(false); }); };
    // The three panels have the same bounds inside the group, and ShowRow makes only one of them
    // visible, by the holder kind.
    auto& person = AddAt<ui::TPanel>(holder, "pnPerson", {4, 78, 376, 260});
    AddFields(person, kPersonFields, "", "ФЛ_", 0, bindings_);
    auto& organisation = AddAt<ui::TPanel>(holder, "pnOrganization", {4, 78, 376, 260});
    AddFields(organisation, kOrganisationFields, "", "", 0, bindings_);
    auto& formation = AddAt<ui::TPanel>(holder, "pnPublic", {4, 78, 376, 260});
    AddLabel(formation, "lbPOType", "Вид образования", {4, 3, 152, 17});
    auto& formationKind = AddAt<ui::TComboBox>(formation, "cbPOType", {160, 0, 212, 21});
    for (const char* kind : kPublicFormationKinds) formationKind.AddItem(kind);
    formationKind.OnChange = [this] {
        // With nothing chosen, the index -1 is stored as 0.
        SetField("ПО_тип", db::TValue(std::max(0, Get<ui::TComboBox>("cbPOType").ItemIndex())));
    };
    AddLabel(formation, "lbPOName", "Наименование", {4, kRow + 3, 152, 17});
    AddAt<ui::TEdit>(formation, "edPOName", {160, kRow, 212, 21});
    bindings_.push_back({"edPOName", "ПО_наименование", bdText});
    AddLabel(holder, "lbAddress", "Адрес", {8, 349, 144, 17});
    // The address edit is not bound, so its text is turned into a Location_ID only by
    // TakeAddressText when PostAll runs.
    AddAt<ui::TEdit>(holder, "edAddress", {160, 346, 216, 21});
    AddLabel(holder, "lbEMail", "Электронная почта", {8, 375, 144, 17});
    AddAt<ui::TEdit>(holder, "edEMail", {160, 372, 216, 21});
    bindings_.push_back({"edEMail", "EMail", bdText});

    // the representative: a person, or none
    auto& agent = AddAt<ui::TGroupBox>(main, "gbAgent", {400, 36, 384, 500});
    agent.Caption = "Представитель правообладателя";
    AddLabel(agent, "lbAType", "Вид", {8, 23, 60, 17});
    auto& agentType = AddAt<ui::TComboBox>(agent, "cbAType", {72, 20, 304, 21});
    for (const char* kind : kAgentKinds) agentType.AddItem(kind);
    agentType.OnChange = [this] { cbATypeChange(); };
    AddAt<ui::TButton>(agent, "sbAgentCustomer", {72, 47, 304, 25}, "Заполнить из справочника заказчиков").OnClick =
        [this] { Guarded(Handle(), [this] { CopyCustomer(true); }); };
    auto& agentPerson = AddAt<ui::TPanel>(agent, "pnAgent", {4, 78, 376, 340});
    // The prefix "A" keeps the representative's control names apart from the holder's, and its
    // columns start with ПР_ФЛ_.
    AddFields(agentPerson, kPersonFields, "A", "ПР_ФЛ_", 0, bindings_);
    // The extra rows start below the nine person fields, at 9 × 26 = 234.
    int top = static_cast<int>(std::size(kPersonFields)) * kRow;
    AddLabel(agentPerson, "lbAAddress", "Адрес", {4, top + 3, 152, 17});
    AddAt<ui::TEdit>(agentPerson, "edAAddress", {160, top, 212, 21});
    top += kRow;
    AddLabel(agentPerson, "lbAEMail", "Электронная почта", {4, top + 3, 152, 17});
    AddAt<ui::TEdit>(agentPerson, "edAEMail", {160, top, 212, 21});
    bindings_.push_back({"edAEMail", "ПР_EMail", bdText});
    top += kRow;
    AddLabel(agentPerson, "lbADocument", "Документ о полномочиях", {4, top + 3, 152, 17});
    // Item i maps to authorityDocs_[i]. Item 0, "(нет)", holds key 0, which writes a null
    // ПР_Document_ID.
    AddAt<ui::TComboBox>(agentPerson, "cbADocument", {160, top, 212, 21}).OnChange = [this] {
        const int item = Get<ui::TComboBox>("cbADocument").ItemIndex();
        const std::int64_t key =
            item >= 0 && item < static_cast<int>(authorityDocs_.size()) ? authorityDocs_[size_t(item)] : 0;
        SetField("ПР_Document_ID", key ? db::TValue(key) : db::TValue());
    };
    top += kRow;
    AddLabel(agentPerson, "lbADocumentText", "Иной документ", {4, top + 3, 152, 17});
    AddAt<ui::TEdit>(agentPerson, "edADocument", {160, top, 212, 21});
    bindings_.push_back({"edADocument", "ПР_Документ", bdText});

    // the declaration's documents
    auto& docs = pages.AddPage("tsDocs", " Документы ");
    AddAt<ui::TButton>(docs, "sbDocAdd", {8, 8, 90, 25}, "Добавить").OnClick = [this] {
        Guarded(Handle(), [this] { DocAdd(); });
    };
    AddAt<ui::TButton>(docs, "sbDocDelete", {104, 8, 90, 25}, "Удалить").OnClick = [this] {
        Guarded(Handle(), [this] { DocDelete(); });
    };
    auto& grid = AddAt<ui::TGrid>(docs, "dbgDocs", {8, 40, 776, 300});
    grid.Columns = {{"Наименование", "Наименование", 360},
                    {"Серия", "Серия", 100},
                    {"Номер", "Номер", 140},
                    {"Дата_выдачи", "Дата выдачи", 100}};
    // A move in the grid shows the new current row in the edits below it.
    grid.OnChange = [this] { ShowDocRow(); };
    AddLabel(docs, "lbDocName", "Наименование", {8, 351, 120, 17});
    AddAt<ui::TEdit>(docs, "edDocName", {136, 348, 648, 21});
    AddLabel(docs, "lbDocSeries", "Серия", {8, 377, 120, 17});
    AddAt<ui::TEdit>(docs, "edDocSeries", {136, 374, 160, 21});
    AddLabel(docs, "lbDocNumber", "Номер", {312, 377, 60, 17});
    AddAt<ui::TEdit>(docs, "edDocNumber", {380, 374, 160, 21});
    AddLabel(docs, "lbDocDate", "Дата выдачи", {8, 403, 120, 17});
    AddAt<ui::TDateEdit>(docs, "deDocDate", {136, 400, 120, 21}).OnChange = [this] {
        SetDocField("Дата_выдачи", StoredDate(Get<ui::TDateEdit>("deDocDate").Date()));
    };
    AddAt<ui::TCheckBox>(docs, "chDocBasis", {136, 430, 360, 21},
                         "Документ, на основании которого составлена декларация");
    AddAt<ui::TCheckBox>(docs, "chDocAppendix", {136, 456, 360, 21}, "Документ в приложении");
    // Each lambda captures its spec by value, so it keeps its own control and column after the
    // loop ends.
    for (const TDocFieldSpec& f : kDocTexts)
        Get<ui::TEdit>(f.Control).OnChange = [this, f] {
            SetDocField(f.Column, TextOrNull(Get<ui::TEdit>(f.Control).Text()));
        };
    for (const TDocFieldSpec& f : kDocChecks)
        Get<ui::TCheckBox>(f.Control).OnChange = [this, f] {
            SetDocField(f.Column, db::TValue(Get<ui::TCheckBox>(f.Control).Checked()));
        };

    // every field writes its column as it changes
    for (const TBinding& b : bindings_) {
        ui::TControl& control = Get<ui::TControl>(b.Control);
        control.OnChange = [this, b] {
            switch (b.Bind) {
            case bdText: SetField(b.Column, TextOrNull(Get<ui::TEdit>(b.Control).Text())); break;
            case bdDate: SetField(b.Column, StoredDate(Get<ui::TDateEdit>(b.Control).Date())); break;
            case bdDocKind: {
                const int item = Get<ui::TComboBox>(b.Control).ItemIndex();
                // A document kind item outside docKinds_, or no item at all, writes null.
                SetField(b.Column, item >= 0 && item < static_cast<int>(docKinds_.size())
                                       ? db::TValue(docKinds_[size_t(item)])
                                       : db::TValue());
                break;
            }
            }
        };
    }

    auto& ok = AddAt<ui::TButton>(*this, "bbOk", {620, 584, 88, 25}, "Создать");
    ok.Default = true;
    ok.OnClick = [this] { bbOkClick(); };
    auto& cancel = AddAt<ui::TButton>(*this, "bbCancel", {716, 584, 88, 25}, "Закрыть", ui::TModalResult::mrCancel);
    cancel.Cancel = true;
    OnShow = [this] { FormShow(); };
    OnClose = [this] { FormClose(); };
}

TfmDeclarationDoc::~TfmDeclarationDoc() = default;

void TfmDeclarationDoc::FormShow()
{
    // The whole open runs under Guarded; FormClose and bbOkClick do nothing if it stopped before
    // the datasets were set.
    Guarded(Handle(), [this] { Open(); });
}

void TfmDeclarationDoc::Open()
{
    conSpr_ = std::make_unique<db::TDatabase>(ConnectionString(AppPath, kRefDatabase));
    con_ = std::make_unique<db::TDatabase>(ConnectionString(PrjPath, kPrjDatabase));

    // the kinds of identity document, without the headings of their groups
    docKinds_.clear();
    db::TDataset kinds(*conSpr_, "Select ID, Content, Grp From dAllDocuments_05 Order By ID");
    // Both combos are cleared first, so showing the window again does not add the items twice.
    for (const char* control : {"cbIdKind", "cbAIdKind"}) Get<ui::TComboBox>(control).Clear();
    for (kinds.First(); !kinds.Eof(); kinds.Next()) {
        const std::string group = TReport::Text(kinds, "Grp");
        if (group.size() == 4 && group.ends_with("00")) continue;
        docKinds_.push_back(TReport::Text(kinds, "ID"));
        for (const char* control : {"cbIdKind", "cbAIdKind"})
            Get<ui::TComboBox>(control).AddItem(TReport::Text(kinds, "Content"));
    }

    // the project's documents that may confirm the representative's authority
    auto& authority = Get<ui::TComboBox>("cbADocument");
    authority.Clear();
    // The list starts with key 0 for the "(нет)" item, keeping item i aligned with
    // authorityDocs_[i].
    authorityDocs_ = {0};
    authority.AddItem("(нет)");
    db::TDataset documents(*con_,
                           "Select ID, Code_Document, NameDoc, Series, Number, DateDoc From Documents Order By ID");
    for (documents.First(); !documents.Eof(); documents.Next()) {
        std::string name = TReport::Text(documents, "NameDoc");
        // A document with no NameDoc takes its name from the reference book by Code_Document.
        if (name.empty())
            name = os::Trim(LookupValue(*conSpr_, "dAllDocuments", "Content", "ID",
                                        documents.FieldByName("Code_Document").Value()));
        const std::string number = TReport::Text(documents, "Number");
        const std::string issued = ShortDate(FieldDate(documents.FieldByName("DateDoc")));
        // Each item is the name, the series, "№" plus the number and "от " plus the date; an empty
        // number or date is passed as an empty part.
        authority.AddItem(Words({name, TReport::Text(documents, "Series"), number.empty() ? "" : "№" + number,
                                  issued.empty() ? "" : "от " + issued}));
        authorityDocs_.push_back(documents.FieldByName("ID").AsInteger());
    }

    q_ = std::make_unique<db::TDataset>(*con_, "Select * From Декларация Order By ID");
    // A new row is inserted but not posted here; it stays in insert until PostAll.
    if (q_->IsEmpty()) {
        // a new declaration: made today, without a representative until one is chosen
        q_->Insert();
        q_->FieldByName("Тип").SetValue(db::TValue(kHolderPerson));
        q_->FieldByName("ПО_тип").SetValue(db::TValue(0));
        q_->FieldByName("ПР_Тип").SetValue(db::TValue(kAgentNone));
        // The date is today's, taken from the system clock and truncated to whole days.
        q_->FieldByName("Дата_заполнения")
            .SetValue(StoredDate(
                std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()))));
    }
    docs_ = std::make_unique<db::TDataset>(*con_, "Select * From Декларация_документы Order By Nn, ID");
    docsSource_ = std::make_unique<TDatasetGridSource>(*docs_);
    Get<ui::TGrid>("dbgDocs").Bind(docsSource_.get());
    // an address is typed as a text and becomes its row when the declaration is kept
    Get<ui::TEdit>("edAddress").SetText(LocationText(*con_, *conSpr_, q_->FieldByName("Location_ID").AsString()));
    Get<ui::TEdit>("edAAddress").SetText(LocationText(*con_, *conSpr_, q_->FieldByName("ПР_Location_ID").AsString()));
    // The declaration row is shown first and then the current document row.
    ShowRow();
    ShowDocRow();
}

void TfmDeclarationDoc::ShowRow()
{
    // loading_ silences every OnChange while the controls are filled. The catch resets the flag
    // before rethrowing, so a failed load does not leave every later edit ignored.
    loading_ = true;
    try {
        for (const TBinding& b : bindings_) {
            db::TField& field = q_->FieldByName(b.Column);
            switch (b.Bind) {
            case bdText: Get<ui::TEdit>(b.Control).SetText(field.AsString()); break;
            case bdDate: Get<ui::TDateEdit>(b.Control).SetDate(FieldDate(field)); break;
            case bdDocKind: {
                const std::string code = os::Trim(field.AsString());
                const auto at = std::find(docKinds_.begin(), docKinds_.end(), code);
                Get<ui::TComboBox>(b.Control).SetItemIndex(
                    code.empty() || at == docKinds_.end() ? -1 : static_cast<int>(at - docKinds_.begin()));
                break;
            }
            }
        }
        Get<ui::TDateEdit>("deDate").SetDate(FieldDate(q_->FieldByName("Дата_заполнения")));
        // A null value is read as 0, and a value outside the item count gives -1; for example,
        // ПР_Тип 5 with two kinds gives -1, which is then shown as "(нет)".
        const auto index = [this](const char* column, int count) {
            const db::TField& field = q_->FieldByName(column);
            const std::int64_t value = field.IsNull() ? 0 : field.AsInteger();
            return value >= 0 && value < count ? static_cast<int>(value) : -1;
        };
        Get<ui::TComboBox>("cbType").SetItemIndex(index("Тип", static_cast<int>(std::size(kHolderKinds))));
        Get<ui::TComboBox>("cbPOType")
            .SetItemIndex(index("ПО_тип", static_cast<int>(std::size(kPublicFormationKinds))));
        // a representative of a kind the window does not offer is shown as none
        const int agent = index("ПР_Тип", static_cast<int>(std::size(kAgentKinds)));
        Get<ui::TComboBox>("cbAType").SetItemIndex(agent < 0 ? kAgentNone : agent);
        const std::int64_t document =
            q_->FieldByName("ПР_Document_ID").IsNull() ? 0 : q_->FieldByName("ПР_Document_ID").AsInteger();
        const auto at = std::find(authorityDocs_.begin(), authorityDocs_.end(), document);
        // A document key that is not among the project's documents shows item 0, "(нет)".
        Get<ui::TComboBox>("cbADocument")
            .SetItemIndex(at == authorityDocs_.end() ? 0 : static_cast<int>(at - authorityDocs_.begin()));
    } catch (...) {
        loading_ = false;
        throw;
    }
    loading_ = false;
    // The panels are set after loading_ is cleared. A holder kind of -1 (an unknown code) shows
    // the organisation panel, because it is neither 0 nor 3.
    const int kind = Get<ui::TComboBox>("cbType").ItemIndex();
    Get<ui::TPanel>("pnPerson").Visible = kind == kHolderPerson;
    Get<ui::TPanel>("pnOrganization").Visible = kind != kHolderPerson && kind != kHolderPublicFormation;
    Get<ui::TPanel>("pnPublic").Visible = kind == kHolderPublicFormation;
    // The representative's panel and customer button are available only when the representative is
    // a person.
    const bool withAgent = Get<ui::TComboBox>("cbAType").ItemIndex() == kAgentPerson;
    Get<ui::TPanel>("pnAgent").Visible = withAgent;
    Get<ui::TButton>("sbAgentCustomer").Enabled = withAgent;
}

void TfmDeclarationDoc::SetField(const std::string& column, db::TValue value)
{
    // Writes nothing while loading or before Open. Edit is called only from browse, so a new row
    // stays in insert.
    if (loading_ || !q_) return;
    if (q_->State() == db::TDatasetState::dsBrowse) q_->Edit();
    q_->FieldByName(column).SetValue(std::move(value));
}

void TfmDeclarationDoc::cbTypeChange()
{
    if (loading_ || !q_) return;
    // With nothing chosen, the index -1 is stored as 0. ShowRow then switches the panels and shows
    // the row again.
    SetField("Тип", db::TValue(std::max(0, Get<ui::TComboBox>("cbType").ItemIndex())));
    ShowRow();
}

void TfmDeclarationDoc::cbATypeChange()
{
    if (loading_ || !q_) return;
    SetField("ПР_Тип", db::TValue(std::max(0, Get<ui::TComboBox>("cbAType").ItemIndex())));
    ShowRow();
}

void TfmDeclarationDoc::CopyCustomer(bool toAgent)
{
    if (!q_) return;
    // The picker reads the customers from the reference database.
    TfmCustomerPick pick(*conSpr_);
    if (pick.IsEmpty()) {
        ShowMessage(Handle(), "В справочнике заказчиков нет ни одного заказчика.", kCaptionInfo);
        return;
    }
    pick.Owner = Handle();
    // A WinScale that is not positive is taken as 100.
    pick.ScaleBy(WinScale > 0 ? WinScale : 100);
    if (pick.ShowModal() != ui::TModalResult::mrOK || !pick.Chosen()) return;
    const TCustomer& c = *pick.Chosen();
    const auto put = [this](const char* column, const std::string& text) { SetField(column, TextOrNull(text)); };
    if (toAgent) {
        // an organisation's customer row names the person who acts for it
        const bool person = c.Kind == kCustomerPerson;
        // The representative becomes a person, so ShowRow makes the panel showing the copied
        // fields visible.
        SetField("ПР_Тип", db::TValue(kAgentPerson));
        put("ПР_ФЛ_фамилия", person ? c.Family : c.AgentFamily);
        put("ПР_ФЛ_имя", person ? c.Name : c.AgentName);
        put("ПР_ФЛ_отчество", person ? c.Patronymic : c.AgentPatronymic);
        // An organisation's representative gets no SNILS from the customer row, so the column is
        // written as null.
        put("ПР_ФЛ_СНИЛС", person ? c.SNILS : std::string());
    } else if (c.Kind == kCustomerPerson) {
        SetField("Тип", db::TValue(kHolderPerson));
        put("ФЛ_фамилия", c.Family);
        put("ФЛ_имя", c.Name);
        put("ФЛ_отчество", c.Patronymic);
        put("ФЛ_СНИЛС", c.SNILS);
    } else {
        // A foreign customer is stored as kind 1. Only the name, INN, OGRN and country are
        // written, and the other organisation columns keep their values.
        SetField("Тип", db::TValue(c.Kind == kCustomerForeign ? 1 : c.Kind));
        put("ЮЛ_название", c.Organisation);
        put("ЮЛ_ИНН", c.INN);
        put("ЮЛ_ОГРН", c.OGRN);
        put("ЮЛ_Страна", c.Country);
    }
    // The copied values and the matching panel are shown by ShowRow.
    ShowRow();
}

void TfmDeclarationDoc::ShowDocRow()
{
    if (!docs_) return;
    // With an empty list the edits are cleared and disabled, along with the delete button.
    const bool any = !docs_->IsEmpty();
    // loading_ keeps SetDocField from writing while these controls are filled.
    loading_ = true;
    for (const TDocFieldSpec& f : kDocTexts) {
        auto& edit = Get<ui::TEdit>(f.Control);
        edit.SetText(any ? docs_->FieldByName(f.Column).AsString() : std::string());
        edit.Enabled = any;
    }
    for (const TDocFieldSpec& f : kDocChecks) {
        auto& check = Get<ui::TCheckBox>(f.Control);
        check.SetChecked(any && docs_->FieldByName(f.Column).AsBool());
        check.Enabled = any;
    }
    auto& date = Get<ui::TDateEdit>("deDocDate");
    date.SetDate(any ? FieldDate(docs_->FieldByName("Дата_выдачи")) : std::nullopt);
    date.Enabled = any;
    Get<ui::TButton>("sbDocDelete").Enabled = any;
    loading_ = false;
}

void TfmDeclarationDoc::SetDocField(const std::string& column, db::TValue value)
{
    // Writes nothing while loading, before Open, or when the list has no row.
    if (loading_ || !docs_ || docs_->IsEmpty()) return;
    if (docs_->State() == db::TDatasetState::dsBrowse) docs_->Edit();
    docs_->FieldByName(column).SetValue(std::move(value));
}

void TfmDeclarationDoc::DocAdd()
{
    if (!docs_) return;
    // A pending edit of the current row is posted before Insert.
    if (docs_->State() != db::TDatasetState::dsBrowse) docs_->Post();
    const std::int64_t nn = NextNn(*con_, "Декларация_документы");
    docs_->Insert();
    // If setting or posting the new row throws, the insert is cancelled before rethrowing, so the
    // dataset is not left in insert.
    try {
        docs_->FieldByName("Nn").SetValue(db::TValue(nn));
        // A new document is marked as a basis of the declaration.
        docs_->FieldByName("В_исходные_документы").SetValue(db::TValue(true));
        docs_->Post();
    } catch (...) {
        docs_->Cancel();
        throw;
    }
    docs_->Last();
    ShowDocRow();
}

void TfmDeclarationDoc::DocDelete()
{
    if (!docs_ || docs_->IsEmpty()) return;
    if (!Ask(Handle(), "Вы действительно хотите удалить выбранную строку?")) return;
    // An unposted edit of the row is discarded before the row is deleted.
    if (docs_->State() != db::TDatasetState::dsBrowse) docs_->Cancel();
    docs_->Delete();
    ShowDocRow();
}

// Until the location editor is installed an address is typed as its text: a changed text becomes a new
// address row, an emptied one clears the link.
void TfmDeclarationDoc::TakeAddressText(const char* edit, const char* column)
{
    // The text is trimmed and compared with the current address text, so the same text with spaces
    // around it adds no row. An emptied text writes a null link, and any other change writes the
    // key of a new address row.
    const std::string text = os::Trim(Get<ui::TEdit>(edit).Text());
    db::TField& field = q_->FieldByName(column);
    if (text == LocationText(*con_, *conSpr_, field.AsString())) return;
    SetField(column, text.empty() ? db::TValue() : db::TValue(InsertAddressText(*con_, text)));
}

void TfmDeclarationDoc::PostAll()
{
    // Address rows, the declaration row and the document row are committed together.
    db::TTransaction saving(*con_);
    TakeAddressText("edAddress", "Location_ID");
    // The representative's address is taken only when the representative is a person.
    if (Get<ui::TComboBox>("cbAType").ItemIndex() == kAgentPerson) TakeAddressText("edAAddress", "ПР_Location_ID");
    if (q_->State() != db::TDatasetState::dsBrowse) q_->Post();
    if (docs_->State() != db::TDatasetState::dsBrowse) docs_->Post();
    saving.Commit();
}

void TfmDeclarationDoc::FormClose()
{
    // Nothing is saved unless Open got as far as the documents dataset.
    if (!con_ || !q_ || !docs_) return;
    Guarded(Handle(), [this] { PostAll(); });
    // The grid is unbound before the datasets and connections are released.
    Get<ui::TGrid>("dbgDocs").Bind(nullptr);
    docs_.reset();
    q_.reset();
    con_.reset();
    conSpr_.reset();
}

void TfmDeclarationDoc::bbOkClick()
{
    if (!con_ || !q_ || !docs_) return;
    Guarded(Handle(), [this] {
        // Saving comes first, so the build reads what the window shows.
        PostAll();
        os::TTempFolder folder {"vardel-doc"};
        // A build that was cancelled or set no xmlMain shows nothing and leaves lastDocument_ as
        // it was.
        if (!BuildDeclaration(*MI, *con_, CfgBase, AppPath, folder.Path(), Handle())) return;
        if (const auto files = ShowDocument(Handle(), folder.Path() / kReportFile, fs::path(PrjPath) / kTarget))
            lastDocument_ = files->Docx;
    });
}

std::optional<fs::path> RunDeclarationDocDialog(std::shared_ptr<mapengine::IMapInfoApp> mapInfo,
                                                ui::TWindowHandle parent, const std::string& appPath,
                                                const std::string& prjPath)
{
    // result stays nullopt unless the second callback copies the window's LastDocument into it.
    std::optional<fs::path> result;
    TFrameSteps steps;
    RunDialogFrame(
        parent, std::move(mapInfo), appPath, prjPath, steps, [] { return std::make_unique<TfmDeclarationDoc>(); },
        [&](TDialogWindow& window) { result = static_cast<TfmDeclarationDoc&>(window).LastDocument(); });
    return result;
}

} // namespace vardel::tpdoc
