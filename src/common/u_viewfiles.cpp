#include "common/u_viewfiles.h"

#include "common/u_messages.h"
#include "platform/db/Dataset.h"
#include "platform/os/FileOps.h"
#include "platform/os/Process.h"
#include "platform/os/TempFolder.h"
#include "platform/os/Text.h"
#include "platform/ui/HeadlessUi.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

namespace vardel {

namespace fs = std::filesystem;

namespace {

// The private folder of the files opened for viewing: one per process, removed with the process.
const fs::path& ViewFolder()
{
    static std::once_flag made;
    static std::unique_ptr<os::TTempFolder> folder;
    std::call_once(made, [] { folder = std::make_unique<os::TTempFolder>("vardel-view"); });
    return folder->Path();
}

// `name` cut to the length a file name may have, its extension kept.
std::string FittedFileName(std::string name)
{
    if (name.size() <= os::kMaxFileNameBytes) return name;
    const auto dot = name.rfind('.');
    const std::string extension =
        dot != std::string::npos && name.size() - dot <= 16 ? name.substr(dot) : std::string();
    const std::string_view stem(name.data(), name.size() - extension.size());
    return std::string(os::CutAtCharBoundary(stem, os::kMaxFileNameBytes - extension.size())) + extension;
}

} // namespace

fs::path WriteViewFile(const db::TField& blob, const std::string& folderKey, const std::string& storedName,
                       const std::string& kind, const std::string& fallback)
{
    std::string name = os::PortableFileName(storedName);
    if (name.empty()) name = os::PortableFileName(fallback);
    const std::string extension = os::PortableFileName(os::LowerCase(kind));
    if (!extension.empty() && name.find('.') == std::string::npos) name += "." + extension;
    const fs::path folder = ViewFolder() / os::PortableFileName(folderKey);
    fs::create_directories(folder);
    const fs::path file = folder / FittedFileName(name);
    blob.SaveToFile(file);
    return file;
}

void ShellOpen(ui::TWindowHandle owner, const fs::path& file)
{
    if (auto* headless = dynamic_cast<ui::THeadlessUi*>(&ui::Ui())) {
        headless->Dialogs.push_back({"shell", file.string(), file.string()});
        return;
    }
    if (!os::DisplayAvailable()) {
        // nothing to open it on (a session over ssh, a script): the path is what the user can use
        std::printf("%s\n", file.string().c_str());
        std::fflush(stdout);
        return;
    }
    const auto result = os::RunProcess({"xdg-open", file.string()}, {}, std::chrono::milliseconds(10000));
    if (!result.Succeeded())
        ShowMessage(
            owner,
            "Не удалось открыть файл \"" + file.string() + "\": " +
                (result.Started ? "программа завершилась с кодом " + std::to_string(result.ExitCode) : result.Error),
            kCaptionError);
}

} // namespace vardel
