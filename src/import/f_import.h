#pragma once

#include "mapinfo/DialogFrame.h"
#include "import/u_contenttree.h"
#include "import/u_details.h"
#include "import/u_transfer.h"
#include "platform/db/Database.h"
#include "platform/ui/TreeView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vardel {

namespace xml {
class TDocument;
}

// The options window "Импорт КВ или КПТ": which tables receive which objects.
class TfmImportDialog : public ui::TForm {
public:
    // Fills the table lists from the open mappable tables of `mi` and enables the groups the tree
    // of a document of `format` has.
    TfmImportDialog(TMapInfo& mi, const TExtractFormat& format, const TContentTree& tree);

    // The options as the window shows them.
    TImportOptions Options();

private:
    struct TGroup {
        const char* Check;
        const char* Combo;
        std::string Default;
        bool Available;
    };
    void UpdatePoints();
    void UncheckEmpty();
    std::vector<TGroup> groups_;
};

// Reports the transfer's position: the status text, the position and the maximum.
using TImportProgress = std::function<void(const std::string&, int, int)>;

// The extract viewer "Просмотр КВ или КПТ": recognises a registry document, shows its header and
// the tree of its objects with the details of the selected one, filters the parcels and starts
// the transfer into the map tables.
class TfmImport : public TDialogWindow {
public:
    TfmImport();
    ~TfmImport() override;

    int Prog = 2;
    std::string TmpPath;
    TImportProgress OnProgress;   // besides the window's own bar

    // Loads `path` as the user's choice in the open dialog does.
    void OpenFile(const std::string& path);
    void ApplyFilter();
    void ClearFilter();
    // Asks for the options and transfers the document; the window closes after a confirmed import.
    void Import();

    // The kind of the loaded document; null when none is loaded.
    const TExtractFormat* Format() const { return format_; }
    const TContentTree& Tree() const { return tree_; }
    TContentTree& Tree() { return tree_; }
    // Colour of a tree node (0xRRGGBB) by its index: green with geometry, navy for sections.
    std::uint32_t NodeColor(const ui::TTreeView::TNode& node) const;
    // The boxes shown for the selected node; empty for the empty panel.
    const std::vector<TDetail>& Details() const { return details_; }
    const TImportResult& Result() const { return result_; }

private:
    void FormShow();
    void FormClose();
    void ResetHeader();
    void BuildTree();
    void TreeChange();
    // Marks the parcels whose nodes are selected in the tree; answers how many there are.
    int MarkSelectedParcels();
    void Log(const std::string& text);
    std::string CodeName(const std::string& table, const std::string& field, const std::string& key,
                         const std::string& code);

    std::unique_ptr<xml::TDocument> doc_;
    const TExtractFormat* format_ = nullptr;
    std::string filter_;   // "" for no filter
    bool isUpdate_ = false;
    TContentTree tree_;
    TExtractHeader header_;
    std::unique_ptr<db::TDatabase> conSpr_;
    std::vector<TDetail> details_;
    TImportResult result_;
    ui::TTreeView& tree_view_;
};

// Shows the viewer modally over `mapInfo`; with `file` it opens that file once shown.
// Answers what the transfer did (nothing when no transfer ran).
TImportResult RunImportDialog(ui::TWindowHandle parent, std::shared_ptr<mapengine::IMapInfoApp> mapInfo, int prog,
                              const std::string& appPath, const std::string& file = {},
                              const TImportProgress& progress = {});

} // namespace vardel
