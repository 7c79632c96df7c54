/*
 * Browses the local network for one service type through avahi-daemon and hands each resolved
 * announcement to the caller's function. AvahiDaemonBrowser checks the avahi call table and sets
 * up a fresh AvahiBrowse per call; its Run drives the poll loop on the calling thread, and the
 * callbacks run inside the library calls made there. A new announcement makes BrowserEvent start a
 * resolver, whose result reaches Resolved and from there the caller. Callbacks cannot return a
 * result, so they leave it in done_ and failure_, which Run tests before each wait.
 */
#include "discovery/service_browser.h"

#include <net/if.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>

#include "discovery/linux/avahi_calls.h"

namespace quav {
namespace {

constexpr const char* kNoDaemon =
    "avahi-daemon is not running: network printers cannot be found by name; start it, or name them in [network]";

// A link-local IPv6 address reaches nothing without the interface it was
// seen on: "fe80::1" alone is on every link at once.
bool IsLinkLocalIpv6(const AvahiAddress& address)
{
    // The prefix is ten bits long, so only the top two bits of the second byte count: 0xBF & 0xC0
    // is 0x80, so febf:: passes, while fec0:: leaves 0xC0 and does not.
    return address.proto == AVAHI_PROTO_INET6 && address.data.ipv6.address[0] == 0xFE &&
           (address.data.ipv6.address[1] & 0xC0) == 0x80;
}

std::string InterfaceName(AvahiIfIndex interface)
{
    char name[IF_NAMESIZE] = {};
    // The sign is tested before the cast, which would turn -1 into a huge index. An index the
    // system has no name for is written as its number, such as "3".
    if (interface >= 0 && if_indextoname(static_cast<unsigned>(interface), name))
        return name;
    return std::to_string(interface);
}

// One browse: the poll, the client, the browser and every resolver still
// waiting, all freed together whichever way the browse ends.
class AvahiBrowse {
public:
    // Both arguments are kept by reference and must outlive the browse.
    AvahiBrowse(const AvahiCalls& avahi, const std::function<bool(const ServiceAnswer&)>& onAnswer)
        : avahi_(avahi), onAnswer_(onAnswer)
    {
    }
    // The callbacks hold `this` and the destructor frees raw handles, so a copy would free them
    // twice.
    AvahiBrowse(const AvahiBrowse&) = delete;
    AvahiBrowse& operator=(const AvahiBrowse&) = delete;

    ~AvahiBrowse()
    {
        // Children go before their parents: avahi_client_free also frees the browsers and
        // resolvers still attached to the client, so freeing them after it would touch dead
        // memory. The poll goes last because the client is built on it.
        for (AvahiServiceResolver* resolver : resolvers_)
            avahi_.serviceResolverFree(resolver);
        if (browser_)
            avahi_.serviceBrowserFree(browser_);
        if (client_)
            avahi_.clientFree(client_);
        if (poll_)
            avahi_.simplePollFree(poll_);
    }

    // Call it once per object, since it overwrites the handles that the destructor frees. The
    // early returns leave the cleanup to the destructor.
    BrowseStatus Run(const std::string& type, std::chrono::steady_clock::time_point deadline,
                     const std::function<bool()>& keepGoing)
    {
        poll_ = avahi_.simplePollNew();
        if (!poll_)
            return {BrowseStatus::Kind::Failed, "browsing for network printers: out of memory"};
        int error = 0;
        client_ = avahi_.clientNew(avahi_.simplePollGet(poll_), AvahiClientFlags(0), &AvahiBrowse::ClientChanged,
                                   this, &error);
        if (!client_) {
            if (error == AVAHI_ERR_NO_DAEMON)
                return {BrowseStatus::Kind::NoService, kNoDaemon};
            return {BrowseStatus::Kind::Failed, "cannot reach avahi-daemon: " + std::string(avahi_.strerror(error))};
        }
        browser_ = avahi_.serviceBrowserNew(client_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type.c_str(), nullptr,
                                            AvahiLookupFlags(0), &AvahiBrowse::BrowserEvent, this);
        if (!browser_)
            return Failed("cannot browse " + type);
        while (!done_ && !failure_) {
            // Rounded up, so that 0.4 ms left still counts as 1 and is waited for instead of
            // ending the browse early. With 250 ms left and nothing arriving, the waits are about
            // 100, 100 and 50 ms.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !keepGoing())
                break;
            // At most 100 ms a wait, so that a stop is seen soon.
            const int wait = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 100));
            // A signal that interrupts the wait is no failure: the loop goes round and tests the
            // deadline and keepGoing again.
            if (avahi_.simplePollIterate(poll_, wait) < 0 && errno != EINTR)
                return {BrowseStatus::Kind::Failed, "browsing for network printers: waiting on avahi-daemon failed"};
        }
        // A failure noted in the same pass as the final answer still wins. Reaching the deadline,
        // being stopped and having enough answers all end in the default status.
        if (failure_)
            return *failure_;
        return {};
    }

private:
    BrowseStatus Failed(const std::string& what) const
    {
        return {BrowseStatus::Kind::Failed, what + ": " + avahi_.strerror(avahi_.clientErrno(client_))};
    }

