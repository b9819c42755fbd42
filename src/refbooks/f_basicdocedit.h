#pragma once

#include "platform/ui/UiServices.h"

#include <string>

namespace vardel {

namespace db {
class TDatabase;
}

// "Исходный документ" (TfmBasicDocEdit): one row of Basic_Documents of `db` (the project database,
// or the reference database for the user's stock), its marks, scale, dates and document; `ref` is
// the reference database with the kind tables. `id` is the row's key as text, "" for a new one.
// Answers true when the entry was saved with "&OK"; `id` then holds the row's key. A failure is
// shown in a message box.
bool RunBasicDocEdit(ui::TWindowHandle owner, db::TDatabase& db, db::TDatabase& ref, std::string& id, int winScale);

// The text that describes a document of `db` in the entry: its name (or the name of its kind),
// series, number, date, issuing body and the attached image; "" when there is no such document.
std::string DescribeDocument(db::TDatabase& db, db::TDatabase& ref, const std::string& documentId);

} // namespace vardel
