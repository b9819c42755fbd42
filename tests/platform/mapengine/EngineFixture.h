#pragma once

#include "platform/mapengine/Engine.h"
#include "platform/os/Error.h"
#include "platform/os/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vardel::mapengine::test {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// The text of the error an action fails with; "(no error)" when it succeeds.
inline std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const TError& e) {
        return e.what();
    }
    return "(no error)";
}

// An engine with a private folder for the tables a test creates.
class TEngineTest : public ::testing::Test {
protected:
    os::TTempFolder Folder {"mapengine"};
    std::unique_ptr<TMapEngine> MI = std::make_unique<TMapEngine>();

    TEngineTest() { MI->SetBaseFolder(Folder.Path()); }

    void Do(const std::string& statement) { MI->Do(statement); }
    std::string Eval(const std::string& expression) { return MI->Eval(expression); }
    std::string Path(const std::string& name) const { return (Folder.Path() / name).string(); }
    std::string DoError(const std::string& statement) { return ErrorOf([&] { Do(statement); }); }
    std::string EvalError(const std::string& expression) { return ErrorOf([&] { Eval(expression); }); }

    // A fresh engine over the same folder, as after restarting the application.
    void Restart()
    {
        MI = std::make_unique<TMapEngine>();
        MI->SetBaseFolder(Folder.Path());
    }
};

inline const char* const kPlane = "CoordSys Nonearth Units \"m\" Bounds (0, 0) (100000, 100000)";

} // namespace vardel::mapengine::test
