/*
 * Launches the external signing tool over a list of files and turns its run into a result, showing
 * a failure to start or to finish in time to the user instead of throwing.
 */
#include "common/u_signtool.h"

#include "common/u_messages.h"
#include "platform/os/Encoding.h"
#include "platform/os/FileOps.h"
#include "platform/os/Process.h"
#include "platform/os/TempFolder.h"

#include <filesystem>

namespace vardel {

TSignToolResult RunSignTool(const std::string& appPath, const std::vector<std::string>& files,
                            std::chrono::milliseconds limit)
{
    TSignToolResult result;
    try {
        // The temporary folder and its list file go away when this block ends, whether normally or
        // by an exception.
        os::TTempFolder folder("vardel-sign");
        const auto list = folder.Path() / "sign.txt";
        std::string content;
        for (const auto& file : files) content += os::ToAnsi(file) + "\r\n";
        os::WriteFileReplacing(list, content);

        const std::string tool = (std::filesystem::path(appPath) / kSignToolPath).string();
        const auto run = os::RunProcess({tool, list.string()}, appPath, limit);
        result.Started = run.Started;
        result.TimedOut = run.TimedOut;
        result.ExitCode = run.ExitCode;
        // A nonzero exit code is not shown here; callers read it from the result through
        // Succeeded.
        if (!run.Started)
            ShowError("Не удалось запустить программу подписи \"" + tool + "\":\r\n" + run.Error);
        else if (run.TimedOut)
            ShowError("Программа подписи \"" + tool + "\" не завершилась за " +
                      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
                      " с и была остановлена.");
    } catch (const std::exception& e) {
        // An exception before the run, such as a failed list write, leaves the result at its
        // defaults, so Started stays false.
        ShowError(e.what());
    }
    return result;
}

} // namespace vardel
