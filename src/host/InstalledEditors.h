#pragma once

#include "info/u_infoeditors.h"

namespace vardel::host {

// The editors of the module that the general-information window opens: the customer card (with the
// identity-document card), the input documents and their stock, the reference-book picker and row
// editor, the coordinate-system card and list, the address text. The object editor is not part of
// the module yet: its member stays empty and its buttons say so.
TInfoEditors InstalledInfoEditors();

} // namespace vardel::host
