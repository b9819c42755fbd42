// The window "Сведения об объекте недвижимости" driven by script, end to end: objects of three kinds
// created and described, the clipboard, the heritage row and the image view.
#include "InfoFixture.h"
#include "TestSupport.h"

#include "objects/f_oksinfo.h"
#include "platform/db/Dataset.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vardel::test {
namespace {

// Each test queues clicks and values in F.Ui before calling Run; the window consumes them while it
// runs against the fixture's project and reference databases.
class TOksWindowTest : public ::testing::Test {
protected:
    TInfoFixture F;

    // RunOksInfo writes a created object's key back into id, so Run(…, 0) returns the new key,
    // which the tests check is above zero.
    int Run(int tpType, int appType, int id, const TObjectEditors& editors = {})
    {
        RunOksInfo(0, F.MI.get(), *F.PrjDb, *F.RefDb, F.App, F.Prj, tpType, appType, id, 100, editors);
        return id;
    }
    std::string Row(const std::string& columns, int id)
    {
        // Returns the asked columns joined with "|", or a marker naming the id when no row exists,
        // so a missing row shows up in the failure text.
        const auto rows = QueryRows(*F.PrjDb, "Select " + columns + " From OKS Where ID = :ID", {{"ID", db::TValue(id)}});
        if (rows.empty()) return "нет объекта " + std::to_string(id);
        std::string text;
        for (const auto& value : rows[0]) text += (text.empty() ? "" : "|") + value;
        return text;
    }
};

TEST_F(TOksWindowTest, ObjectsOfThreeKindsCreatedAndDescribed)
{
    const struct {
        const char* What;
        int TPType;
        std::vector<std::pair<const char*, const char*>> Sets; // after "Создать"
        const char* Columns;
        const char* Stored;
        int Walls;
    } cases[] = {
        {"a building", 10,
         {{"edLevels", "5"}, {"edLevelsUg", "1"}, {"edYearBuilt", "2020"}, {"cbAssBuilding", "0"}, {"edKeyValue", "120,5"},
          {"sbPage5", ""}, {"cbWall", "0"}, {"sbWallAdd", ""}},
         "OKS_Type, OKS_State, Levels, Levels_ug, Year_Built, Ass_Code", "10|0|5|1|2020|204001000000", 1},
        {"a construction", 20,
         {{"cbKind", "Сооружение"}, {"cbAssConstruction", "Линия связи"}, {"edWater", "р. Яуза"}, {"edKeyValue", "350"}},
         "OKS_Type, Ass_Name, WaterObjectName", "20|Линия связи|р. Яуза", 0},
        {"an object of unfinished construction", 30,
         {{"cbAssPrj", "Жилой дом"}, {"edReadiness", "45"}, {"edKeyValue", "80"}},
         "OKS_Type, Ass_Prj, Readiness", "30|Жилой дом|45", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // The object must be created first, because other controls stay unavailable until then
        // (see the next test).
        F.Ui->Click("bbOK"); // "Создать"
        F.Ui->Set("edAddress", "г. Москва, ул. Тверская, д. 1");
        F.Ui->Click("sbLocAdd");
        for (const auto& [name, value] : c.Sets) {
            // Entries whose names start with "sb" are buttons and are clicked, so their empty
            // values are ignored; every other entry is set to its value.
            if (std::string(name).rfind("sb", 0) == 0) F.Ui->Click(name);
            else F.Ui->Set(name, value);
        }
        F.Ui->Click("bbOK"); // "Сохранить"
        // Each case opens a fresh window with id 0 and its own TP type, so each case creates its
        // own object.
        const int id = Run(c.TPType, 0, 0);
        ASSERT_GT(id, 0);
        EXPECT_THAT(F.Messages("Ошибка"), ::testing::IsEmpty());
        EXPECT_EQ(Row(c.Columns, id), c.Stored);
        const db::TParams key {{"ID", db::TValue(id)}};
        // The value typed into edKeyValue is stored as one key-parameter row of type '05'.
        EXPECT_EQ(F.Count("OKSKeyParameters", "OKS_ID = :ID and KeyType = '05'", key), 1);
        EXPECT_EQ(F.Value("Select l.Note_Value From OKSLocations o Join Locations l On l.ID = o.Location_ID "
                          "Where o.OKS_ID = :ID",
                          key),
                  "г. Москва, ул. Тверская, д. 1");
        EXPECT_EQ(F.Count("OKSWalls", "OKS_ID = :ID", key), c.Walls);
        // Every queued action was consumed, so nothing carries over into the next case.
        EXPECT_EQ(F.Ui->PendingActions(), 0u);
    }
}

TEST_F(TOksWindowTest, NewObjectOffersOnlyKindStateAndMethodUntilCreated)
{
    F.Ui->Set("cbAssBuilding", "0");
    // Setting a control before "Создать" raises an error that names the control and the window,
    // and no object row is written.
    EXPECT_ERROR(Run(10, 0, 0), "Элемент \"cbAssBuilding\" окна \"Сведения об объекте недвижимости\" недоступен");
    EXPECT_EQ(F.Count("OKS"), 0);
}

TEST_F(TOksWindowTest, SecondAddressAndSecondParameterOfABuildingRefused)
{
    F.Ui->Click("bbOK");
    // Two addresses and then a key parameter are queued. For a building, the extra address and the
    // extra characteristic are each refused with an information message, not an error.
    for (int i = 0; i < 2; ++i) {
        F.Ui->Set("edAddress", "адрес");
        F.Ui->Click("sbLocAdd");
    }
    F.Ui->Click("sbKeyAdd");
    Run(10, 0, 0);
    EXPECT_THAT(F.Messages("Информация"),
                ::testing::ElementsAre("Для здания может быть внесен только один адрес.",
                                       "Для здания может быть внесена только одна характеристика."));
}

TEST_F(TOksWindowTest, HeritageRowStaysWithACreatedObjectAndGoesWithAnUncreatedOne)
{
    // never created: the row made at show goes
    Run(10, 0, 0);
    // An object that was never created takes away the heritage row made when the window was shown.
    EXPECT_EQ(F.Count("Culturals"), 0);
    // created and then closed without "Сохранить": the object keeps its row
    F.Ui->Click("bbOK");
    F.Ui->Click("bbClose");
    const int id = Run(10, 0, 0);
    ASSERT_GT(id, 0);
    // The Cultural_ID stored on the object must still point at an existing heritage row.
    EXPECT_EQ(F.Count("Culturals", "ID = :C", {{"C", db::TValue(std::stoll(Row("Cultural_ID", id)))}}), 1);
}

TEST_F(TOksWindowTest, ParcelsFromTheClipboardAndPremisesButtons)
{
    // The clipboard text uses both comma and line-break separators and repeats a number. After two
    // pastes, only the two distinct numbers remain, in order.
    F.Ui->SetClipboardText("77:01:0001001:15, 77:01:0001001:16\r\n77:01:0001001:15");
    F.Ui->Click("bbOK");
    F.Ui->Click("sbPage3");
    F.Ui->Click("sbParcelPaste");
    F.Ui->Click("sbParcelPaste");
    // Neither a map computation nor a premises editor is supplied, so these two buttons only
    // report information messages.
    F.Ui->Click("sbParcelMap");
    F.Ui->Click("sbPage10");
    F.Ui->Click("sbFlatAdd");
    const int id = Run(10, 0, 0);
    std::vector<std::string> parcels;
    for (const auto& row : QueryRows(*F.PrjDb, "Select Cadastral_Number From OKSParcels Where OKS_ID = :ID Order By Nn",
                                     {{"ID", db::TValue(id)}}))
        parcels.push_back(row[0]);
    EXPECT_THAT(parcels, ::testing::ElementsAre("77:01:0001001:15", "77:01:0001001:16"));
    EXPECT_THAT(F.Messages("Информация"),
                ::testing::ElementsAre("Расчет по карте не установлен: земельные участки.",
                                       "Редактор помещений не установлен."));
}

// The contours of the object come from the catalogue the user chooses, through the map computations
// handed in; an object not created yet has none to load.
TEST_F(TOksWindowTest, ContoursAreLoadedFromTheChosenCatalogue)
{
    std::vector<std::string> calls;
    TObjectEditors editors;
    editors.Derived.LoadContours = [&](TMapInfo&, db::TDatabase&, std::int64_t oksId, const std::string& file) {
        calls.push_back(std::to_string(oksId) + " " + file);
        // The returned count is what the window reports in its message.
        return 2;
    };
    // Pressed before "Создать", this gives the error message, and LoadContours is not called.
    F.Ui->Click("sbContours");   // before "Создать"
    F.Ui->Click("bbOK");
    F.Ui->AnswerFile(std::string("/каталоги/здание.txt"));
    F.Ui->Click("sbContours");
    F.Ui->AnswerFile(std::nullopt);   // the dialog cancelled: nothing is loaded
    F.Ui->Click("sbContours");
    const int id = Run(10, 0, 0, editors);
    EXPECT_THAT(calls, ::testing::ElementsAre(std::to_string(id) + " /каталоги/здание.txt"));
    EXPECT_THAT(F.Messages("Ошибка"),
                ::testing::ElementsAre("Контуры не загружены: сначала создайте объект (кнопка \"Создать\")."));
    EXPECT_THAT(F.Messages("Информация"), ::testing::ElementsAre("Контуров загружено из каталога: 2."));
}

TEST_F(TOksWindowTest, ImageViewedFromAPrivateFolder)
{
    const int id = static_cast<int>(F.Insert("Insert Into OKS (Nn, OKS_Type) Values (1, 10)"));
    // The stored file name climbs out with "..", and its blob holds the file's bytes.
    F.Insert("Insert Into DiagramContour (OKS_ID, File_Name, File_Kind, File_Obj) Values (:ID, '../чертеж.pdf', 'PDF', "
             "X'25504446')",
             {{"ID", db::TValue(id)}});
    F.Ui->Click("sbPage8");
    F.Ui->Click("sbDrwView");
    F.Ui->Click("bbOK");
    Run(10, 0, id);
    ASSERT_EQ(F.Ui->Dialogs.size(), 1u);
    // The headless UI records the opened file's path as the dialog title.
    const std::filesystem::path shown = F.Ui->Dialogs[0].Title;
    EXPECT_EQ(shown.filename().string(), "чертеж.pdf");
    // The file is written under a folder whose grandparent name starts with "vardel-view-".
    // Nothing appears beside the project at the ".."-relative name.
    EXPECT_EQ(shown.parent_path().parent_path().filename().string().rfind("vardel-view-", 0), 0u) << shown;
    EXPECT_FALSE(std::filesystem::exists(F.Prj + "../чертеж.pdf.PDF"));
}

} // namespace
} // namespace vardel::test
