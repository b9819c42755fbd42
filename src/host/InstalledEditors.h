#pragma once

#include "info/u_infoeditors.h"

namespace vardel::host {

// The editors of the module that the general-information window opens: the customer card (with the
// identity-document card), the input documents and their stock, the reference-book picker and row
// editor, the coordinate-system card and list, the address text, and the object editor with the data
// it reads off the map. The location and premises editors are not part of the module yet: their
// members stay empty and their buttons say so.
TInfoEditors InstalledInfoEditors();

} // namespace vardel::host
