#pragma once
// A scripted window layer that looks at the layout of the windows it shows (nothing outside its parent, no
// overlapping siblings, no caption wider than its control). Tests that use it link the window layer.

#include "platform/ui/Form.h"
#include "platform/ui/HeadlessUi.h"
#include "platform/ui/Layout.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vardel::test {

class TLayoutCheckingUi : public ui::THeadlessUi {
public:
    // `windows`: the captions of the windows looked at (every window when empty); `afterEachAction`: looked at
    // again after every scripted action, for windows whose panels change with what is chosen.
    explicit TLayoutCheckingUi(std::vector<std::string> windows = {}, bool afterEachAction = false)
        : windows_(std::move(windows)), afterEachAction_(afterEachAction)
    {
    }

    // "caption: problem" for every problem seen.
    std::vector<std::string> Problems;

protected:
    void WindowShown(ui::TForm& form) override { Check(form); }
    void ActionDone(ui::TForm& form) override
    {
        if (afterEachAction_) Check(form);
    }

private:
    void Check(ui::TForm& form)
    {
        if (!windows_.empty() && std::find(windows_.begin(), windows_.end(), form.Caption) == windows_.end()) return;
        for (const auto& problem : ui::LayoutProblems(form)) Problems.push_back(form.Caption + ": " + problem);
    }

    std::vector<std::string> windows_;
    bool afterEachAction_;
};

} // namespace vardel::test
