#include "Commands.h"

#include "platform/ui/UiServices.h"

#include <filesystem>

namespace vardel::app {

int ShowError(const std::string& text)
{
    ui::Ui().MessageBox(0, text, "Ошибка", ui::TMsgButtons::mbOK);
    return 1;
}

std::string WithSeparator(const std::string& folder)
{
    return (std::filesystem::path(folder) / "").string();
}

std::string AbsoluteFolder(const std::string& folder)
{
    return WithSeparator(std::filesystem::absolute(folder).string());
}

} // namespace vardel::app
