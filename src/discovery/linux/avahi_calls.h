#pragma once

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/simple-watch.h>
#include <avahi-common/strlst.h>

#include <string>

namespace quav {

// The avahi-client functions a browse calls, found in the libraries when the
// first browse begins rather than by the loader at every start: the client
// library brings D-Bus along, which a host that only sends must not need.
struct AvahiCalls {
    // libavahi-common
    decltype(&::avahi_simple_poll_new) simplePollNew = nullptr;
    decltype(&::avahi_simple_poll_free) simplePollFree = nullptr;
    decltype(&::avahi_simple_poll_get) simplePollGet = nullptr;
    decltype(&::avahi_simple_poll_iterate) simplePollIterate = nullptr;
    decltype(&::avahi_strerror) strerror = nullptr;
    decltype(&::avahi_address_snprint) addressSnprint = nullptr;
    decltype(&::avahi_string_list_get_next) stringListGetNext = nullptr;
    decltype(&::avahi_string_list_get_pair) stringListGetPair = nullptr;
    decltype(&::avahi_free) free = nullptr;
    // libavahi-client
    decltype(&::avahi_client_new) clientNew = nullptr;
    decltype(&::avahi_client_free) clientFree = nullptr;
    decltype(&::avahi_client_errno) clientErrno = nullptr;
    decltype(&::avahi_service_browser_new) serviceBrowserNew = nullptr;
    decltype(&::avahi_service_browser_free) serviceBrowserFree = nullptr;
    decltype(&::avahi_service_resolver_new) serviceResolverNew = nullptr;
    decltype(&::avahi_service_resolver_free) serviceResolverFree = nullptr;
    // Empty when every function was found; otherwise why not, naming the
    // library file, and no function is set.
    std::string failure;
};

inline constexpr const char* kAvahiCommonFile = "libavahi-common.so.3";
inline constexpr const char* kAvahiClientFile = "libavahi-client.so.3";

// The functions from the two library files, or the reason they cannot be had.
AvahiCalls LoadAvahiCalls(const char* commonFile, const char* clientFile);

// This process's avahi-client, loaded once, with `failure` set when it cannot be had.
const AvahiCalls& Avahi();

}  // namespace quav
