/*
 * A tabbed dialog that edits the single row of table TP in the project database and six lists of
 * rows attached to it: customers, documents, geodetic points, devices, coordinate systems and
 * real-estate objects. The tables EngineerFields and PlainControls bind controls to TP columns.
 * BindControls routes each change through WriteTP, which posts at once, and filling_ stops those
 * writes while LoadTP fills the controls. FormShow opens both connections, loads the row and opens
 * every list. FormClose posts pending edits and then releases grids, datasets and connections in
 * that order. Buttons reach per-list actions by tag through ListButton.
 */
#include "info/f_info.h"

#include "common/u_config.h"
#include "common/u_gridsource.h"
#include "common/u_messages.h"
#include "common/u_rowtexts.h"
#include "common/u_windowkit.h"
#include "info/f_formulas.h"
#include "info/u_geomirror.h"
#include "info/u_inforows.h"
#include "info/u_inforules.h"
#include "info/u_oksops.h"
#include "mapinfo/u_projectwindows.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListControls.h"

#include <algorithm>
#include <ctime>
#include <set>

namespace vardel {

namespace {

// ---- what the window is made of ----------------------------------------------------------------

enum class TBoundKind { bkEdit, bkMemo, bkDate };

// A control that edits one column of the TP row.
struct TBoundControl {
    const char* Name;
    const char* Column;
    // Picks the control class that is built, and whether values pass through ShowDate and
    // StoredDate or travel as plain text.
    TBoundKind Kind;
};

// The engineer's fields, as the page "Сведения о КИ" lists them; the reference book of engineers fills
// the same columns.
struct TEngineerField {
    TBoundControl Control;
    const char* Label;
    // When it is not empty, it is printed to the right of the control as a second label; "" adds
    // no label.
    const char* Note;
};

// The order sets the layout from top to bottom on the engineer page. It is also the column list
// that bbCISprClick asks the picker to fill by name.
const std::vector<TEngineerField>& EngineerFields()
{
    static const std::vector<TEngineerField> fields {
        {{"edCIFamilyName", "КИ_Фамилия", TBoundKind::bkEdit}, "Фамилия", ""},
        {{"edCIFirstName", "КИ_Имя", TBoundKind::bkEdit}, "Имя", ""},
        {{"edCIPatronymic", "КИ_Отчество", TBoundKind::bkEdit}, "Отчество", ""},
        {{"edCINumber", "КИ_Номер", TBoundKind::bkEdit}, "Номер квалификационного аттестата", ""},
        {{"edCIRegNumber", "КИ_Номер_регистрации", TBoundKind::bkEdit}, "Номер регистрации", ""},
        {{"edCIPhone", "КИ_Телефон", TBoundKind::bkEdit}, "Телефон", ""},
        {{"edCIEMail", "КИ_EMail", TBoundKind::bkEdit}, "Электронная почта", ""},
        {{"edCIAddress", "КИ_Адрес", TBoundKind::bkEdit}, "Почтовый адрес", ""},
        {{"edCISNILS", "КИ_СНИЛС", TBoundKind::bkEdit}, "СНИЛС", "(11 цифр)"},
        {{"edCIOGRNIP", "КИ_ОГРНИП", TBoundKind::bkEdit}, "ОГРНИП", "(15 цифр, первая цифра 3)"},
        {{"edCIOrganization", "КИ_Организация", TBoundKind::bkEdit}, "Юридическое лицо", ""},
        {{"mmCIOrganizationAddress", "КИ_Организация_Адрес", TBoundKind::bkMemo}, "Адрес юридического лица", ""},
        {{"mmCISRO", "КИ_СРО", TBoundKind::bkMemo}, "Саморегулируемая организация", ""},
        {{"edCISRONumber", "КИ_СРО_Номер", TBoundKind::bkEdit}, "Номер в реестре СРО", ""},
        {{"dtCISRODate", "КИ_СРО_Дата", TBoundKind::bkDate}, "Дата внесения в реестр СРО", ""},
    };
    return fields;
}

// The other controls bound to a column as they are: the combo boxes have rules of their own.
const std::vector<TBoundControl>& PlainControls()
{
    // These controls are built by hand on the general, geo and conclusion pages. BindControls and
    // LoadTP find them by Name, so each name must match a control that has already been added.
    static const std::vector<TBoundControl> controls {
        {"mmCause", "Описание_КР", TBoundKind::bkMemo},         {"edDogNo", "Номер_договора", TBoundKind::bkEdit},
        {"dtBuiltDate", "Дата_подготовки", TBoundKind::bkDate}, {"dtDogDate", "Дата_договора", TBoundKind::bkDate},
        {"dtpGeoDate", "Дата_геопунктов", TBoundKind::bkDate},  {"mmConclusion", "Заключение_КИ", TBoundKind::bkMemo},
    };
    return controls;
}

using TInfoListSpec = TListSpec<TInfoList>;

const std::vector<TInfoListSpec>& ListSpecs()
{
    // For each list: the grid name, the table (used by MoveListRow), the query, the buttons with
    // their tags, and the grid columns. ListButton dispatches on the tag: 0 adds, 1 edits, 2
    // deletes, 3 and 4 move a row. 5 picks for customers, documents and coordinate systems, and
    // copies for objects. The geo and device lists use 3 for picking instead. In the customers
    // query, Client_Type 0 shows the person's name and SNILS; any other value shows the
    // organisation's name and INN.
    static const std::vector<TInfoListSpec> specs {
        {TInfoList::ilClients,
         "grClients",
         "Clients",
         "Select ID, Nn, Client_Type, Person_FamilyName, Person_FirstName, Person_Patronymic, Person_SNILS, "
         "Organization_Name, Organization_INN, Organization_OGRN, Organization_Country, iif(Client_Type = 0, "
         "Trim(Person_FamilyName & \" \" & Person_FirstName & \" \" & Person_Patronymic), Organization_Name) As "
         "Заказчик, iif(Client_Type = 0, Person_SNILS, Organization_INN) As ИНН From Clients Order By Nn, ID",
         {{0, "sbClientAdd", "Добавить"},
          {1, "sbClientEdit", "Изменить"},
          {2, "sbClientDel", "Удалить"},
          {3, "sbClientUp", "Выше"},
          {4, "sbClientDown", "Ниже"},
          {5, "sbClientSpr", "Выбрать из справочника"}},
         {{"Nn", "№", 30}, {"Заказчик", "Заказчик", 320}, {"ИНН", "СНИЛС / ИНН", 110}}},
        {TInfoList::ilDocs,
         "grDocs",
         "Basic_Documents",
         "Select b.ID, b.Nn, IsAppendix, IsInputData, Document_ID, Scale, Date_Create, Date_Update, d.ID, NameDoc, "
         "ShortNameDoc, Series, Number, DateDoc, AppliedFile_Name From Basic_Documents b Left Join Documents d On "
         "b.Document_ID = d.ID Order By b.Nn, b.ID",
         {{0, "sbDocAdd", "Добавить"},
          {1, "sbDocEdit", "Изменить"},
          {2, "sbDocDel", "Удалить"},
          {3, "sbDocUp", "Выше"},
          {4, "sbDocDown", "Ниже"},
          {5, "sbDocSpr", "Выбрать из перечня исходных документов"}},
         {{"Nn", "№", 30},
          {"NameDoc", "Наименование", 260},
          {"Series", "Серия", 60},
          {"Number", "Номер", 80},
          {"DateDoc", "Дата", 80},
          {"AppliedFile_Name", "Образ", 120}}},
        {TInfoList::ilGeos,
         "grGeos",
         "Геопункты",
         "Select ID, Тип, (Select Code From d_GeoNets Where ID=Геопункты.Тип) as Geonet_Name, Наименование_сети, "
         "Класс_сети, Название, Тип_МЗ, X, Y, Состояние_наружное_знака, Состояние_центра_знака, "
         "Состояние_марки_знака, Состояние_дата, CsCode From Геопункты",
         {{0, "sbGeoAdd", "Добавить"},
          {1, "sbGeoEdit", "Изменить"},
          {2, "sbGeoDel", "Удалить"},
          {3, "sbGeoSpr", "Выбрать из справочника"}},
         {{"Geonet_Name", "Тип", 60},
          {"Наименование_сети", "Сеть", 120},
          {"Класс_сети", "Класс", 60},
          {"Название", "Название", 120},
          {"Тип_МЗ", "Тип знака", 80},
          {"X", "X", 90},
          {"Y", "Y", 90},
          {"CsCode", "СК", 50}}},
        {TInfoList::ilDevs,
         "grDevs",
         "Средства_измерения",
         "Select * From Средства_измерения",
         {{0, "sbDevAdd", "Добавить"},
          {1, "sbDevEdit", "Изменить"},
          {2, "sbDevDel", "Удалить"},
          {3, "sbDevSpr", "Выбрать из справочника"}},
         {{"Наименование", "Наименование", 200},
          {"Сертификат", "Сертификат", 120},
          {"Свидетельство", "Свидетельство", 200}}},
        {TInfoList::ilCS,
         "grCS",
         "CoordSystems",
         "Select * From CoordSystems Order By ID",
         {{0, "sbCSAdd", "Добавить"},
          {1, "sbCSEdit", "Изменить"},
          {2, "sbCSDel", "Удалить"},
          {5, "sbCSSpr", "Выбрать из списка систем координат"}},
         {{"ID", "Код", 60}, {"Content", "Наименование", 300}, {"CsZone", "Зона", 50}}},
        {TInfoList::ilOks,
         "grOks",
         "OKS",
         "Select ID, Nn, OKS_Type, (Select Content From d_OKSTypes d Where d.ID = OKS_Type) As OKSName, "
         "Cadastral_Number, Method, Ass_Code, Ass_Flat, Cultural_ID From OKS Order By Nn, ID",
         {{0, "sbOksAdd", "Добавить"},
          {1, "sbOksEdit", "Изменить"},
          {2, "sbOksDel", "Удалить"},
          {3, "sbOksUp", "Выше"},
          {4, "sbOksDown", "Ниже"},
          {5, "sbOksCopy", "Копировать объект"}},
         {{"Nn", "№", 30}, {"OKSName", "Вид объекта", 200}, {"Cadastral_Number", "Кадастровый номер", 160}}},
    };
    return specs;
}

const TInfoListSpec& Spec(TInfoList list) { return SpecOf(ListSpecs(), list); }

// The pages, in order.
constexpr const char* kPages[][2] = {
    {"tsGeneral", "Общая информация"},
    {"tsEngineer", "Сведения о КИ"},
    {"tsGeo", "Геоданные"},
    {"tsCoordSys", "Системы координат"},
    {"tsOks", "Список объектов недвижимости"},
    {"tsConclusion", "Заключение кадастрового инженера"},
    {"tsDocs", "Перечень документов"},
};

// Used for customers, geodetic points and devices. Coordinate systems and objects ask in words of
// their own, and documents ask in singular or plural.
constexpr const char* kAskDeleteRow = "Вы действительно хотите удалить выбранную строку?";

// ---- small helpers ----------------------------------------------------------------------------

// The date a stored value holds ("yyyy-mm-dd…" or "dd.mm.yyyy…"), or none.
void ShowDate(ui::TDateEdit& edit, const db::TValue& value)
{
    const std::string text = os::Trim(value.AsString());
    // A value shorter than ten characters cannot hold either date form, so the control is shown
    // empty. A longer value such as "yyyy-mm-dd hh:mm:ss" is cut to its first ten characters.
    if (text.size() < 10) {
        edit.SetDate(std::nullopt);
        return;
    }
    try {
        edit.SetValueText(text.substr(0, 10));
    } catch (const TError&) {
        edit.SetDate(std::nullopt); // not a date the window can show: shown empty, left as stored
    }
}

std::string NowText()
{
    // The current local time as text. FormShow stores it in Дата_геопунктов when that column is
    // empty.
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The places of `columns` among the columns of the reference table `table` (as "Select * From" gives
// them), for the picker's copy by position: found by name, so that a reference book laid out otherwise
// still fills the right fields.
std::vector<int> ColumnPositions(db::TDatabase& ref, const std::string& table, const std::vector<std::string>& columns)
{
    // Each position is an index into the column order that TableColumns reports for the reference
    // table.
    const auto info = ref.TableColumns(table);
    std::vector<int> positions;
    for (const auto& column : columns) {
        const auto found = std::find_if(info.begin(), info.end(),
                                        [&](const db::TColumnInfo& c) { return os::SameText(c.Name, column); });
        // A missing column stops the pick before any row is inserted and names both the table and
        // the column.
        if (found == info.end()) throw TError("В справочнике \"" + table + "\" нет столбца \"" + column + "\".");
        positions.push_back(static_cast<int>(found - info.begin()));
    }
    return positions;
}

// The customer columns and the columns of the reference book of customers they are taken from.
const std::vector<std::pair<std::string, std::string>>& CustomerColumns()
{
    // The first of each pair is the Clients column to fill, and the second is the reference column
    // it comes from. PickClient splits the pairs into Fields and Positions in the same order, so
    // the i-th field takes the i-th position.
    static const std::vector<std::pair<std::string, std::string>> columns {
        {"Client_Type", "Тип_заказчика"},
        {"Person_FamilyName", "Заказчик_фамилия"},
        {"Person_FirstName", "Заказчик_имя"},
        {"Person_Patronymic", "Заказчик_отчество"},
        {"Person_SNILS", "Заказчик_СНИЛС"},
        {"Organization_Name", "Заказчик"},
        {"Organization_OGRN", "Заказчик_ОГРН"},
        {"Organization_INN", "Заказчик_ИНН"},
        {"Organization_Country", "Заказчик_страна"},
    };
    return columns;
}

// These are the texts handed to Installed for each optional callback of TInfoEditors that an
// action needs.
constexpr const char* kNoClientEditor = "Редактор сведений о заказчике не установлен.";
constexpr const char* kNoDocumentEditor = "Редактор исходных документов не установлен.";
constexpr const char* kNoStockDocuments = "Перечень исходных документов не установлен.";
constexpr const char* kNoPicker = "Выбор из справочника не установлен.";
constexpr const char* kNoRowEditor = "Редактор записей справочника не установлен.";
constexpr const char* kNoCoordSysEditor = "Редактор систем координат не установлен.";
constexpr const char* kNoCoordSysList = "Список систем координат не установлен.";
constexpr const char* kNoObjectEditor = "Редактор объектов недвижимости не установлен.";

} // namespace

// ---- construction ---------------------------------------------------------------------------------

TfmInfo::TfmInfo(TInfoEditors editors)
    : TDialogWindow("fmInfo", "Информация о техническом плане"), editors_(std::move(editors))
{
    Bounds = {0, 0, 760, 600};
    auto& pages = AddAt<ui::TPageControl>(*this, "pcMain", {4, 4, 744, 528});
    std::vector<ui::TPage*> page;
    // The pages are added in kPages order, so page[i] below is the i-th entry of kPages.
    for (const auto& [name, caption] : kPages) page.push_back(&pages.AddPage(name, caption));
    BuildGeneralPage(*page[0]);
    BuildEngineerPage(*page[1]);
    BuildGeoPage(*page[2]);
    BuildListPage(*page[3], TInfoList::ilCS, 8, 480);
    BuildListPage(*page[4], TInfoList::ilOks, 8, 480);
    BuildConclusionPage(*page[5]);
    // The search edit sits above the document list, which is why that list starts at top 36 rather
    // than 8.
    auto& search = AddAt<ui::TEdit>(*page[6], "edDocSearch", {80, 8, 300, 21});
    search.Hint = "Поиск по наименованию, серии или номеру";
    AddLabel(*page[6], "llDocSearch", "Поиск", {8, 11, 70, 16});
    search.OnChange = [this] { edDocSearchChange(); };
    BuildListPage(*page[6], TInfoList::ilDocs, 36, 450);

    // Cancel lets the Escape key close the window too.
    AddAt<ui::TButton>(*this, "bbClose", {664, 540, 84, 25}, "Закрыть", ui::TModalResult::mrClose).Cancel = true;
    // This must come after every page is built, because BindControls looks each bound control up
    // by name and dereferences it.
    BindControls();
    OnShow = [this] { FormShow(); };
    OnClose = [this] { FormClose(); };
}

TfmInfo::~TfmInfo() = default;

void TfmInfo::BuildGeneralPage(ui::TPage& page)
{
    AddLabel(page, "llRegion", "Субъект РФ", {8, 12, 120, 16});
    AddAt<ui::TComboBox>(page, "cbRegion", {132, 8, 300, 21}).OnChange = [this] { ApplyRegionRule(); };
    AddLabel(page, "llTPType", "Технический план", {8, 40, 120, 16});
    AddAt<ui::TComboBox>(page, "cbTPType", {132, 36, 300, 21}).OnChange = [this] { cbTPTypeChange(); };
    AddLabel(page, "llApp", "Вид кад. работ", {8, 68, 120, 16});
    auto& app = AddAt<ui::TComboBox>(page, "cbApp", {132, 64, 400, 21});
    for (const auto& kind : WorkKinds()) app.AddItem(kind);
    app.OnChange = [this] {
        // The item index in WorkKinds is the stored value of Вид_заявления, and LoadTP selects the
        // item back by the same index. The order of WorkKinds therefore must not change.
        Guarded(Handle(), [&] { WriteTP("Вид_заявления", db::TValue(Get<ui::TComboBox>("cbApp").ItemIndex())); });
    };
    AddLabel(page, "llCause", "Вид (причина) кадастровых работ", {8, 96, 300, 16});
    AddAt<ui::TMemo>(page, "mmCause", {8, 114, 680, 80});
    auto& cause = AddAt<ui::TButton>(page, "sbCauseSpr", {696, 114, 28, 25}, "...");
    cause.Hint = "Выбрать из справочника";
    cause.OnClick = [this] { sbCauseSprClick(); };

    auto& contract = AddAt<ui::TComboBox>(page, "cbDogType", {8, 204, 300, 21}, false);
    for (const auto& kind : ContractKinds()) contract.AddItem(kind);
    contract.OnChange = [this] {
        Guarded(Handle(), [&] {
            auto& kinds = Get<ui::TComboBox>("cbDogType");
            // an emptied kind shows and stores the first one (choosing it comes back here)
            if (kinds.Text().empty() && !filling_) return kinds.SetItemIndex(0);
            // What is stored is ContractRule of the shown text, not the text itself.
            WriteTP("Тип_договора", db::TValue(ContractRule(kinds.Text())));
        });
    };
    AddLabel(page, "llDogNo", "№", {316, 208, 20, 16});
    AddAt<ui::TEdit>(page, "edDogNo", {336, 204, 150, 21});
    AddLabel(page, "llDogDate", "от", {494, 208, 20, 16});
    AddAt<ui::TDateEdit>(page, "dtDogDate", {516, 204, 100, 21});
    AddLabel(page, "llBuiltDate", "Дата подготовки технического плана", {8, 236, 250, 16});
    AddAt<ui::TDateEdit>(page, "dtBuiltDate", {260, 232, 100, 21});

    auto& clients = AddAt<ui::TGroupBox>(page, "gbClients", {8, 260, 720, 236});
    clients.Caption = "Заказчики кадастровых работ";
    BuildListPage(clients, TInfoList::ilClients, 20, 206);
}

void TfmInfo::BuildEngineerPage(ui::TPage& page)
{
    int top = 8;
    for (const auto& field : EngineerFields()) {
        // The label name replaces the two-letter prefix of the control name: "edCIPhone" gives
        // "llCIPhone".
        AddLabel(page, "ll" + std::string(field.Control.Name).substr(2), field.Label, {8, top + 4, 240, 16});
        const int height = field.Control.Kind == TBoundKind::bkMemo ? 36 : 21;
        const ui::TBounds bounds {252, top, field.Control.Kind == TBoundKind::bkDate ? 100 : 300, height};
        switch (field.Control.Kind) {
        case TBoundKind::bkEdit: AddAt<ui::TEdit>(page, field.Control.Name, bounds); break;
        case TBoundKind::bkMemo: AddAt<ui::TMemo>(page, field.Control.Name, bounds); break;
        case TBoundKind::bkDate: AddAt<ui::TDateEdit>(page, field.Control.Name, bounds); break;
        }
        if (*field.Note)
            AddLabel(page, "ll" + std::string(field.Control.Name).substr(2) + "Note", field.Note,
                     {560, top + 4, 170, 16});
        // The rows stack with a 6-pixel gap, so an edit row advances top by 27 and a memo row by
        // 42.
        top += height + 6;
    }
    // Placed below the last field, wherever the loop above left top.
    auto& pick = AddAt<ui::TButton>(page, "bbCISpr", {252, top + 4, 200, 25}, "Выбрать из справочника");
    pick.OnClick = [this] { bbCISprClick(); };
}

void TfmInfo::BuildGeoPage(ui::TPage& page)
{
    AddLabel(page, "llGeoDate", "Дата, на которую указано состояние геопунктов", {8, 12, 300, 16});
    AddAt<ui::TDateEdit>(page, "dtpGeoDate", {312, 8, 100, 21});
    auto& geos = AddAt<ui::TGroupBox>(page, "pnGeos", {8, 36, 720, 230});
    geos.Caption = "Сведения о пунктах геодезической сети";
    BuildListPage(geos, TInfoList::ilGeos, 20, 200);
    auto& devices = AddAt<ui::TGroupBox>(page, "pnDevs", {8, 272, 720, 220});
    devices.Caption = "Сведения о средствах измерений";
    BuildListPage(devices, TInfoList::ilDevs, 20, 190);
}

void TfmInfo::BuildListPage(ui::TControl& parent, TInfoList list, int top, int height)
{
    const TInfoListSpec& spec = Spec(list);
    // The grid sits 30 pixels below top so that the row of buttons fits above it, and its height
    // shrinks by the same amount.
    auto& grid = AddAt<ui::TGrid>(parent, spec.Grid, {8, top + 30, 700, height - 30});
    grid.Columns = spec.Columns;
    // A double-click acts like the button with tag 1, which edits the row in every list that has
    // one.
    grid.OnDblClick = [this, list] { ListButton(list, 1); };
    int left = 8;
    for (const auto& button : spec.Buttons) {
        auto& b = AddAt<ui::TButton>(parent, button.Name, {left, top, 25, 25}, "");
        b.Tag = button.Tag;
        b.Hint = button.Hint;
        // The tag is captured by value, so each button keeps its own action after the loop ends.
        b.OnClick = [this, list, tag = button.Tag] { ListButton(list, tag); };
        // The buttons are 25 pixels wide with a 2-pixel gap.
        left += 27;
    }
}

void TfmInfo::BuildConclusionPage(ui::TPage& page)
{
    AddAt<ui::TMemo>(page, "mmConclusion", {8, 38, 720, 450});
    const char* buttons[][3] = {{"sbCadResSpr", "Справочник", "Выбрать заключение из справочника"},
                                {"sbCadResSRO", "СРО", "Вставить наименование СРО"},
                                {"sbFormula", "Формулы", "Вставить формулы расчета точности"}};
    int left = 8;
    for (const auto& [name, caption, hint] : buttons) {
        auto& b = AddAt<ui::TButton>(page, name, {left, 8, 100, 25}, caption);
        b.Hint = hint;
        left += 108;
    }
    // The handlers are attached afterwards by name, because the loop above only places the
    // buttons.
    Get<ui::TButton>("sbCadResSpr").OnClick = [this] { sbCadResSprClick(); };
    Get<ui::TButton>("sbCadResSRO").OnClick = [this] { sbCadResSROClick(); };
    Get<ui::TButton>("sbFormula").OnClick = [this] { sbFormulaClick(); };
}

void TfmInfo::BindControls()
{
    // Binds the same set of controls that LoadTP fills, so whatever the window shows is also
    // written back.
    std::vector<TBoundControl> bound = PlainControls();
    for (const auto& field : EngineerFields()) bound.push_back(field.Control);
    for (const auto& control : bound) {
        const std::string column = control.Column;
        ui::TControl& target = *Find(control.Name);
        if (control.Kind == TBoundKind::bkDate) {
            // The control is captured by reference, and its column is captured by value.
            target.OnChange = [this, &target, column] {
                // A date control stores StoredDate of its date rather than the text shown.
                Guarded(Handle(), [&] { WriteTP(column, StoredDate(static_cast<ui::TDateEdit&>(target).Date())); });
            };
        } else {
            target.OnChange = [this, &target, column] {
                // Every control that is not a date, memos included, is read through TEdit and
                // stored as text.
                Guarded(Handle(), [&] { WriteTP(column, db::TValue(static_cast<ui::TEdit&>(target).Text())); });
            };
        }
    }
}

// ---- show and close ---------------------------------------------------------------------------

void TfmInfo::FormShow()
{
    Guarded(Handle(), [&] {
        // The reference database sits in AppPath, and the project database sits in PrjPath.
        conSpr_ = std::make_unique<db::TDatabase>(ConnectionString(AppPath, kRefDatabase));
        con_ = std::make_unique<db::TDatabase>(ConnectionString(PrjPath, kPrjDatabase));
        qTP_ = std::make_unique<db::TDataset>(*con_, "Select Top 1 * From TP");
        // Without a TP row, the window opens no lists and binds nothing. The error goes to
        // Guarded.
        if (qTP_->IsEmpty()) throw TError("В базе технического плана нет записи о техническом плане (таблица TP).");

        auto& regions = Get<ui::TComboBox>("cbRegion");
        auto& types = Get<ui::TComboBox>("cbTPType");
        // While the combo boxes and controls are filled, their OnChange handlers must not write
        // back into TP.
        filling_ = true;
        regions.Clear();
        regionIds_.clear();
        for (const auto& row : QueryRows(*conSpr_, "Select ID, Content From dRegionsRF Where Used=True Order By ID")) {
            regions.AddItem(row[0] + " - " + row[1]);
            // regionIds_ runs parallel to the items, so item i shows the region whose code is
            // regionIds_[i]. Only regions marked Used are listed.
            regionIds_.push_back(row[0]);
        }
        types.Clear();
        for (const auto& item : LookupItems(*con_, "d_TPTypes", "Content"))
            types.AddItem(item.Text, static_cast<int>(item.Id.AsInteger()));
        LoadTP();
        filling_ = false;

        // This runs after filling_ is cleared, so it can correct the selection and store SRF.
        ApplyRegionRule();
        // TPType is cached for ExpandCause and EditObject.
        TPType = static_cast<int>(qTP_->FieldByName("Тип").AsInteger());
        const std::string contract = qTP_->FieldByName("Тип_договора").AsString();
        // A stored contract kind that ContractRule would change is written back in its normalised
        // form.
        if (ContractRule(contract) != contract) WriteTP("Тип_договора", db::TValue(ContractRule(contract)));

        // The first pass creates each list's dataset and grid source.
        for (const auto& spec : ListSpecs()) OpenList(spec.List, 0);

        // An empty date of the geodetic points is stamped with the current time. The control is
        // then refilled under filling_, so its own change handler does not write the value again.
        if (qTP_->FieldByName("Дата_геопунктов").IsNull()) {
            WriteTP("Дата_геопунктов", db::TValue(NowText()));
            filling_ = true;
            ShowDate(Get<ui::TDateEdit>("dtpGeoDate"), qTP_->FieldByName("Дата_геопунктов").Value());
            filling_ = false;
        }
        ShowPage(0);
        if (MI) CreateTPWindow(*MI, 0);
    });
    // Cleared again outside Guarded, so an error thrown while filling_ was set cannot leave writes
    // switched off.
    filling_ = false;
}

void TfmInfo::FormClose()
{
    Guarded(Handle(), [&] {
        // The position of an entry in lists_ is its TInfoList value, as computed by the pointer
        // difference.
        for (auto& list : lists_)
            if (list.Rows && list.Rows->Active()) PostPending(static_cast<TInfoList>(&list - lists_.data()));
        // A TP edit still open is saved as well. A failure is reported by Guarded, and the
        // teardown below still runs.
        if (qTP_ && qTP_->Active() && qTP_->State() != db::TDatasetState::dsBrowse) qTP_->Post();
    });
    // Grids are unbound before their sources go, datasets go before the connections they use, and
    // the reference connection goes last.
    for (const auto& spec : ListSpecs()) Get<ui::TGrid>(spec.Grid).Bind(nullptr);
    for (auto& list : lists_) {
        list.Source.reset();
        list.Rows.reset();
    }
    qTP_.reset();
    con_.reset();
    conSpr_.reset();
}

// This is null until OpenList has run for the list.
db::TDataset* TfmInfo::Rows(TInfoList list) const { return List(list).Rows.get(); }

void TfmInfo::ShowPage(int index) { ShowMainPage(*this, index); }

// ---- the TP row ---------------------------------------------------------------------------------

void TfmInfo::LoadTP()
{
    // The previous value is restored at the end, so a caller that is already filling stays
    // filling.
    const bool wasFilling = filling_;
    filling_ = true;
    std::vector<TBoundControl> bound = PlainControls();
    for (const auto& field : EngineerFields()) bound.push_back(field.Control);
    for (const auto& control : bound) {
        const db::TValue& value = qTP_->FieldByName(control.Column).Value();
        if (control.Kind == TBoundKind::bkDate) ShowDate(Get<ui::TDateEdit>(control.Name), value);
        else Get<ui::TEdit>(control.Name).SetText(value.AsString());
    }
    auto& types = Get<ui::TComboBox>("cbTPType");
    const int type = static_cast<int>(qTP_->FieldByName("Тип").AsInteger());
    // No item is selected when no item's data equals the stored type.
    types.SetItemIndex(-1);
    for (size_t i = 0; i < types.Items.size(); ++i)
        if (types.Items[i].Data == type) types.SetItemIndex(static_cast<int>(i));
    Get<ui::TComboBox>("cbApp").SetItemIndex(static_cast<int>(qTP_->FieldByName("Вид_заявления").AsInteger()));
    // The stored contract kind is shown in the form ContractRule gives it.
    Get<ui::TComboBox>("cbDogType").SetValueText(ContractRule(qTP_->FieldByName("Тип_договора").AsString()));
    const std::string srf = qTP_->FieldByName("SRF").AsString();
    const auto found = std::find(regionIds_.begin(), regionIds_.end(), srf);
    Get<ui::TComboBox>("cbRegion")
        .SetItemIndex(found == regionIds_.end() ? -1 : static_cast<int>(found - regionIds_.begin()));
    filling_ = wasFilling;
}

void TfmInfo::WriteTP(const std::string& column, const db::TValue& value)
{
    // Writes are ignored while the controls are being filled, and before FormShow opens the row or
    // after FormClose releases it.
    if (filling_ || !qTP_ || !qTP_->Active()) return;
    try {
        // Each value is posted at once, so every change of a control is saved on its own.
        if (qTP_->State() == db::TDatasetState::dsBrowse) qTP_->Edit();
        qTP_->FieldByName(column).SetValue(value);
        qTP_->Post();
    } catch (...) {
        // Cancelling also drops anything else left unposted in the row. The error is rethrown so
        // that Guarded reports it.
        qTP_->Cancel();
        throw;
    }
}

void TfmInfo::ApplyRegionRule()
{
    if (filling_) return;
    Guarded(Handle(), [&] {
        auto& regions = Get<ui::TComboBox>("cbRegion");
        const int chosen = regions.ItemIndex();
        const TRegionChoice choice =
            RegionRule(regionIds_, chosen >= 0 ? regionIds_[static_cast<size_t>(chosen)] : std::string());
        if (choice.Index < 0) return;
        if (chosen != choice.Index) {
            // The selection is corrected under filling_ so that the combo box's OnChange does not
            // call this rule again.
            filling_ = true;
            regions.SetItemIndex(choice.Index);
            filling_ = false;
        }
        // SRF is written only when it differs, to avoid a needless post.
        if (qTP_ && qTP_->FieldByName("SRF").AsString() != choice.Code) WriteTP("SRF", db::TValue(choice.Code));
    });
}

void TfmInfo::cbTPTypeChange()
{
    if (filling_) return;
    Guarded(Handle(), [&] {
        // The type ID is read from the item data, and -1 means nothing is selected, so nothing is
        // stored.
        const int type = Get<ui::TComboBox>("cbTPType").SelectedData(-1);
        if (type < 0) return;
        WriteTP("Тип", db::TValue(type));
        // TPType changes only after the write has succeeded.
        TPType = type;
    });
}

// ---- lists ----------------------------------------------------------------------------------------

void TfmInfo::OpenList(TInfoList list, std::int64_t key)
{
    TListRows& rows = List(list);
    auto& grid = Get<ui::TGrid>(Spec(list).Grid);
    if (!rows.Rows) {
        rows.Rows = std::make_unique<db::TDataset>(*con_, Spec(list).Sql);
        rows.Source = std::make_unique<TDatasetGridSource>(*rows.Rows);
    } else {
        // Later calls requery the same dataset, so the grid source keeps pointing at it.
        rows.Rows->Requery();
    }
    // A key of 0 leaves the cursor wherever opening or requerying put it.
    if (key != 0) rows.Rows->Locate("ID", db::TValue(key));
    grid.Bind(rows.Source.get());
}

std::int64_t TfmInfo::CurrentKey(TInfoList list) const
{
    const db::TDataset* rows = List(list).Rows.get();
    // 0 stands for "no row", and MoveRow and EditByKey's reopening rely on it.
    if (!rows || !rows->Active() || rows->IsEmpty()) return 0;
    // FieldByName is not const, although reading the key changes nothing visible.
    return const_cast<db::TDataset*>(rows)->FieldByName("ID").AsInteger();
}

std::vector<std::int64_t> TfmInfo::ShownKeys(TInfoList list)
{
    db::TDataset& rows = *List(list).Rows;
    std::vector<std::int64_t> keys;
    // Walks the dataset, moving its cursor to the end. The keys come in shown order, which is Nn
    // and then ID for the ordered lists.
    for (rows.First(); !rows.Eof(); rows.Next()) keys.push_back(rows.FieldByName("ID").AsInteger());
    return keys;
}

void TfmInfo::PostPending(TInfoList list)
{
    db::TDataset& rows = *List(list).Rows;
    // Only a row that is being edited or inserted is posted; browse leaves the row as it is.
    if (rows.State() == db::TDatasetState::dsEdit || rows.State() == db::TDatasetState::dsInsert) rows.Post();
}

void TfmInfo::MoveRow(TInfoList list, int step)
{
    const std::int64_t key = CurrentKey(list);
    if (key == 0) return;
    const std::vector<std::int64_t> keys = ShownKeys(list);
    // MoveListRow receives the shown order and a step of -1 for up or +1 for down, and the list is
    // reopened on the row that moved.
    MoveListRow(*con_, Spec(list).Table, keys, key, step);
    OpenList(list, key);
}

void TfmInfo::ListButton(TInfoList list, int tag)
{
    // Clicks are ignored before FormShow has opened the connection and the list.
    if (!con_ || !List(list).Rows) return;
    Guarded(Handle(), [&] {
        switch (list) {
        case TInfoList::ilClients: ClientAction(tag); break;
        case TInfoList::ilDocs: DocAction(tag); break;
        case TInfoList::ilGeos: GeoAction(tag); break;
        case TInfoList::ilDevs: DeviceAction(tag); break;
        case TInfoList::ilCS: CoordSysAction(tag); break;
        case TInfoList::ilOks: OksAction(tag); break;
        }
    });
}

void TfmInfo::EditByKey(TInfoList list, bool edit, const std::function<bool(std::string& id)>& run)
{
    // Editing an empty list does nothing.
    if (edit && List(list).Rows->IsEmpty()) return;
    // The editor receives "" for a new row or the current key as text. Whatever it leaves in id,
    // once trimmed and parsed, chooses the row to reopen on: " 42" reopens on 42, and text that
    // does not parse gives 0.
    std::string id = edit ? std::to_string(CurrentKey(list)) : std::string();
    if (run(id)) OpenList(list, os::ParseNumber<std::int64_t>(os::TrimView(id)).value_or(0));
}

void TfmInfo::ClientAction(int tag)
{
    constexpr TInfoList list = TInfoList::ilClients;
    switch (tag) {
    case 0:
    case 1:
        if (!Installed(Handle(), editors_.EditClient, kNoClientEditor)) return;
        EditByKey(list, tag == 1,
                  [&](std::string& id) { return editors_.EditClient(Handle(), *con_, *conSpr_, id, WinScale); });
        break;
    case 2:
        if (List(list).Rows->IsEmpty() || !Ask(Handle(), kAskDeleteRow)) return;
        DeleteClient(CurrentKey(list));
        OpenList(list, 0);
        break;
    case 3:
    case 4: MoveRow(list, tag == 3 ? -1 : 1); break;
    case 5:
        if (!Installed(Handle(), editors_.PickFromSpr, kNoPicker)) return;
        // PickClient answers 0 when the picker was cancelled, and the list then stays as it is.
        if (const std::int64_t key = PickClient()) OpenList(list, key);
        break;
    default: break;
    }
}

void TfmInfo::DeleteClient(std::int64_t key)
{
    // The linked address and document IDs are read before the customer row is deleted, because
    // afterwards there is nothing to read them from.
    db::TDataset client(*con_,
                        "Select Person_Location_ID, Person_Document_ID, Organization_Location_ID From Clients "
                        "Where ID = :ID",
                        {{"ID", db::TValue(key)}});
    // The deletion and the cleanup of the linked rows are committed together.
    db::TTransaction transaction(*con_);
    con_->Execute("Delete From Clients Where ID = :ID", {{"ID", db::TValue(key)}});
    // the customer's own address and identity document go with it, unless another row uses them
    if (!client.IsEmpty()) {
        DeleteIfUnreferenced(*con_, TSharedRow::srLocation, client.FieldByName("Person_Location_ID").Value());
        DeleteIfUnreferenced(*con_, TSharedRow::srLocation, client.FieldByName("Organization_Location_ID").Value());
        DeleteIfUnreferenced(*con_, TSharedRow::srDocument, client.FieldByName("Person_Document_ID").Value());
    }
    transaction.Commit();
}

std::int64_t TfmInfo::PickClient()
{
    db::TDataset& rows = *List(TInfoList::ilClients).Rows;
    // A pending edit is posted before Insert starts a new row in the same dataset.
    PostPending(TInfoList::ilClients);
    // pmFieldsByIndex copies reference columns by position into the fields listed in
    // request.Fields.
    TSprPickRequest request =
        PickRequestOf(*this, conSpr_.get(), TSprPickMode::pmFieldsByIndex, "Заказчики_ТП", rows);
    std::vector<std::string> sources;
    for (const auto& [field, source] : CustomerColumns()) {
        request.Fields.push_back(field);
        sources.push_back(source);
    }
    // Positions are computed before Insert, so a missing column fails without leaving a half-made
    // row.
    request.Positions = ColumnPositions(*conSpr_, request.Table, sources);
    rows.Insert();
    try {
        if (!editors_.PickFromSpr(Handle(), request)) {
            rows.Cancel();
            return 0;
        }
        // Nn from NextNn for the new customer.
        rows.FieldByName("Nn").SetValue(db::TValue(NextNn(*con_, "Clients")));
        // The result of Post is answered as the key of the new customer.
        return rows.Post();
    } catch (...) {
        // Any failure, the picker's included, cancels the inserted row.
        rows.Cancel();
        throw;
    }
}

void TfmInfo::DocAction(int tag)
{
    constexpr TInfoList list = TInfoList::ilDocs;
    db::TDataset& rows = *List(list).Rows;
    // Marks are cleared for every action except deletion, so a multiple selection only ever
    // applies to deleting.
    if (tag != 2) Get<ui::TGrid>(Spec(list).Grid).MarkedRows.clear();
    switch (tag) {
    case 0:
    case 1:
        if (!Installed(Handle(), editors_.EditBasicDocument, kNoDocumentEditor)) return;
        EditByKey(list, tag == 1,
                  [&](std::string& id) { return editors_.EditBasicDocument(Handle(), *con_, *conSpr_, id, WinScale); });
        break;
    case 2: DeleteDocuments(); break;
    case 3:
    case 4: MoveRow(list, tag == 3 ? -1 : 1); break;
    case 5:
        if (!Installed(Handle(), editors_.StockBasicDocuments, kNoStockDocuments)) return;
        if (editors_.StockBasicDocuments(Handle(), *conSpr_, *con_, WinScale)) {
            OpenList(list, 0);
            // Documents taken from the stock list are shown with the cursor on the last row.
            rows.Last();
        }
        break;
    default: break;
    }
}

void TfmInfo::DeleteDocuments()
{
    constexpr TInfoList list = TInfoList::ilDocs;
    db::TDataset& rows = *List(list).Rows;
    const auto& grid = Get<ui::TGrid>(Spec(list).Grid);
    if (rows.IsEmpty()) return;
    std::set<int> marked = grid.MarkedRows;
    // Zero or one marked rows means the current row alone. Marks {2, 5} delete two rows, and the
    // question is then asked in the plural.
    if (marked.size() <= 1) marked = {grid.CurrentRow()};
    const bool one = marked.size() == 1;
    if (!Ask(Handle(),
             std::string("Вы действительно хотите удалить ") + (one ? "выбранную строку?" : "выбранные строки?")))
        return;
    std::vector<std::pair<std::int64_t, db::TValue>> entries;
    for (const int row : marked) {
        // Rows outside the dataset are skipped. SetRecNo counts from 1, hence row + 1.
        if (row < 0 || row >= rows.RecordCount()) continue;
        rows.SetRecNo(row + 1);
        // Keys are collected first, because deleting during the walk would shift the record
        // numbers.
        entries.emplace_back(rows.FieldByName("ID").AsInteger(), rows.FieldByName("Document_ID").Value());
    }
    // a document goes with its entry unless another row (a customer, an address, ...) uses it
    db::TTransaction transaction(*con_);
    for (const auto& [key, document] : entries) {
        con_->Execute("Delete From Basic_Documents Where ID = :ID", {{"ID", db::TValue(key)}});
        DeleteIfUnreferenced(*con_, TSharedRow::srDocument, document);
    }
    transaction.Commit();
    OpenList(list, 0);
}

void TfmInfo::MirrorCurrentGeoPoint()
{
    db::TDataset& rows = *List(TInfoList::ilGeos).Rows;
    // Needs the map and a current row, and does nothing without them.
    if (!MI || rows.IsEmpty()) return;
    MI->ErrorState(false, "");
    MirrorGeoPoint(*MI, GeoPointOf(rows));
}

bool TfmInfo::PickRows(TInfoList list, const std::string& table)
{
    if (!Installed(Handle(), editors_.PickFromSpr, kNoPicker)) return false;
    // A pending edit is posted before the picker appends rows to the dataset.
    PostPending(list);
    return editors_.PickFromSpr(
        Handle(), PickRequestOf(*this, conSpr_.get(), TSprPickMode::pmAppendRows, table, *List(list).Rows));
}

void TfmInfo::GeoAction(int tag)
{
    constexpr TInfoList list = TInfoList::ilGeos;
    db::TDataset& rows = *List(list).Rows;
    switch (tag) {
    case 0:
    case 1: {
        if (!Installed(Handle(), editors_.EditRow, kNoRowEditor)) return;
        if (tag == 1 && rows.IsEmpty()) return;
        // When the editor answers false, nothing is mirrored and the list is not reopened.
        if (!editors_.EditRow(Handle(), MI.get(), *con_, "Геопункты", rows, tag == 1, WinScale)) return;
        // The key is read before mirroring, so the list can be reopened on the same row.
        const std::int64_t key = CurrentKey(list);
        MirrorCurrentGeoPoint();
        OpenList(list, key); // the kind's name is a column of the statement, not of the row edited
        break;
    }
    case 2: {
        if (rows.IsEmpty() || !Ask(Handle(), kAskDeleteRow)) return;
        const std::int64_t key = CurrentKey(list);
        if (MI) {
            MI->ErrorState(false, "");
            // The map point is removed first; when that fails the row is kept and the error names
            // the map table.
            if (!RemoveGeoPoint(*MI, key))
                throw TError("Пункт не удален: его точку на карте (таблица " + std::string(kGeoPointsTable) +
                             ") удалить не удалось.");
        }
        rows.Delete();
        break;
    }
    case 3: {
        std::set<std::int64_t> before;
        for (const auto key : ShownKeys(list)) before.insert(key);
        // Keys shown before the pick tell the rows it appended apart from the old ones.
        if (!PickRows(list, "Геопункты")) {
            // The list is reopened whichever way the picker ended.
            OpenList(list, 0);
            return;
        }
        OpenList(list, 0);
        // every point added is drawn as if it had been saved one by one
        for (rows.First(); !rows.Eof(); rows.Next())
            if (!before.count(rows.FieldByName("ID").AsInteger())) MirrorCurrentGeoPoint();
        // The cursor returns to the first row, because the walk above left it at the end.
        rows.First();
        break;
    }
    default: break;
    }
}

void TfmInfo::DeviceAction(int tag)
{
    constexpr TInfoList list = TInfoList::ilDevs;
    db::TDataset& rows = *List(list).Rows;
    switch (tag) {
    case 0:
    case 1:
        if (!Installed(Handle(), editors_.EditRow, kNoRowEditor)) return;
        if (tag == 1 && rows.IsEmpty()) return;
        // The editor's answer is not used here, and the list is not reopened.
        editors_.EditRow(Handle(), MI.get(), *con_, "Средства_измерения", rows, tag == 1, WinScale);
        break;
    case 2:
        if (rows.IsEmpty() || !Ask(Handle(), kAskDeleteRow)) return;
        rows.Delete();
        break;
    case 3:
        // The list is reopened whether or not the picker appended rows.
        PickRows(list, "Средства_измерения");
        OpenList(list, 0);
        break;
    default: break;
    }
}

void TfmInfo::CoordSysAction(int tag)
{
    constexpr TInfoList list = TInfoList::ilCS;
    db::TDataset& rows = *List(list).Rows;
    switch (tag) {
    case 0:
    case 1:
        if (!Installed(Handle(), editors_.EditCoordSys, kNoCoordSysEditor)) return;
        if (tag == 1 && rows.IsEmpty()) return;
        editors_.EditCoordSys(Handle(), MI.get(), *conSpr_, rows, tag == 1, WinScale);
        break;
    case 2:
        if (rows.IsEmpty() || !Ask(Handle(), "Вы действительно хотите удалить систему координат?")) return;
        rows.Delete();
        break;
    case 5:
        if (!Installed(Handle(), editors_.ChooseCoordSystems, kNoCoordSysList)) return;
        PostPending(list);
        // The chooser receives the region code stored in SRF.
        if (editors_.ChooseCoordSystems(Handle(), MI.get(), *con_, *conSpr_, qTP_->FieldByName("SRF").AsString(),
                                        WinScale)) {
            OpenList(list, 0);
            rows.Last();
        }
        break;
    default: break;
    }
}

void TfmInfo::OksAction(int tag)
{
    constexpr TInfoList list = TInfoList::ilOks;
    db::TDataset& rows = *List(list).Rows;
    switch (tag) {
    case 0:
    case 1: {
        if (!Installed(Handle(), editors_.EditObject, kNoObjectEditor)) return;
        if (tag == 1 && rows.IsEmpty()) return;
        // 0 asks the editor for a new object; otherwise the current object's key is passed.
        int id = tag == 0 ? 0 : static_cast<int>(CurrentKey(list));
        editors_.EditObject(Handle(), MI.get(), *con_, *conSpr_, AppPath, PrjPath, TPType,
                            static_cast<int>(qTP_->FieldByName("Вид_заявления").AsInteger()), id, WinScale);
        OpenList(list, id);
        break;
    }
    case 2: {
        if (rows.IsEmpty() || !Ask(Handle(), "Вы действительно хотите удалить выбранный объект недвижимости?")) return;
        // Deletion needs the map, because DeleteOks receives it along with the connection.
        if (!MI) throw TError("Объект недвижимости не удален: карта проекта недоступна.");
        DeleteOks(*con_, *MI, CurrentKey(list));
        OpenList(list, 0);
        break;
    }
    case 3:
    case 4: MoveRow(list, tag == 3 ? -1 : 1); break;
    case 5: {
        if (rows.IsEmpty()) return;
        const std::int64_t source = CurrentKey(list);
        std::int64_t copy = 0;
        try {
            copy = CopyOks(*con_, source);
        } catch (const std::exception& e) {
            // On failure the list is reopened on the source object before the error is reported
            // with the cause's text.
            OpenList(list, source);
            throw TError(std::string("Объект недвижимости не скопирован: ") + e.what());
        }
        OpenList(list, copy);
        break;
    }
    default: break;
    }
}

// ---- texts of the TP row ----------------------------------------------------------------------------

bool TfmInfo::PickIntoTP(TSprPickMode mode, const std::string& table, const std::vector<std::string>& fields,
                         const std::vector<int>& positions)
{
    if (!con_ || !qTP_) return false;
    if (!Installed(Handle(), editors_.PickFromSpr, kNoPicker)) return false;
    // Any open edit is saved first, and then the row enters edit so the picker writes straight
    // into it.
    if (qTP_->State() != db::TDatasetState::dsBrowse) qTP_->Post();
    qTP_->Edit();
    TSprPickRequest request = PickRequestOf(*this, conSpr_.get(), mode, table, *qTP_);
    request.Fields = fields;
    request.Positions = positions;
    try {
        // On true the row is left in edit, and the caller must post it.
        if (editors_.PickFromSpr(Handle(), request)) return true;
    } catch (...) {
        qTP_->Cancel();
        throw;
    }
    // When the picker is cancelled the row returns to its stored values.
    qTP_->Cancel();
    return false;
}

std::string TfmInfo::ExpandCause(const std::string& text)
{
    TCauseValues values;
    // The plan kind is the Title of the current TPType, in lower case.
    values.PlanKind = os::LowerCase(LookupValue(*con_, "d_TPTypes", "Title", "ID", db::TValue(TPType)));
    db::TDataset& objects = *List(TInfoList::ilOks).Rows;
    values.ObjectCount = objects.RecordCount();
    // The address starts out present but empty, and stays so when the object has no location. It
    // becomes nullopt only when a location exists and AddressText is not installed.
    values.Address = std::string();
    // Every value apart from the plan kind and the count comes from the row under the cursor of
    // the object list, and only when that list has rows.
    if (!objects.IsEmpty()) {
        const db::TValue id(objects.FieldByName("ID").AsInteger());
        const db::TParams key {{"OKS_ID", id}};
        const std::string location =
            con_->Scalar("Select Top 1 Location_ID From OKSLocations Where OKS_ID = :OKS_ID Order By Nn, ID", key)
                .AsString();
        if (!location.empty())
            values.Address =
                editors_.AddressText ? std::optional(editors_.AddressText(*con_, *conSpr_, location)) : std::nullopt;
        values.Method = LookupValue(*con_, "d_OKSMethods", "Content", "ID", objects.FieldByName("Method").Value());
        for (const auto& row : QueryRows(
                 *con_, "Select Cadastral_Number From OKSPrevNumbers Where OKS_ID = :OKS_ID Order By Nn, ID", key))
            values.PrevNumbers.push_back(row[0]);
        values.CadastralNumber = objects.FieldByName("Cadastral_Number").AsString();
        const auto parts = QueryRows(*con_, "Select Number From OKSSub Where OKS_ID = :OKS_ID Order By Nn, ID", key);
        // Only the first part's number is used, and "" when the object has none.
        values.PartNumber = parts.empty() ? std::string() : parts[0][0];
        values.PremisesCount =
            static_cast<int>(con_->Scalar("Select Count(*) From Flats Where OKS_ID = :OKS_ID", key).AsInteger());
    }
    const std::string expanded = ExpandCauseTemplate(text, values);
    // The message appears only when the address could not be built and the expanded text still
    // holds %oks_addr.
    if (!values.Address && expanded.find("%oks_addr") != std::string::npos)
        ShowMessage(Handle(), "Вместо %oks_addr адрес объекта не подставлен: составление текста адреса не установлено.",
                    kCaptionInfo);
    return expanded;
}

void TfmInfo::sbCauseSprClick()
{
    Guarded(Handle(), [&] {
        // Only the Content column of the reference book is copied, into Описание_КР by position.
        const auto positions = ColumnPositions(*conSpr_, "dCadastralContents", {"Content"});
        if (!PickIntoTP(TSprPickMode::pmFieldsByIndex, "dCadastralContents", {"Описание_КР"}, positions)) return;
        try {
            auto& field = qTP_->FieldByName("Описание_КР");
            // The picked template is expanded in place and saved, and a failure cancels the edit.
            field.SetValue(db::TValue(ExpandCause(field.AsString())));
            qTP_->Post();
        } catch (...) {
            qTP_->Cancel();
            throw;
        }
        // The controls are refilled, because these writes went around them.
        LoadTP();
    });
}

void TfmInfo::bbCISprClick()
{
    Guarded(Handle(), [&] {
        std::vector<std::string> fields;
        for (const auto& field : EngineerFields()) fields.emplace_back(field.Control.Column);
        // The picker fills by name every column of the engineer page.
        if (!PickIntoTP(TSprPickMode::pmFieldsByName, "Кадастровые_инженеры", fields, {})) return;
        qTP_->Post();
        LoadTP();
    });
}

void TfmInfo::sbCadResSprClick()
{
    Guarded(Handle(), [&] {
        if (!PickIntoTP(TSprPickMode::pmFieldsByName, "Заключения_КИ", {"Заключение_КИ"}, {})) return;
        qTP_->Post();
        LoadTP();
    });
}

void TfmInfo::sbCadResSROClick()
{
    Guarded(Handle(), [&] {
        if (!qTP_) return;
        // The text inserted is the SRO name stored in TP, followed by ".\r\n". An empty name
        // inserts nothing.
        const std::string sro = qTP_->FieldByName("КИ_СРО").AsString();
        if (sro.empty()) return;
        Get<ui::TMemo>("mmConclusion").InsertAtCursor(sro + ".\r\n");
    });
}

void TfmInfo::sbFormulaClick()
{
    Guarded(Handle(), [&] {
        // A cancelled window answers "", and then nothing is inserted.
        const std::string formulas = RunFormulas(Handle(), WinScale);
        if (!formulas.empty()) Get<ui::TMemo>("mmConclusion").InsertAtCursor(formulas + "\r\n");
    });
}

void TfmInfo::edDocSearchChange()
{
    Guarded(Handle(), [&] {
        db::TDataset* rows = List(TInfoList::ilDocs).Rows.get();
        const std::string text = Get<ui::TEdit>("edDocSearch").Text();
        if (!rows || text.empty()) return;
        const db::TLocateOptions options {true, true};
        // The fields are tried in this order, and the search stops at the first match. With no
        // match the cursor stays where it was.
        for (const char* field : {"NameDoc", "Series", "Number"})
            if (rows->Locate(field, db::TValue(text), options)) return;
    });
}

// ---- the export ---------------------------------------------------------------------------------------

void RunInfoDialog(std::shared_ptr<mapengine::IMapInfoApp> mapInfo, ui::TWindowHandle parent,
                   const std::string& appPath, const std::string& prjPath, const TInfoEditors& editors)
{
    TFrameSteps steps;
    steps.CloseDesignConnections = true;
    steps.Folders = TFolderCase::fcLowerCased;
    steps.Log = TFrameLog {"InfoDialog", 2, true};
    // The factory builds the window from a copy of editors, because TfmInfo takes TInfoEditors by
    // value.
    RunDialogFrame(parent, std::move(mapInfo), appPath, prjPath, steps,
                   [&] { return std::make_unique<TfmInfo>(editors); });
}

} // namespace vardel
