#pragma once

#include <string>

namespace vardel::test {

// libvardel.so opened with dlopen, the way the GIS host loads it.
class THostLibrary {
public:
    THostLibrary();
    ~THostLibrary();
    THostLibrary(const THostLibrary&) = delete;
    THostLibrary& operator=(const THostLibrary&) = delete;

    // The export `name` as a pointer to a function of type F; fails the test when it is missing.
    template <typename F>
    F* Get(const char* name) const { return reinterpret_cast<F*>(Symbol(name)); }

private:
    void* Symbol(const char* name) const;
    void* handle_;
};

} // namespace vardel::test
