// vardel-sign LISTFILE: the signing tool the export launches. Signs every file named in the list
// (one path a line, ANSI code page) into the file's ".sig" with the configured certificate, adding
// a signature when the file is signed already, and checks each result. Says one line per file on
// standard error; the exit status is 0 only when every file got a valid signature.
#include "ConsoleUi.h"

#include "platform/os/Encoding.h"
#include "platform/os/Error.h"
#include "platform/os/FileOps.h"
#include "common/u_signfiles.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vardel::signtool {

namespace fs = std::filesystem;

namespace {

constexpr int kExitSigned = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

std::vector<std::string> ReadList(const fs::path& listFile)
{
    const std::string text = os::ReadFile(listFile);
    std::vector<std::string> files;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            files.push_back(os::FromAnsi(line));
    }
    return files;
}

// The application folder: the tool lives in its "Win64" folder.
std::string AppFolder(const char* argv0)
{
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error)
        self = fs::absolute(argv0, error);
    return self.parent_path().parent_path().string() + "/";
}

void Report(const std::string& file, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", file.c_str(), text.c_str());
}

constexpr const char* kUsage = "Использование: vardel-sign СПИСОК_ФАЙЛОВ\n"
                               "  СПИСОК_ФАЙЛОВ  текстовый файл: по одному пути к подписываемому файлу в строке\n";

int Run(int argc, char** argv)
{
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fprintf(stdout, "%s", kUsage);
        return kExitSigned;
    }
    if (argc != 2 || (argv[1][0] == '-' && argv[1][1] != '\0')) {
        std::fprintf(stderr, "%s", kUsage);
        return kExitUsage;
    }
    std::vector<std::string> files;
    try {
        files = ReadList(argv[1]);
    } catch (const TError& e) {
        std::fprintf(stderr, "vardel-sign: %s\n", e.what());
        return kExitUsage;
    }

    const std::string appPath = AppFolder(argv[0]);
    std::optional<sign::TCertificate> signer;
    TSignSettings settings;
    try {
        settings = ReadSignSettings(appPath);
        signer.emplace(ConfiguredSigner(settings, UiPasswordPrompt(0)));
    } catch (const std::exception& e) {
        for (const auto& file : files)
            Report(file, std::string("не подписан: ") + e.what());
        return files.empty() ? kExitSigned : kExitFailed;
    }

    bool allSigned = true;
    for (const auto& file : files) {
        try {
            TSignOutcome outcome = SignFile(file, *signer);
            std::size_t signers = CheckSignedFile(file, settings.RootsFolder);
            Report(file, outcome == TSignOutcome::soSigned
                             ? "подписан"
                             : "добавлена подпись, подписей: " + std::to_string(signers));
        } catch (const std::exception& e) {
            allSigned = false;
            Report(file, std::string("ошибка: ") + e.what());
        }
    }
    return allSigned ? kExitSigned : kExitFailed;
}

} // namespace

} // namespace vardel::signtool

int main(int argc, char** argv)
{
    vardel::ui::SetUi(std::make_shared<vardel::signtool::TConsoleUi>());
    return vardel::signtool::Run(argc, argv);
}
