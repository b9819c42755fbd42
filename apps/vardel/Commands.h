#pragma once

#include "CommandLine.h"

#include "platform/os/FileOps.h"

#include <functional>
#include <string>
#include <vector>

namespace vardel::app {

struct TCommand {
    std::string Name;
    std::string Summary;
    TSyntax Syntax;                    // everything its command line may hold
    std::string Notes;                 // lines the help adds after the options
    std::function<int(const TCommandLine&)> Run;   // exit status
    bool Windowed = false;             // opens windows: takes the window script options
    bool Pictured = false;             // opens windows it scripts itself: takes only --screenshot
};

// --app DIR and --project DIR, required, as most commands take them.
TOption AppOption();
TOption ProjectOption();

// The usage line and the description of the options and arguments of `command`.
std::string UsageText(const TCommand& command);

// Shows `text` in a message box "Ошибка" (printed to standard error); answers the exit status 1.
int ShowError(const std::string& text);
// Folders as the exports take them: with a trailing separator, absolute.
using os::AbsoluteFolder;
using os::WithSeparator;

// Every command of the host program, in the order the help lists them.
const std::vector<TCommand>& Commands();

// Commands of the logging and file services.
void AddFileCommands(std::vector<TCommand>& commands);

// Commands of the application folder and the code lists.
void AddDataCommands(std::vector<TCommand>& commands);

// The command that runs statements and expressions of the embedded map engine.
void AddMapCommands(std::vector<TCommand>& commands);

// The command that runs the signing window.
void AddSignCommands(std::vector<TCommand>& commands);

// The command that creates a technical-plan project.
void AddProjectCommands(std::vector<TCommand>& commands);

// The command that imports registry extracts into the cadastral layers of a project.
void AddImportCommands(std::vector<TCommand>& commands);

// The commands of drawing sheets and floor plans.
void AddDrawingCommands(std::vector<TCommand>& commands);

// The command of the window of the general information of a plan.
void AddInfoCommands(std::vector<TCommand>& commands);

// The command of the object editor.
void AddObjectCommands(std::vector<TCommand>& commands);
// The command that loads an object's contours from a survey catalogue.
void AddContourCommands(std::vector<TCommand>& commands);

// The command that writes a printed document's DOCX and PDF.
void AddDocumentCommands(std::vector<TCommand>& commands);

// The desktop program (with Qt only).
void AddGuiCommands(std::vector<TCommand>& commands);

} // namespace vardel::app
