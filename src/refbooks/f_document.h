#pragma once

#include "platform/ui/UiServices.h"

#include <string>

namespace vardel {

namespace db {
class TDatabase;
}

// "Документ" (TfmDocument): one row of Documents of `prj` with its kind from the kind tables of
// `ref`, its requisites, its attached image and detached signature. `id` is the row's key as text,
// "" for a new one; `defaultGroup` ("0100") and `defaultKind` preset the kind of a new document;
// `prgMask` 4 opens the card on the second version of the kind tables. Answers true when the card
// was closed with "&OK" (`id` then holds the row's key) and also after "&Удалить" (`id` is then
// empty: the caller drops its link to the deleted document). A failure is shown in a message box.
bool RunDocumentCard(ui::TWindowHandle owner, int prgMask, db::TDatabase& prj, db::TDatabase& ref, std::string& id,
                     const std::string& defaultGroup, const std::string& defaultKind, int winScale);

} // namespace vardel
