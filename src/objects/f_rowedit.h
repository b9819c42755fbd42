#pragma once

#include "objects/u_rowedits.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Form.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vardel {

class TDatasetGridSource;

// One row of a list of the object editor, in the small window its spec describes: a label and a
// control per field, the labels of required fields green when filled and maroon when not, and the OK
// button enabled only when all are filled. A row with key parameters of its own is first created
// ("Создать"), and the window stays open to edit them.
class TfmRowEdit : public ui::TForm {
public:
    TfmRowEdit(TRowEditor editor, TRowContext context, std::int64_t rowKey);
    ~TfmRowEdit() override;

    std::int64_t RowKey() const { return rowKey_; }
    // Whether the row was written (created or saved).
    bool Written() const { return written_; }

private:
    void BuildKeyParameters(int top);
    void FormShow();
    void FormClose();
    void LoadRow();
    void CheckFields();
    void ApplyRules();
    void Save();
    db::TValue FieldValue(const TRowField& field);
    std::string FieldText(const TRowField& field);

    void OpenKeyParameters(std::int64_t key = 0);
    void ShowKeyParameter();
    void WriteKeyParameter();
    void AddKeyParameter();
    std::int64_t InsertKeyParameter();
    void DeleteKeyParameter();

    const TRowEditorSpec& spec_;
    TRowContext context_;
    std::int64_t rowKey_;
    bool written_ = false;
    bool filling_ = false;
    std::unique_ptr<db::TDataset> row_;
    std::vector<std::vector<std::string>> codes_;   // per field: the codes of its list's items
    std::unique_ptr<db::TDataset> keyPars_;
    std::unique_ptr<TDatasetGridSource> keyParsSource_;
    std::vector<std::string> keyTypeCodes_;
};

// Opens the editor of one row of `editor`'s table under the parent `context.ParentKey`: the row `rowKey`
// (0 for a new one, then its key). True when the row was written.
bool RunRowEdit(ui::TWindowHandle owner, TRowEditor editor, const TRowContext& context, std::int64_t& rowKey,
                int winScale);

} // namespace vardel
