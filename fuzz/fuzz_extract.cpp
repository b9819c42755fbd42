// Registry extracts, as the viewer and the transfer read them: the bytes loaded as a document,
// its kind recognised, its header and content tree read, and every group of objects transferred
// into the cadastral layers of a project laid down once in a private folder. After each input the
// layers are rolled back to their files, so that every input meets the same empty layers.
#include "FuzzSupport.h"

#include "data/AppFolder.h"
#include "import/u_contenttree.h"
#include "import/u_extract.h"
#include "import/u_transfer.h"
#include "mapinfo/f_create.h"
#include "mapinfo/u_mapinfo.h"
#include "platform/mapengine/MapInfoApp.h"
#include "platform/os/TempFolder.h"
#include "platform/ui/HeadlessUi.h"
#include "platform/xml/Document.h"

#include <array>
#include <memory>
#include <string>

namespace {

using namespace vardel;

// The cadastral layers of a project, each the target of one group of objects (zones and
// coastlines share theirs).
constexpr std::array<const char*, 8> kLayers {"ГКН_Кварталы",   "ГКН_Участки", "ГКН_Участки_части", "ГКН_Участки_точки",
                                              "ГКН_Пункты_ОМС", "ГКН_Границы", "ГКН_Зоны",          "ГКН_Объекты_КС"};

// The parcels of a document that are transferred: the first ones of the tree, as if the user had
// chosen them. The boundary points of a parcel are looked up among those already written, so a
// plan of territory with thousands of points keeps the transfer busy for many seconds, and the
// fuzzer would see a few inputs a minute; every other group is transferred whole.
constexpr int kChosenParcels = 8;

TImportOptions LayerOptions()
{
    TImportOptions options;
    options.BlockTable = kLayers[0];
    options.ParcelTable = kLayers[1];
    options.PartTable = kLayers[2];
    options.PointTable = kLayers[3];
    options.OmsTable = kLayers[4];
    options.BoundTable = kLayers[5];
    options.ZoneTable = options.CoastTable = kLayers[6];
    options.OksTable = kLayers[7];
    // Only the parcels chosen in the tree (see kChosenParcels).
    options.OnlySelected = true;
    // The layers stay as their files have them: no commit, and the project database is not written.
    options.CommitEvery = 0;
    options.InDoc = false;
    return options;
}

class TProject {
public:
    TProject()
    {
        const std::string app = (folder_.Path() / "app" / "").string();
        const std::string project = (folder_.Path() / "проект" / "").string();
        try {
            data::SetupAppFolder(folder_.Path() / "app");
        } catch (const TError& e) {
            fuzz::SetupFailed("application folder", e.what());
        }
        mi_ = std::make_unique<TMapInfo>(mapengine::CreateMapEngine(), app);
        if (!CreateProject(*mi_, {app, project, "77", "", "", kClause, "1.0"}) || !mi_->IsSuccess)
            fuzz::SetupFailed("project", mi_->ErrorStr.c_str());
        tables_ = OpenTables();
    }

    void Transfer(const TImportSource& source)
    {
        TImportTransfer transfer(*mi_, source, options_, nullptr);
        transfer.Run();
    }

    // Back to the empty layers, whatever the input left behind: the tables the transfer opened are
    // closed (they come after the project's own) and the layers it wrote are read again from their
    // files, which is what costs, so only those.
    void Reset()
    {
        mi_->ErrorState(false, "");
        for (int open = OpenTables(); open > tables_; --open)
            mi_->CloseTable(mi_->TableInfo(std::int64_t(open), 1).AsString, ctRollback);
        for (const char* layer : kLayers)
            if (mi_->TableInfo(std::string(layer), 9).AsBoolean) mi_->RollbackTable(layer);
        if (!mi_->IsSuccess || OpenTables() != tables_)
            fuzz::SetupFailed("rollback of the layers", mi_->ErrorStr.c_str());
        ui_->Messages.clear();
    }

private:
    int OpenTables() { return mi_->Eval("NumTables()").AsInteger; }

    // A plane system that holds every registry coordinate.
    static constexpr const char* kClause = "NonEarth Units \"m\" Bounds (0, 0) (10000000, 10000000)";

    os::TTempFolder folder_ {"fuzz-extract"};
    std::shared_ptr<ui::THeadlessUi> ui_ = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi scope_ {ui_};
    std::unique_ptr<TMapInfo> mi_;
    int tables_ = 0; // the project's own tables
    const TImportOptions options_ = LayerOptions();
};

void Read(const xml::TDocument& document)
{
    const int code = ExtractCode(document);
    const auto accepted = ExtractCodeOf(code);
    if (!accepted) {
        RefusalMessage(KindOf(code));
        return;
    }
    KindLabel(code);
    const TExtractFormat& format = ExtractFormat(*accepted);
    TContentTree tree = BuildContentTree(document, format, "");
    int chosen = 0;
    for (TContentNode& parcel : tree.Sections[csParcels]) parcel.Selected = chosen++ < kChosenParcels;
    fuzz::Session<TProject>().Transfer({document, format, tree, ReadHeader(document, format)});
}

} // namespace

VARDEL_FUZZ_SESSION(TProject)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    xml::TDocument document;
    if (document.LoadXml(fuzz::Text(data, size))) fuzz::Refusable([&] { Read(document); });
    fuzz::Session<TProject>().Reset();
    return 0;
}
