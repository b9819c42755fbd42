/*
 * Opens the library at VARDEL_LIBRARY_PATH with dlopen for the object's lifetime and looks up
 * exports by name. A failed open or a missing export records a non-fatal test failure and yields
 * null.
 */
#include "HostLibrary.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace vardel::test {

THostLibrary::THostLibrary() : handle_(::dlopen(VARDEL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL))
{
    if (!handle_) ADD_FAILURE() << "dlopen: " << ::dlerror();
}

THostLibrary::~THostLibrary()
{
    if (handle_) ::dlclose(handle_);
}

void* THostLibrary::Symbol(const char* name) const
{
    void* symbol = handle_ ? ::dlsym(handle_, name) : nullptr;
    if (!symbol) ADD_FAILURE() << "export missing: " << name;
    return symbol;
}

} // namespace vardel::test
