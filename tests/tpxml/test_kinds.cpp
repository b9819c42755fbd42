// The kinds the project database stores as numbers (and the contour kinds it stores as labels):
// every stored value comes back as its kind, its name is the one the package and the editors use,
// and a value that is no kind is told apart.
#include "tpxml/u_kinds.h"

#include "platform/os/Error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vardel::tpxml {
namespace {

TEST(Kinds, ObjectTypesAreStoredAsTheirCodesAndNameTheirElements)
{
    const struct {
        int Stored;
        TOksType Type;
        const char* Element;
    } cases[] = {
        {1, TOksType::otUnifiedComplex, "UnifiedComplex"}, {10, TOksType::otBuilding, "Building"},
        {20, TOksType::otConstruction, "Construction"},    {30, TOksType::otUncompleted, "Uncompleted"},
        {40, TOksType::otFlat, "Flat"},                    {50, TOksType::otCarParkingSpace, "CarParkingSpace"},
    };
    ASSERT_EQ(std::size(cases), kOksTypes.size());
    for (const auto& c : cases) {
        EXPECT_EQ(StoredValue(c.Type), c.Stored);
        EXPECT_EQ(OksTypeOf(c.Stored), c.Type) << c.Stored;
        EXPECT_STREQ(OksTypeElement(c.Type), c.Element);
    }
    for (const std::int64_t unknown : {0, 2, 11, 41, 60, -10}) EXPECT_EQ(OksTypeOf(unknown), std::nullopt) << unknown;
}

TEST(Kinds, WorkKindsAreTheIndexesOfTheirItems)
{
    const struct {
        int Stored;
        TWorkKind Kind;
        const char* Name;
    } cases[] = {
        {0, TWorkKind::wkCreation, "Создание объекта недвижимости"},
        {1, TWorkKind::wkFormation, "Образование объекта недвижимости"},
        {2, TWorkKind::wkPartFormation, "Образование части объекта недвижимости"},
        {3, TWorkKind::wkChange, "Изменение объекта недвижимости"},
        {4, TWorkKind::wkPartChange, "Изменение части объекта недвижимости"},
    };
    ASSERT_EQ(std::size(cases), kWorkKinds.size());
    for (const auto& c : cases) {
        EXPECT_EQ(StoredValue(c.Kind), c.Stored);
        EXPECT_EQ(WorkKindOf(c.Stored), c.Kind) << c.Stored;
        EXPECT_STREQ(WorkKindName(c.Kind), c.Name);
    }
    for (const std::int64_t unknown : {-1, 5, 255}) EXPECT_EQ(WorkKindOf(unknown), std::nullopt) << unknown;
}

TEST(Kinds, StatesAndKindsOfPremisesAndParts)
{
    const std::pair<int, const char*> oksStates[] = {
        {0, "Образуемый"}, {1, "Учтенный"}, {2, "Исключаемый"}, {3, "Учтенный изменяемый"}};
    for (const auto& [stored, name] : oksStates) {
        const auto state = OksStateOf(stored);
        ASSERT_TRUE(state) << stored;
        EXPECT_STREQ(OksStateName(*state), name);
    }
    EXPECT_EQ(OksStateOf(4), std::nullopt);

    const std::pair<int, const char*> flatStates[] = {{0, ""}, {1, "New"}, {2, "Exist"}, {3, "Defunct"}};
    for (const auto& [stored, prefix] : flatStates) {
        const auto state = FlatStateOf(stored);
        ASSERT_TRUE(state) << stored;
        EXPECT_STREQ(FlatStatePrefix(*state), prefix);
    }
    EXPECT_EQ(FlatStateOf(-1), std::nullopt);

    EXPECT_STREQ(FlatTypeElement(*FlatTypeOf(0)), "Flat");
    EXPECT_STREQ(FlatTypeElement(*FlatTypeOf(1)), "CarParkingSpace");
    EXPECT_EQ(FlatTypeOf(2), std::nullopt);
    EXPECT_STREQ(PartKindPrefix(*PartKindOf(0)), "NewSub");
    EXPECT_STREQ(PartKindPrefix(*PartKindOf(1)), "ExistSub");
    EXPECT_EQ(PartKindOf(2), std::nullopt);
}

TEST(Kinds, ContourKindsAreReadFromTheirLabelsWhateverTheCase)
{
    const std::pair<const char*, TContourKind> cases[] = {
        {"обр", TContourKind::ckFormed}, {"сущ", TContourKind::ckExisting}, {"удал", TContourKind::ckDeleted}};
    std::set<std::string> labels;
    for (const auto& [label, kind] : cases) {
        EXPECT_STREQ(ContourKindLabel(kind), label);
        EXPECT_EQ(ContourKindOf(label), kind) << label;
        labels.insert(ContourKindLabel(kind));
    }
    EXPECT_EQ(labels.size(), kContourKinds.size());
    EXPECT_EQ(ContourKindOf("ОБР"), TContourKind::ckFormed);
    EXPECT_EQ(ContourKindOf("Удал"), TContourKind::ckDeleted);
    for (const char* other : {"", "об", "обр ", "учтен"}) EXPECT_EQ(ContourKindOf(other), std::nullopt) << other;
}

TEST(Kinds, AReaderThatNeedsAKindNamesTheValueAndTheValidOnes)
{
    EXPECT_EQ(RequireStoredKind(kOksTypes, 30, "Вид объекта недвижимости"), TOksType::otUncompleted);
    const struct {
        std::int64_t Stored;
        std::string Expected;
    } cases[] = {
        {7, "Вид объекта недвижимости: неизвестное значение 7 (допустимые значения: 1, 10, 20, 30, 40, 50)."},
        {-1, "Вид объекта недвижимости: неизвестное значение -1 (допустимые значения: 1, 10, 20, 30, 40, 50)."},
    };
    for (const auto& c : cases) {
        try {
            RequireStoredKind(kOksTypes, c.Stored, "Вид объекта недвижимости");
            ADD_FAILURE() << "taken: " << c.Stored;
        } catch (const TError& e) {
            EXPECT_EQ(std::string(e.what()), c.Expected);
        }
    }
    try {
        RequireStoredKind(kWorkKinds, 5, "Вид кадастровых работ");
        ADD_FAILURE() << "taken: 5";
    } catch (const TError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("неизвестное значение 5 (допустимые значения: 0, 1, 2, 3, 4)"));
    }
}

} // namespace
} // namespace vardel::tpxml