    // avahi can call this from inside clientNew, before client_ is set, so the error is read
    // through the `client` parameter.
    static void ClientChanged(AvahiClient* client, AvahiClientState state, void* self)
    {
        auto& browse = *static_cast<AvahiBrowse*>(self);
        // The daemon went away (or restarted) during the browse.
        if (state == AVAHI_CLIENT_FAILURE && !browse.failure_)
            browse.failure_ = BrowseStatus{BrowseStatus::Kind::Failed,
                                           "avahi-daemon stopped answering: " +
                                               std::string(browse.avahi_.strerror(browse.avahi_.clientErrno(client)))};
    }

    static void BrowserEvent(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                             AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                             AvahiLookupResultFlags, void* self)
    {
        auto& browse = *static_cast<AvahiBrowse*>(self);
        if (event == AVAHI_BROWSER_FAILURE) {
            if (!browse.failure_)
                browse.failure_ = browse.Failed(std::string("browsing ") + (type ? type : "") + " failed");
            return;
        }
        // Removals and avahi's notice that it has listed all for now are ignored, so a browse goes
        // on for late announcements until the deadline or a stop.
        if (event != AVAHI_BROWSER_NEW || browse.done_)
            return;
        // Each interface and protocol that announces the instance is resolved
        // on its own: together they give every address it has.
        AvahiServiceResolver* resolver =
            browse.avahi_.serviceResolverNew(browse.client_, interface, protocol, name, type, domain,
                                             AVAHI_PROTO_UNSPEC, AvahiLookupFlags(0), &AvahiBrowse::Resolved, self);
        if (resolver)
            browse.resolvers_.insert(resolver);
    }

    static void Resolved(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol,
                         AvahiResolverEvent event, const char* name, const char*, const char*, const char* host,
                         const AvahiAddress* address, uint16_t port, AvahiStringList* txt, AvahiLookupResultFlags,
                         void* self)
    {
        auto& browse = *static_cast<AvahiBrowse*>(self);
        // An instance that cannot be resolved has no address to list.
        if (event == AVAHI_RESOLVER_FOUND && address && !browse.done_)
            browse.done_ = !browse.onAnswer_(browse.Answer(interface, name, host, *address, port, txt));
        // A resolver serves one event, found or failed. It leaves the set before it is freed, or
        // the destructor would free it a second time.
        browse.resolvers_.erase(resolver);
        browse.avahi_.serviceResolverFree(resolver);
    }

    ServiceAnswer Answer(AvahiIfIndex interface, const char* name, const char* host, const AvahiAddress& address,
                         uint16_t port, AvahiStringList* txt) const
    {
        ServiceAnswer answer;
        answer.instance = name ? name : "";
        answer.host = host ? host : "";
        char text[AVAHI_ADDRESS_STR_MAX] = {};
        if (avahi_.addressSnprint(text, sizeof text, &address)) {
            answer.address = text;
            if (IsLinkLocalIpv6(address))
                answer.address += "%" + InterfaceName(interface);
        }
        answer.port = port;
        // An entry "a=b" gives both key and value; a bare "a" has a null value and is stored with
        // an empty one. The value is copied by its size because it may hold zero bytes.
        for (AvahiStringList* item = txt; item; item = avahi_.stringListGetNext(item)) {
            char* key = nullptr;
            char* value = nullptr;
            std::size_t size = 0;
            if (avahi_.stringListGetPair(item, &key, &value, &size) != 0)
                continue;
            answer.txt.emplace_back(key ? key : "", value ? std::string(value, size) : std::string());
            avahi_.free(key);
            avahi_.free(value);
        }
        return answer;
    }

    const AvahiCalls& avahi_;
    const std::function<bool(const ServiceAnswer&)>& onAnswer_;
    AvahiSimplePoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiServiceBrowser* browser_ = nullptr;
    std::set<AvahiServiceResolver*> resolvers_;
    bool done_ = false;  // the caller has what it needs
    std::optional<BrowseStatus> failure_;
};

class AvahiDaemonBrowser final : public ServiceBrowser {
public:
    BrowseStatus Browse(const std::string& type, std::chrono::steady_clock::time_point deadline,
                        const std::function<bool(const ServiceAnswer&)>& onAnswer,
                        const std::function<bool()>& keepGoing) override
    {
        const AvahiCalls& avahi = Avahi();
        if (!avahi.failure.empty())
            return {BrowseStatus::Kind::NoService,
                    avahi.failure + ": network printers cannot be found by name; install libavahi-client3, or name "
                                    "them in [network]"};
        AvahiBrowse browse(avahi, onAnswer);
        return browse.Run(type, deadline, keepGoing);
    }
};

}  // namespace

std::unique_ptr<ServiceBrowser> MakeSystemServiceBrowser()
{
    return std::make_unique<AvahiDaemonBrowser>();
}

}  // namespace quav
