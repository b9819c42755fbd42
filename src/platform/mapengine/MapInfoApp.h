#pragma once

#include <memory>
#include <string>

namespace vardel::mapengine {

// Receiver of the notices the map application sends on its own (printed lines, status texts).
class IMapInfoCallBack {
public:
    virtual ~IMapInfoCallBack() = default;
    virtual void Print(const std::string& text) = 0;
    virtual void SetStatusText(const std::string& /*text*/) {}
};

// The map application as the system sees it: statements executed from text, expressions
// evaluated to text. A failure is a TError whose text is the application's message.
class IMapInfoApp {
public:
    virtual ~IMapInfoApp() = default;
    virtual void Do(const std::string& statement) = 0;
    virtual std::string Eval(const std::string& expression) = 0;
    virtual void SetCallBack(std::shared_ptr<IMapInfoCallBack> callBack) = 0;
};

// The embedded engine: an application of its own, with no table open.
std::unique_ptr<IMapInfoApp> CreateMapEngine();

} // namespace vardel::mapengine
