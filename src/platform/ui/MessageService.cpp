/*
 * Keeps a process-wide message service in a slot behind a mutex, falling back to a console
 * service, and TScopedMessageService swaps the slot for the length of a scope. TScriptedAnswers
 * hands out queued answers that fit the buttons shown. The console service prints each message to
 * standard error and the recording service stores it, and both take their answer from their own
 * Answers queue.
 */
#include "platform/ui/MessageService.h"

#include <cstdio>
#include <mutex>

namespace vardel::ui {

namespace {

std::mutex gServiceMutex;
std::shared_ptr<IMessageService> gService;

// Created on the first call and shared by every later fallback.
std::shared_ptr<IMessageService> DefaultService()
{
    static const auto console = std::make_shared<TConsoleMessageService>();
    return console;
}

bool Offers(TMsgButtons buttons, TMsgAnswer answer)
{
    switch (buttons) {
    case TMsgButtons::mbOK: return answer == TMsgAnswer::maOK;
    case TMsgButtons::mbOKCancel: return answer == TMsgAnswer::maOK || answer == TMsgAnswer::maCancel;
    case TMsgButtons::mbYesNo: return answer == TMsgAnswer::maYes || answer == TMsgAnswer::maNo;
    case TMsgButtons::mbYesNoCancel: return answer != TMsgAnswer::maOK;
    }
    return false;
}

} // namespace

IMessageService& MessageService()
{
    std::lock_guard lock(gServiceMutex);
    if (!gService) gService = DefaultService();
    return *gService;
}

// A null pointer restores the default rather than leaving the slot empty.
void SetMessageService(std::shared_ptr<IMessageService> service)
{
    std::lock_guard lock(gServiceMutex);
    gService = service ? std::move(service) : DefaultService();
}

// The saved pointer may be null; restoring it in the destructor then installs the default.
TScopedMessageService::TScopedMessageService(std::shared_ptr<IMessageService> service)
{
    {
        std::lock_guard lock(gServiceMutex);
        previous_ = gService;
    }
    SetMessageService(std::move(service));
}

TScopedMessageService::~TScopedMessageService() { SetMessageService(previous_); }

// mbOK returns maOK without touching the queue. Otherwise answers that do not fit are popped and
// discarded, and with none left the fallback is Cancel when offered, else No.
TMsgAnswer TScriptedAnswers::Next(TMsgButtons buttons)
{
    if (buttons == TMsgButtons::mbOK) return TMsgAnswer::maOK;   // nothing to choose
    while (!answers_.empty()) {
        const TMsgAnswer answer = answers_.front();
        answers_.pop_front();
        if (Offers(buttons, answer)) return answer;
    }
    if (Offers(buttons, TMsgAnswer::maCancel)) return TMsgAnswer::maCancel;
    return TMsgAnswer::maNo;
}

TMsgAnswer TConsoleMessageService::Show(TWindowHandle, const std::string& text, const std::string& caption,
                                        TMsgButtons buttons)
{
    // Carriage returns are dropped so CRLF text prints cleanly.
    std::string plain;
    for (char c : text)
        if (c != '\r') plain.push_back(c);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), plain.c_str());
    std::fflush(stderr);
    return Answers.Next(buttons);
}

TMsgAnswer TRecordingMessageService::Show(TWindowHandle owner, const std::string& text,
                                          const std::string& caption, TMsgButtons buttons)
{
    Records.push_back({owner, text, caption, buttons});
    return Answers.Next(buttons);
}

} // namespace vardel::ui
