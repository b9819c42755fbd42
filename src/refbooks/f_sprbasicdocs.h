#pragma once

#include "platform/ui/UiServices.h"

#include <string>

namespace vardel {

namespace db {
class TDatabase;
}

// "Перечень исходных документов" (TfmSprBasicDocs): the input documents the user keeps in the
// reference database `ref`, kept with the input-document entry and copied into the project `prj`
// with "&Выбрать" (the marked entries, or the current one when none is marked). Answers true when
// entries were copied. A failure is shown in a message box.
bool RunSprBasicDocs(ui::TWindowHandle owner, db::TDatabase& ref, db::TDatabase& prj, int winScale);

// The statement of the stock list; with `filtered`, only the entries whose document's name contains
// the text given as the parameter :F (a pattern made by ContainsPattern).
std::string SprBasicDocsSql(bool filtered);

} // namespace vardel
