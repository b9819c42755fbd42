// The viewer and its options window, driven as a user drives them.
#include "ImportFixture.h"

#include "common/u_config.h"
#include "data/DictionaryImport.h"
#include "import/f_import.h"
#include "platform/db/Database.h"
#include "platform/os/Encoding.h"
#include "platform/ui/ListControls.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

namespace vardel::test {
namespace {

namespace fs = std::filesystem;

fs::path Sample(const std::string& name) { return SharedDir() / "samples" / "extracts" / name; }

class ViewerTest : public TImportFixture {
protected:
    // Scripts what a user does to import the sample `file` into emptied layers: opens it, chooses
    // `chosen` in the tree (nothing when empty), presses "Импорт в MapInfo", sets `options` in the
    // options window and presses "&Импорт".
    void ScriptImport(const std::string& file, const std::string& chosen = "",
                      const std::vector<std::pair<std::string, std::string>>& options = {})
    {
        ClearLayers();
        Ui->Messages.clear();
        Ui->Click("sbOpen");
        Ui->AnswerFile(Sample(file).string());
        if (!chosen.empty()) Ui->Set("tvContent", chosen);
        Ui->Click("sbImport");
        for (const auto& [name, value] : options) Ui->Set(name, value);
        Ui->Click("bbImport");
    }

