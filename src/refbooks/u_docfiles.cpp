/*
 * Keeps a picked document image or signature in memory until its row is saved, then writes it into
 * the row's columns. A window first calls SetStored with what the row already holds. As the user
 * acts, it calls the Pick or Clear helpers, each going through a file dialog or a yes/no question.
 * Store is then called while the row is being inserted or edited. AppliedText and WriteAppliedFile
 * serve showing and viewing the image stored in a Documents row.
 */
#include "refbooks/u_docfiles.h"

#include "common/u_messages.h"
#include "common/u_viewfiles.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "platform/os/Text.h"


namespace vardel::refbooks {

namespace fs = std::filesystem;

void TAttachedFile::SetStored(bool stored)
{
    state_ = stored ? TAppliedState::asApplied : TAppliedState::asEmpty;
    // Dropping the bytes and names means a later Store in asApplied or asEmpty never writes a
    // previously picked file.
    content_.clear();
    type_.clear();
    name_.clear();
}

void TAttachedFile::Take(const fs::path& path)
{
    content_ = os::ReadFile(path);
    std::string extension = path.extension().string();
    // path::extension keeps the leading dot, so "scan.pdf" gives ".pdf", which becomes "pdf" here
    // and the type "PDF"; a file without an extension gets an empty type.
    if (!extension.empty()) extension.erase(0, 1);
    type_ = os::UpperCase(extension);
    // Only the bare file name is kept, not the folder it came from.
    name_ = path.filename().string();
    // Set last, so a read that throws leaves the earlier state, type and name as they were.
    state_ = TAppliedState::asChanged;
}

void TAttachedFile::Clear() { SetStored(false); }

void TAttachedFile::Store(db::TDataset& row, const TAttachedColumns& columns) const
{
    // The blob column must exist; the type, name and size columns are written only where the
    // TAttachedColumns entry names them.
    db::TField& blob = row.FieldByName(columns.Blob);
    const auto set = [&row](const char* column, db::TValue value) {
        if (column) row.FieldByName(column).SetValue(std::move(value));
    };
    // asApplied matches neither branch, so the row keeps the file it already holds; the size is
    // then taken from whatever the blob holds, e.g. a 3072-byte file gives 3.0.
    if (state_ == TAppliedState::asEmpty) {
        blob.Clear();
        set(columns.Type, db::TValue());
        set(columns.Name, db::TValue());
    } else if (state_ == TAppliedState::asChanged) {
        // The bytes read by Take become the blob value.
        blob.SetValue(db::TValue(db::TBlob(content_.begin(), content_.end())));
        set(columns.Type, db::TValue(type_));
        set(columns.Name, db::TValue(name_));
    }
    set(columns.Size, db::TValue(static_cast<double>(blob.AsBlob().size()) / 1024.0));
}

namespace {

bool Pick(ui::TWindowHandle owner, TAttachedFile& file, const char* title, const char* filter, const char* ext)
{
    ui::TFileDialog dialog;
    dialog.Title = title;
    dialog.Filter = filter;
    dialog.DefaultExt = ext;
    // A cancelled dialog gives no path: the answer is false and the file's state is untouched.
    const auto path = ui::Ui().OpenFile(owner, dialog);
    if (!path) return false;
    file.Take(*path);
    return true;
}

bool ClearAsked(ui::TWindowHandle owner, TAttachedFile& file, const char* question)
{
    // Any answer but Yes leaves the file as it is and reports no change.
    if (ShowMessage(owner, question, kCaptionWarning, ui::TMsgButtons::mbYesNo) != ui::TMsgAnswer::maYes) return false;
    file.Clear();
    return true;
}

} // namespace

bool PickImage(ui::TWindowHandle owner, TAttachedFile& file)
{
    return Pick(owner, file, "Образ документа",
                "Документы|*.pdf;*.zip|PDF документ|*.pdf|ZIP документ|*.zip|Все файлы|*.*", ".pdf");
}

bool PickSignature(ui::TWindowHandle owner, TAttachedFile& file)
{
    return Pick(owner, file, "Файл подписи", "Файл подписи|*.sig", ".sig");
}

bool ClearImage(ui::TWindowHandle owner, TAttachedFile& file)
{
    return ClearAsked(owner, file, "Вы действительно хотите удалить прикрепленный образ документа?");
}

bool ClearSignature(ui::TWindowHandle owner, TAttachedFile& file)
{
    return ClearAsked(owner, file, "Вы действительно хотите удалить прикрепленную электронную подпись документа?");
}

std::string AppliedText(TAppliedState state, const std::string& type, const std::string& name)
{
    // Trim drops the joining space when the type or the name is empty, e.g. type "PDF" with an
    // empty name gives "PDF".
    if (state == TAppliedState::asEmpty) return "Отсутствует";
    return os::Trim(type + " " + name);
}

fs::path WriteAppliedFile(db::TDatabase& db, const std::string& id)
{
    // The trimmed key is bound as a number when it spells one, otherwise as the text itself.
    const auto key = os::ParseNumber<std::int64_t>(os::TrimView(id));
    db::TDataset row(db, "Select ID, AppliedFile, AppliedFile_Type, AppliedFile_Name From Documents Where ID = :ID",
                     {{"ID", key ? db::TValue(*key) : db::TValue(id)}});
    if (row.IsEmpty()) throw TError("Документ с ключом \"" + id + "\" не найден.");
    if (row.FieldByName("AppliedFile").IsNull()) throw TError("К документу \"" + id + "\" не прикреплен образ.");
    // The view file is named after the ID read back from the row, together with the stored name
    // and type.
    return WriteViewFile(row.FieldByName("AppliedFile"), std::to_string(row.FieldByName("ID").AsInteger()),
                         row.FieldByName("AppliedFile_Name").AsString(), row.FieldByName("AppliedFile_Type").AsString(),
                         "Документ");
}

} // namespace vardel::refbooks
