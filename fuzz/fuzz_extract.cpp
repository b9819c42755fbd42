// Registry extracts, as the viewer and the transfer read them: the bytes loaded as a document,
// its kind recognised, its header and content tree read, and every group of objects transferred
// into the cadastral layers of a project laid down once in a private folder. A transfer saves its layers
// when it ends; after each input the layers are put back as they were laid down (their files copied
// back and opened again), so that every input meets the same empty layers.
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
#include <filesystem>
#include <map>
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
    // The project database is not written.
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
        project_ = project;
        for (const char* layer : kLayers) saved_[layer] = Stamp(layer);
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(project_, ec))
            std::filesystem::copy_file(entry.path(), pristine_ / entry.path().filename(), ec);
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
        for (const char* layer : kLayers) {
            if (mi_->TableInfo(std::string(layer), 9).AsBoolean) mi_->RollbackTable(layer);
            if (Stamp(layer) != saved_[layer]) Restore(layer);
        }
        if (!mi_->IsSuccess || OpenTables() != tables_)
            fuzz::SetupFailed("rollback of the layers", mi_->ErrorStr.c_str());
        ui_->Messages.clear();
    }

private:
    int OpenTables() { return mi_->Eval("NumTables()").AsInteger; }

    // What the files of a layer look like now: their sizes and times of writing.
    std::string Stamp(const std::string& layer) const
    {
        std::string stamp;
        std::error_code ec;
        for (const char* ext : {".tab", ".dat", ".map", ".id", ".ind"}) {
            const std::filesystem::path file = std::filesystem::path(project_) / (layer + ext);
            stamp += std::to_string(std::filesystem::file_size(file, ec)) + ":" +
                     std::to_string(std::filesystem::last_write_time(file, ec).time_since_epoch().count()) + ";";
        }
        return stamp;
    }

    // A layer the transfer saved: closed, its files as laid down copied back, opened again.
    void Restore(const std::string& layer)
    {
        mi_->CloseTable(layer, ctRollback);
        std::error_code ec;
        for (const char* ext : {".tab", ".dat", ".map", ".id", ".ind"}) {
            const std::filesystem::path source = pristine_ / (layer + ext);
            const std::filesystem::path target = std::filesystem::path(project_) / (layer + ext);
            std::filesystem::remove(target, ec);
            if (std::filesystem::exists(source, ec))
                std::filesystem::copy_file(source, target, ec);
        }
        mi_->OpenTable(project_ + layer + ".tab", 0, layer);
        saved_[layer] = Stamp(layer);
    }

    // A plane system that holds every registry coordinate.
    static constexpr const char* kClause = "NonEarth Units \"m\" Bounds (0, 0) (10000000, 10000000)";

    os::TTempFolder folder_ {"fuzz-extract"};
    std::shared_ptr<ui::THeadlessUi> ui_ = std::make_shared<ui::THeadlessUi>();
    ui::TScopedUi scope_ {ui_};
    std::unique_ptr<TMapInfo> mi_;
    int tables_ = 0; // the project's own tables
    std::string project_;
    std::filesystem::path pristine_ = [this] {
        std::filesystem::create_directories(folder_.Path() / "pristine");
        return folder_.Path() / "pristine";
    }();
    std::map<std::string, std::string> saved_; // the layers' files as laid down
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
