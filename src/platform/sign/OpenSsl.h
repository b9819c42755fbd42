#pragma once

#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <string_view>

namespace vardel::sign {

// Owners of the OpenSSL objects this layer handles.
template <auto Free>
struct TFreeFn {
    template <typename T>
    void operator()(T* p) const { Free(p); }
};

using TBioPtr = std::unique_ptr<BIO, TFreeFn<BIO_free_all>>;
using TX509Ptr = std::unique_ptr<X509, TFreeFn<X509_free>>;
using TKeyPtr = std::unique_ptr<EVP_PKEY, TFreeFn<EVP_PKEY_free>>;
using TCmsPtr = std::unique_ptr<CMS_ContentInfo, TFreeFn<CMS_ContentInfo_free>>;
using TStorePtr = std::unique_ptr<X509_STORE, TFreeFn<X509_STORE_free>>;
using TPkcs12Ptr = std::unique_ptr<PKCS12, TFreeFn<PKCS12_free>>;

struct TX509StackFree {
    void operator()(STACK_OF(X509)* s) const { sk_X509_pop_free(s, X509_free); }
};
using TX509StackPtr = std::unique_ptr<STACK_OF(X509), TX509StackFree>;

// A read-only memory BIO over `bytes` (which must outlive it).
TBioPtr MemoryReader(std::string_view bytes);
// A growing memory BIO and its content.
TBioPtr MemoryWriter();
std::string MemoryContent(BIO* bio);

// The OpenSSL error queue as one line of text (emptied on the way); "" when it is empty.
std::string TakeOpenSslErrors();
// Throws TError with `what` and, after a colon, the OpenSSL errors when there are any.
[[noreturn]] void ThrowOpenSsl(const std::string& what);

// Loads the GOST engine (GOST R 34.10-2012 keys, GOST R 34.11-2012 digests) once per process and
// makes its methods the defaults. Answers whether it is in force; the reason of a failure is
// kept for GostEngineError().
bool LoadGostEngine();
std::string GostEngineError();

} // namespace vardel::sign
