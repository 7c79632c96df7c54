/*
 * Loads the Avahi functions at run time into a table of pointers. The first call of Avahi() runs
 * LoadAvahiCalls, which opens both libraries and looks up each function by name; later calls
 * return the same table. A table is either complete with an empty `failure`, or has no function
 * set and a reason in `failure`, so callers must check that before they call through it.
 */
#include "discovery/linux/avahi_calls.h"

#include <dlfcn.h>

namespace quav {
namespace {

std::string LastDlError()
{
    // dlerror gives null when no error is pending, and a std::string must not be built from null.
    // Reading the error also clears it, so it can be had only once per failure.
    const char* reason = dlerror();
    return reason ? reason : "no reason given";
}

// Function is deduced from the table member, so the cast yields the type declared in Avahi's own
// header. The compiler cannot check that the name matches the member; keep each pair in step by
// hand.
template <typename Function>
bool Find(void* library, const char* file, const char* name, Function& function, std::string& failure)
{
    // Drops any older error, so that the text read after a failed lookup belongs to this one.
    dlerror();
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function)
        failure = std::string(file) + " lacks " + name + ": " + LastDlError();
    return function != nullptr;
}

void* Open(const char* file, std::string& failure)
{
    // RTLD_NOW makes an unresolved function symbol fail here, where it can be reported, and not at
    // a later call. RTLD_LOCAL keeps the library's symbols from serving libraries loaded
    // afterwards.
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        failure = std::string("cannot load ") + file + ": " + LastDlError();
    return library;
}

}  // namespace

AvahiCalls LoadAvahiCalls(const char* commonFile, const char* clientFile)
{
    AvahiCalls calls;
    // A reference into the table itself: what Open and Find write here is returned with it.
    std::string& failure = calls.failure;
    // Both kept loaded to the end of the process: a client's D-Bus
    // connection may outlive the browse that made it inside the library.
    void* common = Open(commonFile, failure);
    if (!common)
        return calls;
    void* client = Open(clientFile, failure);
    if (!client)
        return calls;
    // The chain stops at the first function not found, so `failure` names that one. If
    // avahi_strerror is missing, the four pointers before it are already set and must be cleared
    // below.
    const bool found = Find(common, commonFile, "avahi_simple_poll_new", calls.simplePollNew, failure) &&
                       Find(common, commonFile, "avahi_simple_poll_free", calls.simplePollFree, failure) &&
                       Find(common, commonFile, "avahi_simple_poll_get", calls.simplePollGet, failure) &&
                       Find(common, commonFile, "avahi_simple_poll_iterate", calls.simplePollIterate, failure) &&
                       Find(common, commonFile, "avahi_strerror", calls.strerror, failure) &&
                       Find(common, commonFile, "avahi_address_snprint", calls.addressSnprint, failure) &&
                       Find(common, commonFile, "avahi_string_list_get_next", calls.stringListGetNext, failure) &&
                       Find(common, commonFile, "avahi_string_list_get_pair", calls.stringListGetPair, failure) &&
                       Find(common, commonFile, "avahi_free", calls.free, failure) &&
                       Find(client, clientFile, "avahi_client_new", calls.clientNew, failure) &&
                       Find(client, clientFile, "avahi_client_free", calls.clientFree, failure) &&
                       Find(client, clientFile, "avahi_client_errno", calls.clientErrno, failure) &&
                       Find(client, clientFile, "avahi_service_browser_new", calls.serviceBrowserNew, failure) &&
                       Find(client, clientFile, "avahi_service_browser_free", calls.serviceBrowserFree, failure) &&
                       Find(client, clientFile, "avahi_service_resolver_new", calls.serviceResolverNew, failure) &&
                       Find(client, clientFile, "avahi_service_resolver_free", calls.serviceResolverFree, failure);
    if (!found) {
        // Half a table is no table: nothing may call through it.
        std::string reason = std::move(calls.failure);
        // The reset empties `failure` too, which is why the reason is moved out first and put back
        // after.
        calls = AvahiCalls{};
        calls.failure = std::move(reason);
    }
    return calls;
}

// The static is initialised once even if several threads arrive together: one loads, the others
// wait.
const AvahiCalls& Avahi()
{
    // A library that is missing now is missing for the rest of the run.
    static const AvahiCalls calls = LoadAvahiCalls(kAvahiCommonFile, kAvahiClientFile);
    return calls;
}

}  // namespace quav
