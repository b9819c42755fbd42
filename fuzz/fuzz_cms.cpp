// Detached CMS signatures as the signing tool and the signing window read a ".sig" file: the bytes
// taken as DER or Base64 text, every signer checked against the signed file (fuzz/cms/content.txt),
// alone and up to the trusted root of fuzz/cms/roots, and a signature that checks co-signed by one
// more signer. fuzz/cms/make_seeds.sh made that material and the seed signatures.
#include "FuzzSupport.h"

#include "platform/os/FileOps.h"
#include "platform/sign/Cms.h"

#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace vardel;

struct TMaterial {
    TMaterial()
    {
        try {
            Content = os::ReadFile(Folder / "content.txt");
            Signer = sign::TCertificate::Load(Folder / "signer.pem", {});
        } catch (const TError& e) {
            fuzz::SetupFailed("signing material", e.what());
        }
        if (!Signer) fuzz::SetupFailed("signing material", "no signer");
    }

    const std::filesystem::path Folder = std::filesystem::path(VARDEL_FUZZ_DIR) / "cms";
    const std::filesystem::path Roots = Folder / "roots";
    std::string Content;
    std::optional<sign::TCertificate> Signer;
};

} // namespace

VARDEL_FUZZ_SESSION(const TMaterial)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TMaterial& material = fuzz::Session<const TMaterial>();
    const std::string_view signature = fuzz::Text(data, size);
    fuzz::Refusable([&] { sign::SignatureDer(signature); });
    fuzz::Refusable([&] {
        sign::VerifyDetached(material.Content, signature, sign::TVerifyMode::vmSignatureOnly);
        sign::CoSignDetached(material.Content, signature, *material.Signer);
    });
    fuzz::Refusable([&] {
        sign::VerifyDetached(material.Content, signature, sign::TVerifyMode::vmSignatureAndCertificate, material.Roots);
    });
    return 0;
}
