#pragma once

#include <string>
#include <vector>

namespace vardel::ui {
class THeadlessUi;
}

namespace vardel::app {

// Takes the options that script the windows of a command out of `args`, in their order, into `ui`:
//   --set NAME=VALUE   set a named control ("form.control" names the window too)
//   --click NAME       click a named control
//   --answer yes|no|ok|cancel   answer the next question
//   --file PATH        answer the next file or folder dialog ("" cancels it)
// Returns the other arguments. Throws TUsageError for a malformed option.
std::vector<std::string> TakeScript(const std::vector<std::string>& args, ui::THeadlessUi& ui);

// The lines that describe these options in a command's help.
const char* ScriptHelp();

} // namespace vardel::app
