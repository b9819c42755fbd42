#pragma once

#include "tpxml/u_tpexport.h"

#include <string>

namespace vardel::tpxml {

// Whether `value` is a code of the list `list` (a simple type of the package's schema, such as
// dWall) as the schema folder of the application states it. A list the folder does not have,
// or a missing folder, admits every value: the package's validation speaks then.
bool InCodeList(const std::string& appPath, const std::string& list, const std::string& value);

// The check of a code: a value missing from the list is reported with `what` naming it, and the
// plan fails. Answers whether the value is admitted.
bool CheckCode(TTPExport& ex, const std::string& list, const std::string& value, const std::string& what);

} // namespace vardel::tpxml
