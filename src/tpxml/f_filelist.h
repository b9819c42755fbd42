#pragma once

#include "platform/db/Database.h"
#include "platform/ui/UiServices.h"

#include <string>

namespace vardel {

// The window "Список файлов": the files a statement's rows hold (File_Name, File_Kind, File_Obj),
// with adding and deleting. Answers the number of rows when it closes.
int RunFileListDialog(ui::TWindowHandle owner, db::TDatabase& db, const std::string& sql,
                      const std::string& defaultExt, int winScale);

} // namespace vardel
