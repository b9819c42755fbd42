#pragma once
// The acquire/release pairs of the map application's state, each a scope object: a query table closed on
// every way out, the error boxes held back while a caller reports the failures itself, and a failed statement
// turned into an exception.

#include "mapinfo/u_mapinfo.h"
#include "platform/os/Error.h"
#include "platform/os/Text.h"

#include <exception>
#include <string>
#include <utility>

namespace vardel {

// A query table of the map application under a fixed alias, closed without saving on every way out.
class TMapQuery {
public:
    TMapQuery(TMapInfo& mi, std::string alias) : mi_(mi), alias_(std::move(alias)) {}
    ~TMapQuery()
    {
        try {
            // the latch must not keep the query open: it would hold the alias for the next statement
            const bool success = mi_.IsSuccess;
            const std::string error = mi_.ErrorStr;
            mi_.ErrorState(false, "");
            mi_.CloseTable(alias_, ctRollback);
            if (!success) mi_.ErrorState(true, error);
        } catch (...) {
            // a destructor must not throw; the wrapper has shown what failed
        }
    }
    TMapQuery(const TMapQuery&) = delete;
    TMapQuery& operator=(const TMapQuery&) = delete;

    const std::string& Alias() const { return alias_; }
    int Rows() { return mi_.TableInfo(alias_, 8).AsInteger; }
    void First() { mi_.Fetch(alias_, fdFirst); }
    void Next() { mi_.Fetch(alias_, fdNext); }
    bool End() { return !mi_.IsSuccess || mi_.EOT(alias_); }
    std::string Text(const char* column) { return os::Trim(mi_.Eval("%s.%s", {alias_, std::string(column)}).AsString); }
    double Number(const char* column) { return mi_.Eval("%s.%s", {alias_, std::string(column)}).AsFloat; }
    std::string Object() const { return alias_ + ".obj"; }

private:
    TMapInfo& mi_;
    std::string alias_;
};

// The wrapper's own error boxes held back: the caller tells the failures once, with what it was doing. With
// `clearOnThrow` a failure that leaves the scope by an exception also clears the latch, so that what runs
// after it (the rest of a build) is not stopped by it.
class TQuietMap {
public:
    explicit TQuietMap(TMapInfo& mi, bool clearOnThrow = false)
        : mi_(mi), shown_(mi.ShowErrors), clearOnThrow_(clearOnThrow), exceptions_(std::uncaught_exceptions())
    {
        mi_.ShowErrors = false;
    }
    ~TQuietMap()
    {
        mi_.ShowErrors = shown_;
        if (clearOnThrow_ && std::uncaught_exceptions() > exceptions_) mi_.ErrorState(false, "");
    }
    TQuietMap(const TQuietMap&) = delete;
    TQuietMap& operator=(const TQuietMap&) = delete;

private:
    TMapInfo& mi_;
    bool shown_;
    bool clearOnThrow_;
    int exceptions_;
};

// A failed statement as an exception with its message, the latch cleared so that the clean-up on the way out
// runs.
inline void ThrowOnMapFailure(TMapInfo& mi)
{
    if (mi.IsSuccess) return;
    const std::string message = mi.ErrorStr;
    mi.ErrorState(false, "");
    throw TError(message);
}

} // namespace vardel
