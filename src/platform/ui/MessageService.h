#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vardel::ui {

// A window of the host or of the module; 0 means none.
using TWindowHandle = std::uintptr_t;

enum class TMsgButtons { mbOK, mbOKCancel, mbYesNo, mbYesNoCancel };
enum class TMsgAnswer { maOK, maCancel, maYes, maNo };

// The only way the module puts a message box before the user.
class IMessageService {
public:
    virtual ~IMessageService() = default;
    virtual TMsgAnswer Show(TWindowHandle owner, const std::string& text, const std::string& caption,
                            TMsgButtons buttons) = 0;
};

// The service in force. Until one is set, message boxes are printed to standard error.
IMessageService& MessageService();
// Sets the service in force; nullptr goes back to printing to standard error.
void SetMessageService(std::shared_ptr<IMessageService> service);

// Sets a service for the life of the object, then puts the previous one back.
class TScopedMessageService {
public:
    explicit TScopedMessageService(std::shared_ptr<IMessageService> service);
    ~TScopedMessageService();
    TScopedMessageService(const TScopedMessageService&) = delete;
    TScopedMessageService& operator=(const TScopedMessageService&) = delete;

private:
    std::shared_ptr<IMessageService> previous_;
};

// Answers questions from a queue of scripted answers; with none left, the safe answer: "Cancel"
// where there is one, else "No", else "OK".
class TScriptedAnswers {
public:
    void Push(TMsgAnswer answer) { answers_.push_back(answer); }
    TMsgAnswer Next(TMsgButtons buttons);

private:
    std::deque<TMsgAnswer> answers_;
};

// Prints every message box to standard error as "caption: text" and answers from its script.
class TConsoleMessageService : public IMessageService {
public:
    TMsgAnswer Show(TWindowHandle owner, const std::string& text, const std::string& caption,
                    TMsgButtons buttons) override;
    TScriptedAnswers Answers;
};

// Records every message box (for tests) and answers from its script.
class TRecordingMessageService : public IMessageService {
public:
    struct TRecord {
        TWindowHandle Owner;
        std::string Text;
        std::string Caption;
        TMsgButtons Buttons;
    };

    TMsgAnswer Show(TWindowHandle owner, const std::string& text, const std::string& caption,
                    TMsgButtons buttons) override;

    std::vector<TRecord> Records;
    TScriptedAnswers Answers;
};

} // namespace vardel::ui
