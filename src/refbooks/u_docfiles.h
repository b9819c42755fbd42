#pragma once

#include "platform/ui/UiServices.h"

#include <filesystem>
#include <string>

namespace vardel::db {
class TDatabase;
class TDataset;
} // namespace vardel::db

namespace vardel::refbooks {

// The state of a file attached to a row: none, the one stored in the row, or one picked from disk
// that replaces it when the row is saved.
enum class TAppliedState { asEmpty, asApplied, asChanged };

// The columns that keep an attached file: its bytes, and where the table has them its type (the
// extension, upper-cased), its file name and its size in kilobytes.
struct TAttachedColumns {
    const char* Blob;
    const char* Type = nullptr;
    const char* Name = nullptr;
    const char* Size = nullptr;
};
inline constexpr TAttachedColumns kDocumentImage {"AppliedFile", "AppliedFile_Type", "AppliedFile_Name",
                                                  "AppliedFile_Size"};
inline constexpr TAttachedColumns kDocumentSign {"AppliedFile_Sign"};
inline constexpr TAttachedColumns kStockImage {"Изображение", "Изображение_тип", "Изображение_название"};
inline constexpr TAttachedColumns kStockSign {"Изображение_подпись"};

// What a window knows of one attached file until its row is saved. A picked file is read at once,
// so that what is saved is what the user chose, whatever happens to the file afterwards.
class TAttachedFile {
public:
    TAppliedState State() const { return state_; }
    // The row holds a file (asApplied) or none (asEmpty).
    void SetStored(bool stored);
    // Reads `path` as the new file; throws TError naming it when it cannot be read.
    void Take(const std::filesystem::path& path);
    void Clear();
    // The type and name of the picked file.
    const std::string& Type() const { return type_; }
    const std::string& Name() const { return name_; }

    // Puts the state into the row being edited or inserted: asEmpty clears the file, its type and
    // name, asChanged stores the picked one; the size (bytes / 1024) follows what the row then holds.
    void Store(db::TDataset& row, const TAttachedColumns& columns) const;

private:
    TAppliedState state_ = TAppliedState::asEmpty;
    std::string content_;
    std::string type_;
    std::string name_;
};

// The file dialogs and questions of the document windows. Each answers whether the state changed.
bool PickImage(ui::TWindowHandle owner, TAttachedFile& file);
bool PickSignature(ui::TWindowHandle owner, TAttachedFile& file);
bool ClearImage(ui::TWindowHandle owner, TAttachedFile& file);
bool ClearSignature(ui::TWindowHandle owner, TAttachedFile& file);

// The text that shows an attached image: "<type> <file name>", or "Отсутствует".
std::string AppliedText(TAppliedState state, const std::string& type, const std::string& name);

// Writes the image stored in the Documents row `id` of `db` for viewing (WriteViewFile: the module's
// private temporary folder, under the bare file name it was stored with) and answers the file's path.
// Throws TError when the row or its image is missing.
std::filesystem::path WriteAppliedFile(db::TDatabase& db, const std::string& id);

} // namespace vardel::refbooks
