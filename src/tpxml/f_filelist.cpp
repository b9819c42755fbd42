/*
 * Shows a modal grid over the rows returned by an SQL query. The user can add PDF files as new
 * rows, each holding its name, a kind taken from its extension and its bytes. The user can also
 * delete the marked rows. RunFileListDialog scales and runs the form, then returns how many rows
 * remain.
 */
#include "tpxml/f_filelist.h"

#include "common/u_gridsource.h"
#include "common/u_messages.h"
#include "platform/db/Dataset.h"
#include "platform/os/Text.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grid.h"
#include "platform/ui/StdControls.h"

#include <filesystem>

namespace vardel {

namespace {

class TfmFileList : public ui::TForm {
public:
    // files_ is declared before source_, so the dataset exists when the grid source is built on
    // it.
    TfmFileList(db::TDatabase& db, const std::string& sql, std::string defaultExt)
        : TForm("fmFileList", "Список файлов"), files_(db, sql), source_(files_), defaultExt_(std::move(defaultExt))
    {
        Bounds = {0, 0, 420, 300};
        auto& grid = Add<ui::TGrid>("dbgFiles");
        grid.Bounds = {8, 8, 300, 250};
        grid.Columns = {{"File_Name", "File_Name", 260}, {"File_Kind", "File_Kind", 30}};
        grid.Bind(&source_);
        auto& add = Add<ui::TButton>("bbAdd", "Добавить файлы");
        add.Bounds = {316, 8, 96, 25};
        add.OnClick = [this] { AddFiles(); };
        auto& del = Add<ui::TButton>("bbDelete", "Удалить файл");
        del.Bounds = {316, 41, 96, 25};
        del.OnClick = [this] { DeleteFiles(); };
        auto& close = Add<ui::TButton>("bbClose", "Закрыть", ui::TModalResult::mrClose);
        close.Cancel = true;
        close.Bounds = {316, 233, 96, 25};
    }

    int Count() const { return files_.RecordCount(); }

private:
    void AddFiles()
    {
        ui::TFileDialog dialog;
        dialog.Title = "Добавить файлы";
        dialog.Filter = "Образ документа|*.pdf";
        dialog.DefaultExt = defaultExt_;
        for (const std::string& chosen : ui::OpenFiles(Handle(), dialog)) {
            const std::filesystem::path path(chosen);
            // "scan.pdf" gives kind "PDF" and "a.jpeg" gives "JPE"; a file without an extension
            // gets an empty kind.
            std::string ext = path.extension().string();
            if (!ext.empty()) ext.erase(0, 1);
            files_.Insert();
            files_.FieldByName("File_Name").SetValue(db::TValue(path.filename().string()));
            files_.FieldByName("File_Kind").SetValue(db::TValue(os::UpperCase(ext.substr(0, 3))));
            files_.FieldByName("File_Obj").LoadFromFile(path);
            files_.Post();
        }
    }

    void DeleteFiles()
    {
        if (files_.IsEmpty()) return;
        if (ShowMessage(Handle(), "Вы действительно хотите удалить выбранные строки?", kCaptionWarning,
                        ui::TMsgButtons::mbYesNo) != ui::TMsgAnswer::maYes)
            return;
        auto& grid = Get<ui::TGrid>("dbgFiles");
        std::set<int> rows = grid.MarkedRows;
        // With no marked rows, only the current row is deleted.
        if (rows.empty()) rows.insert(grid.CurrentRow());
        // Deleting from the highest row down keeps the lower record numbers valid; SetRecNo counts
        // from 1, hence the +1.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            if (*it >= 0 && *it < files_.RecordCount()) {
                files_.SetRecNo(*it + 1);
                files_.Delete();
            }
        grid.MarkedRows.clear();
    }

    db::TDataset files_;
    TDatasetGridSource source_;
    std::string defaultExt_;
};

} // namespace

int RunFileListDialog(ui::TWindowHandle owner, db::TDatabase& db, const std::string& sql,
                      const std::string& defaultExt, int winScale)
{
    TfmFileList form(db, sql, defaultExt);
    form.Owner = owner;
    // A scale of zero or below falls back to 100.
    form.ScaleBy(winScale > 0 ? winScale : 100);
    ui::Ui().RunModal(form);
    // The row count is read after the modal run ends, so it includes every addition and deletion.
    return form.Count();
}

} // namespace vardel
