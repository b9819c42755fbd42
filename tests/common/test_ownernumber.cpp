// The owner numbers that tie contours and special marks on the map to objects and their premises.
#include "common/u_ownernumber.h"

#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vardel::test {
namespace {

// The number is the object key × 1000 + the premises key. For example, 12 and 5 give 12005. The
// last case, 2147483 and 647, gives exactly 2147483647, the largest that fits.
TEST(OwnerNumber, PremisesAreNumberedInsideTheirObject)
{
    struct {
        std::int64_t Oks, Flat, Number;
    } cases[] = {{1, 1, 1001}, {7, 999, 7999}, {12, 5, 12005}, {2147483, 647, 2147483647}};
    for (const auto& c : cases) EXPECT_EQ(PremisesOwnerNumber(c.Oks, c.Flat), c.Number) << c.Oks << " " << c.Flat;
}

// There is one case for each refusal: a premises key above 999 runs into the next object's
// numbers, 2147483 × 1000 + 648 overflows the column, and a zero key on either side is refused.
TEST(OwnerNumber, APremisesThatCannotBeNumberedSoIsRefusedNamingItAndItsObject)
{
    struct {
        std::int64_t Oks, Flat;
        const char* Message;
    } cases[] = {
        {5, 1001,
         "Помещение (машино-место) с ключом 1001 объекта недвижимости с ключом 5 нельзя обозначить на карте: "
         "номер 6001 совпадает с номерами помещений объекта с ключом 6; ключ помещения должен быть от 1 до 999."},
        {5, 1000, "номер 6000 совпадает с номерами помещений объекта с ключом 6"},
        {2147483, 648, "номер 2147483 × 1000 + 648 не помещается в столбец Номер_ОН карты (не более 2147483647)."},
        {3000000, 1, "не помещается в столбец Номер_ОН"},
        {5, 0, "с ключом 0 объекта недвижимости с ключом 5 нельзя обозначить на карте: у помещения нет ключа."},
        {0, 3, "у объекта нет ключа."},
    };
    // Only the first case spells out the whole message; the others name just the part that
    // identifies the refusal.
    for (const auto& c : cases) EXPECT_ERROR(PremisesOwnerNumber(c.Oks, c.Flat), c.Message) << c.Oks << " " << c.Flat;
}

} // namespace
} // namespace vardel::test