    // Shows the viewer over the project's engine; `shown` runs once it is up, before the script,
    // `closed` once the script has closed it.
    void Show(const std::function<void(TfmImport&)>& shown, const std::function<void(TfmImport&)>& closed = {})
    {
        TfmImport viewer;
        viewer.AppPath = App;
        viewer.MI = std::make_unique<TMapInfo>(Engine, App);
        const auto show = viewer.OnShow;
        viewer.OnShow = [&] {
            show();
            shown(viewer);
        };
        viewer.ShowModal();
        Result = viewer.Result();
        if (closed) closed(viewer);
    }
    TImportResult Result;
};

} // namespace

TEST_F(ViewerTest, BrokenAndRefusedFilesAreReportedAndLeaveNothingToImport)
{
    const fs::path broken = Folder.Path() / "обрезан.xml";
    WriteText(broken, "<KPT><CadastralBlocks><CadastralBlock CadastralNumber=\"1:2:3\">");
    const fs::path outdated = Folder.Path() / "старый.xml";
    WriteText(outdated, "<KPT Version=\"10\"><CadastralBlock CadastralNumber=\"1:2:3\"/></KPT>");
    const struct {
        fs::path File;
        const char* Start;
        const char* Caption;
    } cases[] = {{broken, "Файл \"обрезан.xml\" не является XML-документом", "Ошибка"},
                 {outdated, "Выбранный КПТ является устаревшим.", "Предупреждение"}};
    for (const auto& c : cases) {
        Ui->Messages.clear();
        Show([&](TfmImport& viewer) {
            viewer.OpenFile(c.File.string());
            EXPECT_FALSE(viewer.Get<ui::TButton>("sbImport").Enabled);
            EXPECT_TRUE(viewer.Tree().Sections[csParcels].empty());
        });
        ASSERT_EQ(Ui->Messages.size(), 1u) << c.File;
        EXPECT_EQ(Ui->Messages[0].Text.rfind(c.Start, 0), 0u) << Ui->Messages[0].Text;
        EXPECT_EQ(Ui->Messages[0].Caption, c.Caption);
    }
}

TEST_F(ViewerTest, HeaderTreeDetailsAndFilterOfARealPlan)
{
    VARDEL_REQUIRE_SHARED("samples/extracts/kpt10_21_02_010107.xml");
    Show([&](TfmImport& viewer) {
        viewer.OpenFile(Sample("kpt10_21_02_010107.xml").string());
        EXPECT_EQ(viewer.Get<ui::TLabel>("llType").Caption, "Тип файла:  План территории");
        EXPECT_EQ(viewer.Get<ui::TLabel>("llName").Caption, "Имя файла:  kpt10_21_02_010107.xml");
        EXPECT_TRUE(viewer.Get<ui::TButton>("sbImport").Enabled);
        auto& tree = viewer.Get<ui::TTreeView>("tvContent");
        ASSERT_EQ(tree.Roots().size(), 1u);
        EXPECT_EQ(tree.Roots()[0]->Children.size(), 8u);
        EXPECT_EQ(tree.Roots()[0]->Children[0]->Children.size(), 12u);
        EXPECT_EQ(viewer.NodeColor(*tree.Roots()[0]->Children[0]), 0x000080u);

        const auto& parcels = tree.Roots()[0]->Children[0]->Children;
        const auto& bare = *parcels[0];   // 21:02:010107:1 has no contour
        EXPECT_EQ(viewer.NodeColor(bare), 0x000000u);
        const auto& first =
            **std::find_if(parcels.begin(), parcels.end(), [](const auto& n) { return n->Text[0] == ' '; });
        tree.Select(const_cast<ui::TTreeView::TNode*>(&first));
        EXPECT_TRUE(viewer.Get<ui::TPanel>("pnParcel").Visible);
        ASSERT_FALSE(viewer.Details().empty());
        EXPECT_EQ(" " + viewer.Details()[0].Value + " ", first.Text);
        EXPECT_EQ(viewer.Get<ui::TEdit>("edParcel1").Text(), viewer.Details()[0].Value);
        EXPECT_EQ(viewer.NodeColor(first), 0x008000u);

        viewer.Get<ui::TEdit>("edFilter").SetText("21:02:010107:1");
        viewer.ApplyFilter();
        EXPECT_LT(viewer.Tree().Sections[csParcels].size(), 12u);
        EXPECT_FALSE(viewer.Tree().Sections[csParcels].empty());
        viewer.ClearFilter();
        EXPECT_EQ(viewer.Tree().Sections[csParcels].size(), 12u);
        EXPECT_EQ(viewer.Get<ui::TEdit>("edFilter").Text(), "21:02:010107:1");
    });
}

TEST_F(ViewerTest, OptionsFollowTheTreeAndTheOpenTables)
{
    VARDEL_REQUIRE_SHARED("samples/extracts/kvoks3_building_212flats.xml");
    ASSERT_TRUE(Load(Sample("kvoks3_building_212flats.xml")));
    TfmImportDialog dialog(*MI, *Format, Tree);
    const auto checked = [&](const char* name) { return dialog.Get<ui::TCheckBox>(name).Checked(); };
    const auto enabled = [&](const char* name) { return dialog.Get<ui::TCheckBox>(name).Enabled; };
    EXPECT_FALSE(enabled("chBlock"));   // the quarter of an extract is only a number
    EXPECT_FALSE(enabled("chParcel"));
    EXPECT_FALSE(enabled("chPoint"));
    EXPECT_TRUE(enabled("chOKS"));
    EXPECT_TRUE(checked("chOKS"));
    EXPECT_EQ(dialog.Get<ui::TComboBox>("cbOKS").Text(), "ГКН_Объекты_КС");
    const TImportOptions options = dialog.Options();
    EXPECT_EQ(options.OksTable, "ГКН_Объекты_КС");
    EXPECT_TRUE(options.ParcelTable.empty());
    EXPECT_TRUE(options.InDoc);
    EXPECT_TRUE(options.SwapXY);

    VARDEL_REQUIRE_SHARED("samples/extracts/kpt10_21_02_010107.xml");
    ASSERT_TRUE(Load(Sample("kpt10_21_02_010107.xml")));
    TfmImportDialog plan(*MI, *Format, Tree);
    EXPECT_TRUE(plan.Get<ui::TCheckBox>("chBlock").Checked());
    EXPECT_TRUE(plan.Get<ui::TCheckBox>("chPoint").Checked());
    plan.Get<ui::TCheckBox>("chParcel").SetValueText("0");
    EXPECT_FALSE(plan.Get<ui::TCheckBox>("chPoint").Checked());
    EXPECT_FALSE(plan.Get<ui::TCheckBox>("chPoint").Enabled);
}

// The user opens a plan, picks parcels in the tree, presses "Импорт в MapInfo", confirms the options
// and answers the question; answering No transfers every parcel of the plan. Only parcel nodes
// count: with the quarter and sections chosen the question never comes.
TEST_F(ViewerTest, ImportOfSelectedParcelsAsksAndTransfersThemOnly)
{
    VARDEL_REQUIRE_SHARED("samples/extracts/kpt10_21_02_010107.xml");
    const struct {
        const char* Chosen;   // the tree's value as the user sets it
        int Parcels;          // of them
        std::optional<ui::TMsgAnswer> Answer;
        std::set<std::string> Numbers;   // of the parcels transferred; empty: all twelve
    } cases[] = {
        {"21:02:010107:11,21:02:010107:12,21:02:010107/Участки/21:02:010107:13", 3, ui::TMsgAnswer::maYes,
         {"11", "12", "13"}},
        {"21:02:010107:11,21:02:010107:12,21:02:010107:13", 3, ui::TMsgAnswer::maNo, {}},
        {"21:02:010107:11", 1, ui::TMsgAnswer::maYes, {"11"}},
        {"21:02:010107,Участки,Здания", 0, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Chosen);
        ScriptImport("kpt10_21_02_010107.xml", c.Chosen, {{"rgPoints", "Сквозная"}});
        if (c.Answer) Ui->Answer(*c.Answer);
        Show([](TfmImport&) {});
        EXPECT_EQ(Ui->PendingActions(), 0u);
        ASSERT_EQ(Ui->Messages.size(), c.Parcels ? 1u : 0u);
        if (c.Parcels) {
            EXPECT_EQ(Ui->Messages[0].Text, "Выбрано участков - " + std::to_string(c.Parcels) +
                                                ". Выполнять импорт выделенных участков?\r\n\r\nНажмите ДА для "
                                                "импорта только выбранных участков.\r\nНажмите НЕТ для импорта всех "
                                                "участков.");
            EXPECT_EQ(Ui->Messages[0].Caption, "Информация");
        }
        std::set<std::string> numbers;
        for (const auto& row : Values("ГКН_Участки", {"Номер"})) numbers.insert(row[0]);
        EXPECT_EQ(Result.Parcels, c.Numbers.empty() ? 12 : static_cast<int>(c.Numbers.size()));
        EXPECT_EQ(static_cast<int>(numbers.size()), Result.Parcels);
        if (!c.Numbers.empty()) {
            EXPECT_EQ(numbers, c.Numbers);
        }
        EXPECT_EQ(Rows("ГКН_Кварталы"), 1);
        // Running numbers across the parcels: 1 .. the number of points.
        const auto points = Values("ГКН_Участки_точки", {"Номер"});
        ASSERT_FALSE(points.empty());
        EXPECT_EQ(points.back()[0], std::to_string(points.size()));
        EXPECT_TRUE(Result.Registered);
    }
}

// The code lists a fresh application folder receives from the published schemas name the categories
// of land and the permitted uses of real parcels: in the viewer's boxes and in the imported rows.
TEST_F(ViewerTest, CategoriesAndPermittedUsesOfRealParcelsAreNamed)
{
    VARDEL_REQUIRE_SHARED("schemas/KPT_v10/SchemaCommon/dCategories_v01.xsd");
    {
        db::TDatabase reference(ConnectionString(App, kRefDatabase));
        // The technical plan's set first, as a new folder gets it; the plan of territory's set
        // brings the lists of land and leaves those of the technical plan as they are.
        data::ImportDictionaries(reference, SharedDir() / "schemas" / "TP_v07");
        const auto results = data::ImportDictionaries(reference, SharedDir() / "schemas" / "KPT_v10" / "SchemaCommon");
        std::map<std::string, std::string> skipped;
        for (const auto& result : results) skipped[result.File] = result.Skipped;
        EXPECT_EQ(skipped["dCategories_v01.xsd"], "");
        EXPECT_EQ(skipped["dUtilizations_v01.xsd"], "");
        EXPECT_EQ(skipped["dRegionsRF_v01.xsd"], "справочник базы ведется по версии 03");
        EXPECT_EQ(reference.Scalar("Select Count(*) From dRegionsRF").AsInteger(), 91);
    }
    std::map<std::string, std::string> categories;   // code -> name, as published
    for (const auto& [code, name] :
         data::ReadDictionarySchema(SharedDir() / "schemas" / "KPT_v10" / "SchemaCommon" / "dCategories_v01.xsd").Items)
        categories[code] = name;

    const struct {
        const char* File;
        const char* CategoryPath;   // from the document to the codes of its parcels' categories
    } samples[] = {
        {"kpt10_21_02_010108.xml", "//*[local-name()=\"Parcel\"]/*[local-name()=\"Category\"]"},
        {"kpt08_MK.xml", "//Parcel/Category/@Category"},
        {"kvzu7_doc14347518.xml", "//*[local-name()=\"Parcel\"]/*[local-name()=\"Category\"]"},
    };
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.File);
        ASSERT_TRUE(Load(Sample(sample.File)));
        std::set<std::string> expected;
        for (const auto& code : Document->SelectNodes(sample.CategoryPath)) expected.insert(categories.at(code.Text()));
        ASSERT_FALSE(expected.empty());

