#pragma once

#include "platform/ui/UiServices.h"

#include <string>

namespace vardel {

// Captions of the system's message boxes.
inline constexpr const char* kCaptionError = "Ошибка";
inline constexpr const char* kCaptionInfo = "Информация";
inline constexpr const char* kCaptionWarning = "Предупреждение";

// Shows a message box through the user interface in force.
ui::TMsgAnswer ShowMessage(ui::TWindowHandle owner, const std::string& text, const std::string& caption,
                           ui::TMsgButtons buttons = ui::TMsgButtons::mbOK);

// Shows an error: caption "Ошибка", no owner window.
void ShowError(const std::string& text);

} // namespace vardel
