/*
 * Computes the map owner number of a premises from its object and premises keys. It refuses any
 * pair that would overflow the 32-bit map column or collide with the numbers of another object's
 * premises.
 */
#include "common/u_ownernumber.h"

#include "platform/os/Error.h"

#include <limits>
#include <string>

namespace vardel {

namespace {

constexpr std::int64_t kMaxOwnerNumber = std::numeric_limits<std::int32_t>::max();

// Why the premises cannot carry a number; empty when it can.
std::string Refusal(std::int64_t oksId, std::int64_t flatId)
{
    if (oksId < 1) return "у объекта нет ключа";
    if (flatId < 1) return "у помещения нет ключа";
    // Dividing before multiplying keeps this test free of overflow. For flatId 5, (2147483647 - 5)
    // / 1000 is 2147483, so oksId 2147483 gives 2147483005 and oksId 2147484 is refused.
    if (oksId > (kMaxOwnerNumber - flatId) / kPremisesPerObject)
        return "номер " + std::to_string(oksId) + " × " + std::to_string(kPremisesPerObject) + " + " +
               std::to_string(flatId) + " не помещается в столбец Номер_ОН карты (не более " +
               std::to_string(kMaxOwnerNumber) + ")";
    // This check runs after the overflow test, so the product below cannot overflow. oksId 7 with
    // flatId 1003 gives 8003, which reads back as premises 3 of object 8.
    if (flatId >= kPremisesPerObject) {
        const std::int64_t number = oksId * kPremisesPerObject + flatId;
        return "номер " + std::to_string(number) + " совпадает с номерами помещений объекта с ключом " +
               std::to_string(number / kPremisesPerObject) + "; ключ помещения должен быть от 1 до " +
               std::to_string(kPremisesPerObject - 1);
    }
    return {};
}

} // namespace

std::int64_t PremisesOwnerNumber(std::int64_t oksId, std::int64_t flatId)
{
    if (const std::string why = Refusal(oksId, flatId); !why.empty())
        throw TError("Помещение (машино-место) с ключом " + std::to_string(flatId) + " объекта недвижимости с ключом " +
                     std::to_string(oksId) + " нельзя обозначить на карте: " + why + ".");
    return oksId * kPremisesPerObject + flatId;
}

} // namespace vardel