        ScriptImport(sample.File);
        Show([](TfmImport&) {});
        ASSERT_GT(Result.ParcelRows, 0);
        std::set<std::string> named;
        for (const auto& row : Values("ГКН_Участки", {"Категория_земель", "Вид_использования"})) {
            named.insert(row[0]);
            EXPECT_FALSE(row[1].empty());
        }
        EXPECT_EQ(named, expected);
    }

    // The permitted use by the classifier, which a plan of territory 10 writes as Utilization/@Utilization.
    Ui->Click("sbOpen");
    Ui->AnswerFile(Sample("kpt10_21_02_010108.xml").string());
    Ui->Set("tvContent", "21:02:010108:38");
    Show([](TfmImport&) {},
         [](TfmImport& viewer) {
             std::map<std::string, std::string> boxes;
             // The first box "По классификатору" is the permitted use, the second the encumbrance.
             for (const TDetail& box : viewer.Details()) boxes.emplace(box.Caption, box.Value);
             EXPECT_EQ(boxes["Категория земель"], "Земли населённых пунктов");
             EXPECT_EQ(boxes["По классификатору"], "Для сельскохозяйственного производства");
         });
}

// Every document imported with "Добавить в исходные документы" becomes a source document of the
// project, whatever objects it brought; a kind of document the registration has no kind of source
// document for says so.
TEST_F(ViewerTest, EveryImportedDocumentBecomesASourceDocumentOrSaysWhyNot)
{
    VARDEL_REQUIRE_SHARED("samples/extracts");
    const struct {
        const char* File;
        const char* Code;   // nullptr: not registered
        const char* Name;
    } cases[] = {
        {"kpt10_21_02_010107.xml", "558217000000", "Кадастровый план территории"},
        {"kpt08_MK.xml", "558217000000", "Кадастровый план территории"},
        {"kvzu7_sample.xml", "558214010000", "Кадастровая выписка о земельном участке"},
        {"kvoks3_building_212flats.xml", "558214010000",
         "Кадастровая выписка о здании, сооружении, объекте незавершенного строительства"},
        {"extract_about_boundary_sample.xml", nullptr, nullptr},
    };
    db::TDatabase project(ConnectionString(Project, kPrjDatabase));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        ASSERT_TRUE(Load(Sample(c.File)));
        const auto before = project.Scalar("Select Count(*) From Documents").AsInteger();
        ScriptImport(c.File);
        Show([](TfmImport&) {});
        EXPECT_GT(Result.Rows, 0);
        EXPECT_EQ(Result.Registered, c.Code != nullptr);
        if (!c.Code) {
            const std::string why = "Документ не добавлен в исходные документы: для документа с корневым элементом "
                                    "\"extract_about_boundary\" вид исходного документа не определен.";
            EXPECT_EQ(Result.NotRegistered, why);
            ASSERT_EQ(Ui->Messages.size(), 1u);
            EXPECT_EQ(Ui->Messages[0].Text, why);
            EXPECT_EQ(Ui->Messages[0].Caption, "Предупреждение");
            EXPECT_EQ(project.Scalar("Select Count(*) From Documents").AsInteger(), before);
            continue;
        }
        EXPECT_TRUE(Ui->Messages.empty()) << Ui->Messages.front().Text;
        const auto rows =
            QueryRows(project, "Select d.Code_Document, d.NameDoc, d.Number, b.IsInputData From Documents d "
                               "Inner Join Basic_Documents b On b.Document_ID = d.ID Order By d.ID Desc");
        ASSERT_EQ(static_cast<std::int64_t>(rows.size()), before + 1);
        EXPECT_EQ(rows[0][0], c.Code);
        EXPECT_EQ(rows[0][1], c.Name);
        EXPECT_EQ(rows[0][2], Header.Number);
        EXPECT_FALSE(Header.Number.empty());
        EXPECT_EQ(rows[0][3], "1");
    }
}

} // namespace vardel::test

namespace vardel::test {

TEST_F(ViewerTest, TheExportsFrameLogsAndResolvesTheConnectionWithTheHostsProgramCode)
{
    ResetConProvider();
    RunImportDialog(0, Engine, 16, App, "");
    ResetConProvider();
    const std::string log = os::FromAnsi(ReadText(fs::path(App) / "log_quorel.txt"));
    const auto begin = log.find("] Начало ImportDialog\r\n");
    const auto provider = log.find("] CON_PROVIDER__ - ");
    const auto end = log.find("] Конец ImportDialog\r\n");
    ASSERT_NE(begin, std::string::npos) << log;
    ASSERT_NE(provider, std::string::npos) << log;
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_LT(begin, provider);
    EXPECT_LT(provider, end);
}

} // namespace vardel::test
