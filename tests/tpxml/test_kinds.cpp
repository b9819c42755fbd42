// The kinds the project database stores as numbers (and the contour kinds it stores as labels):
// every stored value comes back as its kind, its name is the one the package and the editors use,
// and a value that is no kind is told apart.
#include "tpxml/u_kinds.h"

#include "platform/os/Error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vardel::tpxml {
namespace {

// Every stored number of `expected` comes back as the kind stored as it, with its name; the
// `unknown` numbers are no kind.
template <class TKind, std::size_t N>
void ExpectKinds(const TKindName<TKind> (&all)[N], const std::vector<std::pair<std::int64_t, std::string>>& expected,
                 const std::vector<std::int64_t>& unknown)
{
    // The count ties the table to the expected list. A kind added to the table without a row here,
    // or a row here with no kind, fails before any value is looked up.
    EXPECT_EQ(N, expected.size());
    for (const auto& [stored, name] : expected) {
        const auto kind = StoredKind(all, stored);
        // ASSERT ends this helper's run when the kind is missing, since the next two lines
        // dereference it. The streamed number names the failing value.
        ASSERT_TRUE(kind) << stored;
        // Round trip: the kind found must give back the number it was found by, e.g. 10 →
        // otBuilding → 10.
        EXPECT_EQ(StoredValue(*kind), stored);
        EXPECT_EQ(KindName(all, *kind), name) << stored;
    }
    // The unknown numbers include neighbours of valid ones and negatives, so a lookup that takes
    // the nearest kind instead of an exact one fails here.
    for (const std::int64_t stored : unknown) EXPECT_EQ(StoredKind(all, stored), std::nullopt) << stored;
}

TEST(Kinds, EveryStoredNumberComesBackAsItsKindWithItsName)
{
    // The building types are sparse: 1, then steps of ten up to 50. So 2, 11 and 41 fall between
    // kinds, and 60 lies just past the last one.
    ExpectKinds(kOksTypes,
                {{1, "UnifiedComplex"}, {10, "Building"}, {20, "Construction"}, {30, "Uncompleted"}, {40, "Flat"},
                 {50, "CarParkingSpace"}},
                {0, 2, 11, 41, 60, -10});
    ExpectKinds(kWorkKinds,
                {{0, "Создание объекта недвижимости"}, {1, "Образование объекта недвижимости"},
                 {2, "Образование части объекта недвижимости"}, {3, "Изменение объекта недвижимости"},
                 {4, "Изменение части объекта недвижимости"}},
                {-1, 5, 255});
    ExpectKinds(kOksStates, {{0, "Образуемый"}, {1, "Учтенный"}, {2, "Исключаемый"}, {3, "Учтенный изменяемый"}},
                {4, -1});
    ExpectKinds(kFlatTypes, {{0, "Flat"}, {1, "CarParkingSpace"}}, {2});
    ExpectKinds(kFlatStates, {{0, ""}, {1, "New"}, {2, "Exist"}, {3, "Defunct"}}, {-1, 4});
    ExpectKinds(kPartKinds, {{0, "NewSub"}, {1, "ExistSub"}}, {2});
    // ExpectKinds compares only names and stored values. These lines pin the enumerators
    // themselves.
    EXPECT_EQ(StoredKind(kOksTypes, 10), TOksType::otBuilding);
    EXPECT_EQ(StoredKind(kWorkKinds, 3), TWorkKind::wkChange);
    EXPECT_EQ(StoredKind(kFlatStates, 1), TFlatState::fsFormed);
}

TEST(Kinds, ContourKindsAreReadFromTheirLabelsWhateverTheCase)
{
    const std::pair<const char*, TContourKind> cases[] = {
        {"обр", TContourKind::ckFormed}, {"сущ", TContourKind::ckExisting}, {"удал", TContourKind::ckDeleted}};
    for (const auto& [label, kind] : cases) {
        // KindName over the contour table yields a C string, hence STREQ rather than EQ.
        EXPECT_STREQ(KindName(kContourKinds, kind), label);
        EXPECT_EQ(ContourKindOf(label), kind) << label;
    }
    EXPECT_EQ(std::size(kContourKinds), std::size(cases));
    // Labels match whatever the case, Cyrillic letters included: "ОБР" and "Удал" still give their
    // kinds.
    EXPECT_EQ(ContourKindOf("ОБР"), TContourKind::ckFormed);
    EXPECT_EQ(ContourKindOf("Удал"), TContourKind::ckDeleted);
    // Only a whole label matches. An empty text, a prefix ("об"), a trailing blank or another word
    // give no kind.
    for (const char* other : {"", "об", "обр ", "учтен"}) EXPECT_EQ(ContourKindOf(other), std::nullopt) << other;
}

TEST(Kinds, AReaderThatNeedsAKindNamesTheValueAndTheValidOnes)
{
    // For a valid value RequireStoredKind returns the kind itself. For an invalid one it throws
    // TError: the caption first, then the value, then every valid stored number in table order.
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
            // This is reached only when nothing was thrown, that is, when the invalid number was
            // taken as a kind.
            ADD_FAILURE() << "taken: " << c.Stored;
        } catch (const TError& e) {
            EXPECT_EQ(std::string(e.what()), c.Expected);
        }
    }
    try {
        RequireStoredKind(kWorkKinds, 5, "Вид кадастровых работ");
        ADD_FAILURE() << "taken: 5";
    } catch (const TError& e) {
        // Only the tail is compared here. It shows the valid values listed come from the table
        // passed in, 0 to 4 for the work kinds.
        EXPECT_THAT(e.what(), ::testing::HasSubstr("неизвестное значение 5 (допустимые значения: 0, 1, 2, 3, 4)"));
    }
}

} // namespace
} // namespace vardel::tpxml
