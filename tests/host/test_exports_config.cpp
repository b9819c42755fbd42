// GetCfgBase as the host calls it: libvardel.so through dlopen, a 186-byte record of its own.
#include "HostLibrary.h"
#include "TestSupport.h"

#include "platform/db/Database.h"
#include "platform/os/Encoding.h"
#include "platform/os/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vardel {
namespace {

using TGetCfgBaseFn = void(const char*, uint8_t*);
using TSetting = std::pair<std::string, std::optional<std::string>>;

// The slots below run back to back with no gaps: 150+6+5+3+5+5+5+4+3 = 186. The last slot starts
// at 183 and ends at 186.
constexpr size_t kRecord = 186;
constexpr size_t kGuard = 8; // bytes after the record that must stay untouched

// The record's fields as offset and width; values below are written as the host sees them.
struct TSlot {
    size_t offset;
    size_t width;
};
// kladr_date, given in the first test, has no slot here. The tests therefore expect it to leave no
// bytes in the record.
constexpr TSlot kProjection {0, 150}, kExportKind {150, 6}, kExportSize {156, 5}, kExportPdf {161, 3},
    kWinScale {164, 5}, kUslWidth {169, 5}, kUslHeight {174, 5}, kYear {179, 4}, kKladr {183, 3};

// CP1251 bytes of "да" and "нет".
const std::string kDa = "\xE4\xE0";
const std::string kNet = "\xED\xE5\xF2";

// Replaces exactly bytes.size() characters at the slot's offset, so the record keeps its length
// and the rest of the slot stays as it was. For example, "PNG" at 150 overwrites 150..152, and
// 153..155 stay zero in Expected. Longer bytes would run into the next slot, which is why Expected
// checks the width first.
std::string Put(std::string record, TSlot slot, const std::string& bytes)
{
    record.replace(slot.offset, bytes.size(), bytes);
    return record;
}

class CfgBaseExport : public testing::Test {
protected:
    void SetUp() override
    {
        // The export is given the folder above "Программа", converted to the host's encoding and
        // ending in a slash. It finds Справочники.mdb inside that subfolder.
        std::filesystem::create_directory(folder_.Path() / "Программа");
        appAnsi_ = os::ToAnsi(folder_.Path().string() + "/Программа/");
        getCfgBase_ = library_.Get<TGetCfgBaseFn>("GetCfgBase");
        // Stops the test here, so Call never runs through a null function pointer.
        ASSERT_NE(getCfgBase_, nullptr);
    }

    void MakeSettings(const std::vector<TSetting>& rows)
    {
        const auto file = folder_.Path() / "Программа" / "Справочники.mdb";
        // Each call starts from a fresh database that holds only the given rows. A nullopt value
        // is stored as an empty db::TValue, i.e. a null Значение.
        std::filesystem::remove(file);
        db::TDatabase::CreateFile(file);
        db::TDatabase db;
        db.OpenFile(file);
        db.Execute("Create Table Настройки (ID COUNTER PRIMARY KEY, Параметр TEXT(50), Значение MEMO)");
        for (const auto& [key, value] : rows)
            db.Execute("Insert Into Настройки (Параметр, Значение) Values (:K, :V)",
                       {{"K", key}, {"V", value ? db::TValue(*value) : db::TValue()}});
    }

    // The record the host gets back, with the guard bytes after it.
    std::string Call()
    {
        // The whole buffer starts as 0xAA. This shows both a write past byte 186 into the guard
        // and a failed call that wrote nothing at all.
        std::vector<uint8_t> buffer(kRecord + kGuard, 0xAA);
        getCfgBase_(appAnsi_.c_str(), buffer.data());
        return std::string(buffer.begin(), buffer.end());
    }

    static std::string Expected(const std::vector<std::pair<TSlot, std::string>>& fields)
    {
        // Every byte not named in fields is expected to be zero, so the export must clear the
        // record's unused slot tails.
        std::string record(kRecord, '\0');
        for (const auto& [slot, bytes] : fields) {
            EXPECT_LE(bytes.size(), slot.width);
            record = Put(record, slot, bytes);
        }
        return record + std::string(kGuard, '\xAA');
    }

    os::TTempFolder folder_ {"vardel-host-cfg"};
    test::THostLibrary library_;
    std::string appAnsi_;
    TGetCfgBaseFn* getCfgBase_ = nullptr;
};

TEST_F(CfgBaseExport, FillsEveryByteFromAllKeys)
{
    MakeSettings({{"projection", "CoordSys Earth Projection 1, 104"}, {"export_kind", "PNG"}, {"export_size", "150"},
                  {"export_pdf", "нет"}, {"win_scale", "125"}, {"usl_width", "5.5"}, {"usl_height", "2.5"},
                  {"year", "2021"}, {"kladr_update", "да"}, {"kladr_date", "01.01.2023"}});
    // Text values come back as stored. "нет" for export_pdf comes back as the CP1251 bytes in
    // kNet, and kladr_update "да" fills the kladr slot.
    EXPECT_EQ(Call(), Expected({{kProjection, "CoordSys Earth Projection 1, 104"}, {kExportKind, "PNG"},
                                {kExportSize, "150"}, {kExportPdf, kNet}, {kWinScale, "125"}, {kUslWidth, "5.5"},
                                {kUslHeight, "2.5"}, {kYear, "2021"}, {kKladr, kDa}}));
}

TEST_F(CfgBaseExport, FillsDefaultsAndKeepsValuesAsStored)
{
    // An empty export_size and a null export_pdf both take defaults ("300", kDa). Absent keys such
    // as projection, export_kind and usl_height take defaults too. "0125" is copied as text, not
    // reparsed as a number.
    MakeSettings({{"export_size", ""}, {"export_pdf", std::nullopt}, {"win_scale", "0125"}, {"year", "2023"},
                  {"kladr_update", "нет"}, {"usl_width", "6"}});
    EXPECT_EQ(Call(), Expected({{kProjection, "NonEarth Units \"m\" Bounds (0,0)(2000000,2000000)"},
                                {kExportKind, "JPEG"}, {kExportSize, "300"}, {kExportPdf, kDa}, {kWinScale, "0125"},
                                {kUslWidth, "6"}, {kUslHeight, "3.2"}, {kYear, "2023"}, {kKladr, kNet}}));
}

TEST_F(CfgBaseExport, FailureLeavesTheHostRecordAlone)
{
    // No database was made in this test, so the call must fail. Every byte, guard included, must
    // still read 0xAA.
    const std::string untouched(kRecord + kGuard, '\xAA');
    EXPECT_EQ(Call(), untouched); // no reference database in the folder
    // A null record pointer must simply return. The export must also not create the missing
    // database while looking for it.
    getCfgBase_(appAnsi_.c_str(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "Программа" / "Справочники.mdb"));
}

} // namespace
} // namespace vardel
