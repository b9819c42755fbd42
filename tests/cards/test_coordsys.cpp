// The coordinate-system card "Система координат" and the list "Список систем координат".
#include "CardsFixture.h"
#include "FakeMapInfo.h"

#include "cards/f_sprcoordsys.h"
#include "cards/f_sprcoordsysedit.h"
#include "data/AppFolder.h"
#include "platform/mapengine/Engine.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ListControls.h"

namespace vardel::test {
namespace {

// The plane projection clause that the seeded systems hold as their Projection. The tests use it
// to see whether a projection was kept or replaced.
constexpr const char* kPlane = "NonEarth Units \"m\" Bounds (-10000000, -10000000) (10000000, 10000000)";

// The subject's code is the part before " - ". CodeForSubject trims the code and puts the
// subject's code in place of a leading "00" or an empty code. For example, " 00.3 " with subject
// 50 gives "50.3". A code with its own digits, or a single 0 as in "0.1", is kept.
TEST(CoordSysRules, SubjectGivesTheCodeItsDigitsOnlyWhileItHasNone)
{
    const struct {
        const char* Code;
        const char* Subject;
        const char* Expected;
    } cases[] = {
        {"", "77 - Москва", "77"},
        {"00.2", "77 - Москва", "77.2"},
        {"50.1", "77 - Москва", "50.1"},
        {" 00.3 ", "50 - Московская область", "50.3"},
        {"00", "78 - Санкт-Петербург", "78"},
        {"0.1", "77 - Москва", "0.1"},
        {"  ", "01 - Республика Адыгея (Адыгея)", "01"},
    };
    for (const auto& c : cases) EXPECT_EQ(CodeForSubject(c.Code, c.Subject), c.Expected) << "\"" << c.Code << "\"";
}

// A card is valid only with a subject chosen, a name that is not blank, a zone that is not empty,
// and a code that is not empty and, once trimmed, does not start with 00. "0.1" passes.
TEST(CoordSysRules, CardIsValidWithSubjectNameZoneAndACodeNotBeginningWith00)
{
    const struct {
        bool Subject;
        const char* Name;
        const char* Zone;
        const char* Code;
        bool Valid;
    } cases[] = {
        {true, "МСК-77 зона 1", "1", "77.1", true},
        {false, "МСК-77 зона 1", "1", "77.1", false},
        {true, "", "1", "77.1", false},
        {true, "  ", "1", "77.1", false},
        {true, "МСК-77 зона 1", "", "77.1", false},
        {true, "МСК-77 зона 1", "1", "", false},
        {true, "МСК-77 зона 1", "1", "00.1", false},
        {true, "МСК-77 зона 1", "1", " 00", false},
        {true, "МСК-77 зона 1", "1", "0.1", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CoordSysValid(c.Subject, c.Name, c.Zone, c.Code), c.Valid)
            << c.Subject << " \"" << c.Name << "\" \"" << c.Zone << "\" \"" << c.Code << "\"";
}

// Only text that starts exactly with the keyword CoordSys, in any letter case, then a space and
// more text is cut to what follows. Leading blanks, a missing space, nothing after the keyword or
// no keyword at all are refused with an error that quotes the text.
TEST(CoordSysRules, OnlyACoordSysClauseIsCutToBeStored)
{
    EXPECT_EQ(ProjectionOfChoice(std::string("CoordSys ") + kPlane), kPlane);
    EXPECT_EQ(ProjectionOfChoice("coordsys Earth Projection 1, 104"), "Earth Projection 1, 104");
    for (const char* refused : {"Earth Projection 8, 1001, \"m\", 39, 0, 1, 250000, 0", "CoordSys ", "CoordSys",
                                "CoordSysNonEarth Units \"m\"", " CoordSys Earth Projection 1, 104"})
        EXPECT_ERROR(ProjectionOfChoice(refused),
                     std::string("Проекция не изменена: выбор проекции ответил не описанием системы координат "
                                 "(\"CoordSys ...\"), а текстом \"") +
                         refused + "\".");
}

// The subject codes become named parameters SRF1, SRF2 and so on inside the In list instead of
// literal text, so the quoted code 7' is passed as a value. An empty list gives no expression and
// no parameters.
TEST(CoordSysRules, SubjectFilterCarriesTheCodesAsParameters)
{
    EXPECT_EQ(SubjectFilter({}).Expression, "");
    EXPECT_TRUE(SubjectFilter({}).Params.empty());
    const TSubjectFilter filter = SubjectFilter({"50", "7'"});
    EXPECT_EQ(filter.Expression, "SRF In (:SRF1, :SRF2)");
    ASSERT_EQ(filter.Params.size(), 2u);
    EXPECT_EQ(filter.Params[1].Name, "SRF2");
    EXPECT_EQ(filter.Params[1].Value, db::TValue("7'"));
}

// The seeded reference list with the subjects 50 and 77 worked in, and a subject of its own whose
// code holds a quote.
class TCoordSys : public TCardsTest {
protected:
    // The reference list the edit card works on, ordered by code.
    db::TDataset List {Ref};

    TCoordSys()
    {
        EXPECT_TRUE(data::MarkRegionsUsed(Ref, {"50", "77"}).empty());
        // A used subject whose code holds a quote, with one system of its own. The tests use it to
        // check that codes are passed as parameters.
        Ref.Execute("Insert Into dRegionsRF (ID, Content, Used) Values ('7''', 'Кавычка', True)");
        Ref.Execute("Insert Into CoordSystems (ID, SRF, Content, CsZone, Projection) "
                    "Values ('7''.1', '7''', 'Система с кавычкой', '1', :P)",
                    {{"P", db::TValue(kPlane)}});
        List.Open("Select * From CoordSystems Order By ID");
    }

    TRows System(const std::string& id)
    {
        return QueryRows(Ref, "Select ID, SRF, Content, CsZone, Projection From CoordSystems Where ID = :ID",
                         {{"ID", db::TValue(id)}});
    }

    // The codes the list window shows.
    static std::vector<std::string> Shown(TfmSprCoordSys& form)
    {
        std::vector<std::string> ids;
        // Reads the ID cell of each row the grid's source holds, in grid order.
        const ui::IGridSource* rows = form.Get<ui::TGrid>("dbgCoordSys").Source();
        for (int i = 0; i < rows->RowCount(); ++i) ids.push_back(rows->Cell(i, "ID"));
        return ids;
    }
};

// The typed code is completed from the subject as CodeForSubject does, and the row is saved under
// the completed code with an empty projection.
TEST_F(TCoordSys, NewSystemTakesItsCodeFromTheSubject)
{
    const struct {
        const char* Code;
        const char* Saved;
    } cases[] = {{"", "77"}, {"00.2", "77.2"}, {"50.3", "50.3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        Ui->Set("edID", c.Code);
        Ui->Set("cbSRF", "77 - Москва");
        Ui->Set("edCsZone", "2");
        Ui->Set("edContent", std::string("МСК ") + c.Saved);
        Ui->Click("bbOK");
        // false opens the card for a new row on List; the edit tests pass true with the row
        // located first. No map engine is given, and no step here chooses a projection.
        EXPECT_TRUE(RunCoordSysEdit(0, nullptr, Ref, List, false, 100));
        EXPECT_EQ(System(c.Saved), (TRows {{c.Saved, "77", std::string("МСК ") + c.Saved, "2", ""}}));
    }
    EXPECT_TRUE(Messages().empty());
}

// The subject is chosen before the code is typed, so the code is not completed and still starts
// with 00. OK therefore stays disabled, nothing is added and List is left browsing.
TEST_F(TCoordSys, CodeOfNoSubjectKeepsOkDisabled)
{
    const auto before = Ref.Scalar("Select Count(*) From CoordSystems").AsInteger();
    Ui->Set("cbSRF", "77 - Москва");
    Ui->Set("edID", "00.3");
    Ui->Set("edCsZone", "3");
    Ui->Set("edContent", "МСК-77 зона 3");
    Ui->Click("bbOK");
    EXPECT_FALSE(RunCoordSysEdit(0, nullptr, Ref, List, false, 100));
    EXPECT_EQ(Messages(), std::vector<std::string> {"Ошибка: Элемент \"bbOK\" окна \"Система координат\" недоступен."});
    EXPECT_EQ(Ref.Scalar("Select Count(*) From CoordSystems").AsInteger(), before);
    EXPECT_EQ(List.State(), db::TDatasetState::dsBrowse);
}

// With Cancel the change is dropped. With OK, the current row of List, located first, is updated.
TEST_F(TCoordSys, EditingChangesTheCurrentRowOnlyWithOk)
{
    ASSERT_TRUE(List.Locate("ID", db::TValue("77.1")));
    const TRows before = System("77.1");
    Ui->Set("edContent", "МСК-77 (уточненная)");
    Ui->Click("bbCancel");
    EXPECT_FALSE(RunCoordSysEdit(0, nullptr, Ref, List, true, 100));
    EXPECT_EQ(System("77.1"), before);

    ASSERT_TRUE(List.Locate("ID", db::TValue("77.1")));
    Ui->Set("edContent", "МСК-77 (уточненная)");
    Ui->Click("bbOK");
    EXPECT_TRUE(RunCoordSysEdit(0, nullptr, Ref, List, true, 100));
    EXPECT_EQ(System("77.1"), (TRows {{"77.1", "77", "МСК-77 (уточненная)", "1", kPlane}}));
}

// With no current row, the card is not shown at all and the call returns false.
TEST_F(TCoordSys, EditOnAnEmptyListShowsNothing)
{
    db::TDataset empty(Ref, "Select * From CoordSystems Where SRF = :SRF", {{"SRF", db::TValue("99")}});
    EXPECT_FALSE(RunCoordSysEdit(0, nullptr, Ref, empty, true, 100));
    EXPECT_TRUE(Ui->Shown.empty());
}

// First a real map engine: its answer, a CoordSys clause, is cut to the projection and shown. Then
// a fake engine answers a projection without the keyword, which is refused.
TEST_F(TCoordSys, ProjectionIsTakenFromTheChooserOnlyAsACoordSysClause)
{
    ASSERT_TRUE(List.Locate("ID", db::TValue("50.1")));
    {
        auto engine = std::make_shared<mapengine::TMapEngine>();
        TMapInfo mi(engine, Folder.Path().string() + "/");
        TfmSprCoordSysEdit form(&mi, Ref, List, true);
        form.FormShow();
        Ui->Set("fmProjection.cbProjection", "Долгота / Широта (WGS 84)");
        Ui->Click("fmProjection.btOK");
        form.sbProjectionClick();
        EXPECT_EQ(form.Get<ui::TEdit>("edProjection").Text(), "Earth Projection 1, 104");
        form.FormClose();
    }
    // an answer that is no clause is refused by name, and the card keeps the projection it had
    auto fake = std::make_shared<TFakeMapInfo>();
    // The fake answers any ChooseProjection$ call with a projection that lacks the CoordSys
    // keyword.
    fake->AnswerPattern("ChooseProjection\\$\\(.*\\)", "Earth Projection 8, 1001, \"m\", 39, 0, 1, 250000, 0");
    TMapInfo mi(fake, Folder.Path().string() + "/");
    Ui->Click("sbProjection");
    Ui->Click("bbOK");
    EXPECT_TRUE(RunCoordSysEdit(0, &mi, Ref, List, true, 100));
    EXPECT_EQ(Messages(),
              std::vector<std::string> {
                  "Ошибка: Проекция не изменена: выбор проекции ответил не описанием системы координат "
                  "(\"CoordSys ...\"), а текстом \"Earth Projection 8, 1001, \"m\", 39, 0, 1, 250000, 0\"."});
    // The stored projection is still the seeded one.
    EXPECT_EQ(System("50.1")[0][4], kPlane);
    const auto texts = fake->Texts();
    // The chooser was started from the stored projection. Its inner quotes are doubled inside the
    // quoted argument, and 1 is passed as the second argument.
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        std::string("ChooseProjection$(\"") + "NonEarth Units \"\"m\"\" Bounds (-10000000, -10000000) "
                                                              "(10000000, 10000000)\", 1)"),
              texts.end());
}

// The plan's subject is preselected when it is among the used subjects. Otherwise Все shows the
// systems of every used subject. Subjects holds the used codes in text order, so 7' comes before
// 77.
TEST_F(TCoordSys, ListShowsTheChosenSubjectOrEveryUsedOne)
{
    const struct {
        const char* PlanSubject;
        const char* Chosen;
        std::vector<std::string> Rows;
    } cases[] = {
        {"77", "77 - Москва", {"77.1"}},
        {"78", "Все", {"50.1", "7'.1", "77.1"}}, // 78 is not worked in
        {"", "Все", {"50.1", "7'.1", "77.1"}},
        {"7'", "7' - Кавычка", {"7'.1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.PlanSubject);
        TfmSprCoordSys form(nullptr, Prj, Ref);
        form.SRF = c.PlanSubject;
        form.FormShow();
        EXPECT_EQ(form.Get<ui::TComboBox>("cbSRF").Text(), c.Chosen);
        EXPECT_EQ(Shown(form), c.Rows);
        EXPECT_EQ(form.Subjects, (std::vector<std::string> {"50", "7'", "77"}));
    }
    TfmSprCoordSys form(nullptr, Prj, Ref);
    form.FormShow();
    form.Get<ui::TComboBox>("cbSRF").SetValueText("50 - Московская область");
    EXPECT_EQ(Shown(form), std::vector<std::string> {"50.1"});
}

TEST_F(TCoordSys, ChosenSystemsAreCopiedIntoTheProjectOverwritingTheirNamesakes)
{
    // The project already has a row with code 77.1 and a CsId of its own.
    Prj.Execute("Insert Into CoordSystems (ID, SRF, Content, CsZone, Projection, CsId) "
                "Values ('77.1', '77', 'старая', '9', 'Earth Projection 1, 104', 'свой')");
    const auto project = [this] {
        return QueryRows(Prj, "Select ID, SRF, Content, CsZone, Projection, CsId From CoordSystems Order By ID");
    };
    // nothing chosen: the project stays as it was
    EXPECT_FALSE(RunCoordSysList(0, nullptr, Prj, Ref, "77", 100));
    EXPECT_EQ(project().size(), 1u);

    Ui->Set("cbSRF", "Все");
    // "0,2" marks rows 0 and 2 of the list shown under Все, which are 50.1 and 77.1. 77.1
    // overwrites the project's row but keeps its CsId.
    Ui->Set("dbgCoordSys", "0,2");
    Ui->Click("bbSelect");
    EXPECT_TRUE(RunCoordSysList(0, nullptr, Prj, Ref, "77", 100));
    EXPECT_EQ(project(), (TRows {{"50.1", "50", "МСК-50 зона 1", "1", kPlane, ""},
                                 {"77.1", "77", "МСК-77 зона 1", "1", kPlane, "свой"}}));

    // the row the user stands on when none is marked
    Ui->Set("dbgCoordSys", "1");
    Ui->Click("bbSelect");
    EXPECT_TRUE(RunCoordSysList(0, nullptr, Prj, Ref, "", 100));
    EXPECT_EQ(project().size(), 3u);
    EXPECT_EQ(project()[1][0], "7'.1");
    EXPECT_TRUE(Messages().empty());
}

// The list's add, edit and delete buttons open the card or ask a question, and they change the
// reference database. The list follows the subject chosen on the card.
TEST_F(TCoordSys, ReferenceListIsKeptWithTheCard)
{
    // a system added on the list carries the subject chosen on the card, so the list's filter finds it
    Ui->Click("bbAdd");
    // Steps for the card opened from the list carry its window name. The code 00.2 is typed before
    // the subject, so it becomes 50.2.
    Ui->Set("fmSprCoordSysEdit.edID", "00.2");
    Ui->Set("fmSprCoordSysEdit.cbSRF", "50 - Московская область");
    Ui->Set("fmSprCoordSysEdit.edCsZone", "2");
    Ui->Set("fmSprCoordSysEdit.edContent", "МСК-50 зона 2");
    Ui->Click("fmSprCoordSysEdit.bbOK");
    Ui->Set("cbSRF", "50 - Московская область");
    // Under subject 50, row 1 is the new 50.2, after 50.1, and it is the row selected into the
    // project.
    Ui->Set("dbgCoordSys", "1");
    Ui->Click("bbSelect");
    EXPECT_TRUE(RunCoordSysList(0, nullptr, Prj, Ref, "77", 100));
    EXPECT_EQ(System("50.2"), (TRows {{"50.2", "50", "МСК-50 зона 2", "2", ""}}));
    EXPECT_EQ(QueryRows(Prj, "Select ID From CoordSystems"), TRows {{"50.2"}});

    // edited and deleted on the reference database, after the question
    Ui->Set("cbSRF", "50 - Московская область");
    Ui->Set("dbgCoordSys", "1");
    Ui->Click("bbEdit");
    Ui->Set("fmSprCoordSysEdit.edCsZone", "2а");
    Ui->Click("fmSprCoordSysEdit.bbOK");
    // The first delete is answered No, so the row stays. The second, on row 0 (50.1), is answered
    // Yes, so each delete showed the question once.
    Ui->Answer(ui::TMsgAnswer::maNo);
    Ui->Click("bbDelete");
    Ui->Set("dbgCoordSys", "0");
    Ui->Answer(ui::TMsgAnswer::maYes);
    Ui->Click("bbDelete");
    Ui->Click("bbClose");
    // Closing without a choice returns false.
    EXPECT_FALSE(RunCoordSysList(0, nullptr, Prj, Ref, "50", 100));
    EXPECT_EQ(System("50.2"), (TRows {{"50.2", "50", "МСК-50 зона 2", "2а", ""}}));
    EXPECT_TRUE(System("50.1").empty());
    EXPECT_EQ(Messages(), std::vector<std::string>(2, "Предупреждение: Вы действительно хотите удалить систему "
                                                      "координат?"));
}

} // namespace
} // namespace vardel::test
