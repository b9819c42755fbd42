#pragma once

// The functions of the expression language: one table of names (Functions.cpp) with the number
// of arguments each takes and the handler that answers it.

#include "platform/mapengine/Engine.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vardel::mapengine {

// One call of a function as its handler sees it. An argument is evaluated when the handler asks
// for it, so a handler evaluates only the arguments it needs, in its own order.
class TFunctionCall {
public:
    TFunctionCall(TMapEngine& engine, const TExpr& expr, const TMapEngine::TScope& scope)
        : engine_(engine), expr_(expr), scope_(scope)
    {
    }

    const std::string& Name() const { return expr_.Name; }   // as the caller spelled it
    const TExpr& Expr(size_t i) const { return *expr_.Args[i]; }
    TValue Arg(size_t i) const { return engine_.Evaluate(*expr_.Args[i], scope_); }
    double Number(size_t i) const { return Arg(i).AsNumber(); }
    std::string Text(size_t i) const { return Arg(i).AsText(); }
    int Integer(size_t i) const { return IntegerOf(std::round(Number(i))); }
    std::shared_ptr<TTable> Table(size_t i) const { return engine_.TableArgument(*expr_.Args[i], scope_); }
    TObjectPtr Object(size_t i) const { return engine_.ObjectArg(*expr_.Args[i], scope_); }
    TObjectPtr SessionObject(size_t i) const { return InSession(Object(i)); }   // in the session's system

    // What the functions report of the engine.
    const std::vector<std::shared_ptr<TTable>>& Tables() const { return engine_.tables_; }
    const std::shared_ptr<TTable>& Selection() const { return engine_.selection_; }
    const std::shared_ptr<const TCoordSys>& Session() const { return engine_.coordSys_; }
    TObjectPtr InSession(const TObjectPtr& object) const { return engine_.InSession(object); }
    double DistanceFactor(std::string_view units) const { return engine_.DistanceFactor(units); }
    std::intptr_t ApplicationWindow() const { return engine_.applicationWindow_; }
    std::string ChooseProjection(const std::string& initial, bool withBounds) const
    {
        return engine_.ChooseProjectionDialog(initial, withBounds);
    }

    // Map windows.
    TWindowList& Windows() const { return engine_.windows_; }
    TMapWindow& Window(const TValue& id) const { return engine_.windows_.Require(engine_.WindowArgument(id)); }
    double InPaperUnits(double inches) const
    {
        return inches * DistanceUnitFactor("in") / DistanceUnitFactor(engine_.paperUnits_);
    }
    std::string CloneStatements(const TMapWindow& window) const { return engine_.WindowStatements(window, {}); }

private:
    TMapEngine& engine_;
    const TExpr& expr_;
    const TMapEngine::TScope& scope_;
};

using TFunctionHandler = TValue (*)(const TFunctionCall& call);

// One function: its name folded, the least and most arguments it takes, its handler.
struct TFunction {
    std::string_view Name;
    size_t Least = 0;
    size_t Most = 0;
    TFunctionHandler Handler = nullptr;
};

// The function of a folded name; nullptr when there is none.
const TFunction* FindFunction(std::string_view folded);

// The whole table, in its look-up order.
std::span<const TFunction> Functions();

namespace functions {

// The functions of map windows, with the window statements.
TValue NumWindows(const TFunctionCall& call);
TValue FrontWindow(const TFunctionCall& call);
TValue WindowId(const TFunctionCall& call);
TValue WindowInfo(const TFunctionCall& call);
TValue MapperInfo(const TFunctionCall& call);
TValue LayerInfo(const TFunctionCall& call);

} // namespace functions

} // namespace vardel::mapengine
