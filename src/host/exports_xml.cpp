// Exports of the XML document object for the host program.
#include "host/vardel_exports.h"

#include "common/u_comxml.h"
#include "host/HostBoundary.h"
#include "platform/os/Error.h"

#include <map>
#include <memory>

using namespace vardel;
using vardel::host::FromHost;
using vardel::host::Guarded;

namespace {

// The documents handed out to the host. A handle is a number this registry issued, never an
// address: a handle it does not know is refused instead of being followed.
class TXmlHandles {
public:
    // Numbers start at 1 and only grow, so 0, the host's "no document", is never issued, and a
    // removed number is not handed out again.
    uint64_t Add(std::unique_ptr<TXml> xml)
    {
        const uint64_t handle = ++last_;
        live_.emplace(handle, std::move(xml));
        return handle;
    }

    // Throws a TError naming the handle when it is unknown, so a stale or closed handle reaches
    // the host as a shown error.
    TXml& Find(uint64_t handle) const
    {
        auto found = live_.find(handle);
        if (found == live_.end())
            throw TError(UnknownHandle(handle));
        return *found->second;
    }

    void Remove(uint64_t handle)
    {
        // Removing an unknown handle throws as well; erasing the entry destroys the document,
        // which the registry owns.
        if (live_.erase(handle) == 0)
            throw TError(UnknownHandle(handle));
    }

private:
    static std::string UnknownHandle(uint64_t handle)
    {
        return "Неизвестный дескриптор XML-документа: " + std::to_string(handle) + ".";
    }

    std::map<uint64_t, std::unique_ptr<TXml>> live_;
    uint64_t last_ = 0;
};

TXmlHandles& Handles()
{
    // One registry per process, shared by every XML export.
    static TXmlHandles handles;
    return handles;
}

// Casting through uint32_t keeps a negative low half from sign-extending into the high bits: low
// -1 and high 0 give 0x00000000FFFFFFFF.
uint64_t Join(int32_t low, int32_t high)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | static_cast<uint32_t>(low);
}

} // namespace

extern "C" {

int32_t xmlOpenFile(const char* fileName, int32_t* low, int32_t* high)
{
    return Guarded<int32_t>(0, [&] {
        if (!low || !high)
            throw TError("Не заданы переменные для дескриптора XML-документа.");
        // On success the halves receive the new handle; a failure leaves them as they were passed,
        // and the answer is 0 either way.
        const uint64_t handle = Handles().Add(std::make_unique<TXml>(FromHost(fileName)));
        *low = static_cast<int32_t>(static_cast<uint32_t>(handle));
        *high = static_cast<int32_t>(static_cast<uint32_t>(handle >> 32));
        return 0;
    });
}

void xmlCloseFile(int32_t* low, int32_t* high)
{
    Guarded([&] {
        // Null pointers or a zero handle mean there is nothing to close; the halves are zeroed
        // only after Remove succeeds.
        if (!low || !high || (*low == 0 && *high == 0))
            return;
        Handles().Remove(Join(*low, *high));
        *low = 0;
        *high = 0;
    });
}

int32_t xmlSelectNodes(int32_t low, int32_t high, const char* xpath)
{
    return Guarded<int32_t>(0, [&] {
        if (low == 0 && high == 0)
            return 0;
        return Handles().Find(Join(low, high)).SelectNodes(FromHost(xpath));
    });
}

const char* xmlNodeGetAttribute(int32_t low, int32_t high, int32_t index, const char* name)
{
    static host::TResultBuffer result;
    return Guarded<const char*>("", [&] {
        if (low == 0 && high == 0)
            return result.Set(std::string());
        return result.Set(Handles().Find(Join(low, high)).NodeAttribute(index, FromHost(name)));
    });
}

} // extern "C"
