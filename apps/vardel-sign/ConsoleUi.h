#pragma once

#include "platform/ui/HeadlessUi.h"

namespace vardel::signtool {

// The signing tool's window layer: messages go to standard error, and a text query is asked on
// the controlling terminal (without echo when masked); with no terminal the query is cancelled.
class TConsoleUi : public ui::THeadlessUi {
public:
    TConsoleUi() : THeadlessUi(true) {}
    std::optional<std::string> InputQuery(ui::TWindowHandle owner, const std::string& caption,
                                          const std::string& prompt, bool masked) override;
};

} // namespace vardel::signtool
