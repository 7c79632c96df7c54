#include "discovery/service_browser.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <windns.h>

#include <condition_variable>
#include <cwctype>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

#include "text/win32/wide_text.h"

namespace quav {
namespace {

// DNS_REQUEST_PENDING, which mingw's windns.h does not name.
constexpr DNS_STATUS kRequestPending = 9506;

constexpr const char* kNeedsWindows1903 = "finding network printers needs Windows 10 1903 or later";

// The DNS-SD calls of dnsapi.dll, looked up when a browse begins: a system
// without them (Windows before 10 1903, Wine) must still start the program,
// which an import of them would keep from loading.
struct DnsServiceCalls {
    decltype(&::DnsServiceBrowse) browse = nullptr;
    decltype(&::DnsServiceBrowseCancel) browseCancel = nullptr;
    decltype(&::DnsServiceResolve) resolve = nullptr;
    decltype(&::DnsServiceResolveCancel) resolveCancel = nullptr;
    decltype(&::DnsServiceFreeInstance) freeInstance = nullptr;
    decltype(&::DnsFree) free = nullptr;
    bool ok() const { return browse && browseCancel && resolve && resolveCancel && freeInstance && free; }
};

template <typename Function>
void Find(HMODULE library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

const DnsServiceCalls& DnsService()
{
    static const DnsServiceCalls calls = [] {
        DnsServiceCalls found;
        // Kept loaded to the end of the process: a cancelled query may still
        // call back into it.
        HMODULE library = LoadLibraryW(L"dnsapi.dll");
        if (!library)
            return found;
        Find(library, "DnsServiceBrowse", found.browse);
        Find(library, "DnsServiceBrowseCancel", found.browseCancel);
        Find(library, "DnsServiceResolve", found.resolve);
        Find(library, "DnsServiceResolveCancel", found.resolveCancel);
        Find(library, "DnsServiceFreeInstance", found.freeInstance);
        Find(library, "DnsFree", found.free);
        return found;
    }();
    return calls;
}

std::string Utf8(const wchar_t* text)
{
    return text ? Utf8FromWide(text) : std::string();
}

std::string Ipv4Text(IP4_ADDRESS address)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address);  // in network order
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
           std::to_string(bytes[3]);
}

std::string Ipv6Text(const IP6_ADDRESS& address, DWORD interfaceIndex)
{
    in6_addr raw{};
    static_assert(sizeof raw.s6_addr == sizeof address.IP6Byte);
    std::copy(std::begin(address.IP6Byte), std::end(address.IP6Byte), raw.s6_addr);
    char text[INET6_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET6, &raw, text, sizeof text))
        return {};
    std::string result = text;
    // A link-local address reaches nothing without the interface it was seen on.
    if (address.IP6Byte[0] == 0xFE && (address.IP6Byte[1] & 0xC0) == 0x80)
        result += "%" + std::to_string(interfaceIndex);
    return result;
}

// "Halle 2._pdl-datastream._tcp.local" -> "Halle 2".
std::wstring InstanceOf(const std::wstring& fullName, const std::wstring& suffix)
{
    if (fullName.size() <= suffix.size())
        return fullName;
    const std::wstring tail = fullName.substr(fullName.size() - suffix.size());
    const bool same = std::equal(tail.begin(), tail.end(), suffix.begin(), suffix.end(),
                                 [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
    return same ? fullName.substr(0, fullName.size() - suffix.size()) : fullName;
}

struct BrowseState;

// One resolve under way: its name and cancel handle stay where they are
// until it has called back for the last time.
struct Resolve {
    BrowseState* state = nullptr;
    std::wstring name;
    DNS_SERVICE_CANCEL cancel{};
    bool finished = false;
};

// What the system's threads hand the browsing thread. Shared with callbacks
// that may come after the browse has ended: it is freed only once every query
// it started has called back for the last time. No call into dnsapi is made
// under its lock, so that one calling back at once cannot wait for it.
struct BrowseState {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<ServiceAnswer> answers;
    std::set<std::wstring> seen;   // full service names resolved already
    std::deque<Resolve> resolves;  // a deque: what is in it never moves
    std::wstring suffix;           // "._pdl-datastream._tcp.local"
    int pending = 0;               // queries that will still call back
    bool closed = false;
    DWORD failure = 0;
};

void WINAPI Resolved(DWORD status, PVOID context, PDNS_SERVICE_INSTANCE instance)
{
    auto& resolve = *static_cast<Resolve*>(context);
    BrowseState& state = *resolve.state;
    {
        std::lock_guard lock(state.mutex);
        if (status == ERROR_SUCCESS && instance && !state.closed) {
            ServiceAnswer answer;
            answer.instance = Utf8FromWide(
                InstanceOf(instance->pszInstanceName ? instance->pszInstanceName : L"", state.suffix));
            answer.host = Utf8(instance->pszHostName);
            answer.port = instance->wPort;
            for (DWORD i = 0; i < instance->dwPropertyCount; ++i)
                answer.txt.emplace_back(Utf8(instance->keys[i]),
                                        Utf8(instance->values ? instance->values[i] : nullptr));
            if (instance->ip4Address) {
                answer.address = Ipv4Text(*instance->ip4Address);
                state.answers.push_back(answer);
            }
            if (instance->ip6Address) {
                answer.address = Ipv6Text(*instance->ip6Address, instance->dwInterfaceIndex);
                state.answers.push_back(answer);
            }
        }
        resolve.finished = true;
        --state.pending;
        state.changed.notify_all();
    }
    if (instance)
        DnsService().freeInstance(instance);
}

void WINAPI Browsed(DWORD status, PVOID context, PDNS_RECORD records)
{
    auto& state = *static_cast<BrowseState*>(context);
    const DnsServiceCalls& dns = DnsService();
    std::vector<Resolve*> started;
    {
        std::lock_guard lock(state.mutex);
        if (status != ERROR_SUCCESS) {
            // The browse is over: cancelled, or failed.
            if (status != ERROR_CANCELLED && !state.closed)
                state.failure = status;
            --state.pending;
        }
        // The records of a browse are the wide kind whatever the header's default.
        for (auto* record = reinterpret_cast<PDNS_RECORDW>(records); record && status == ERROR_SUCCESS && !state.closed;
             record = record->pNext) {
            if (record->wType != DNS_TYPE_PTR || !record->Data.PTR.pNameHost)
                continue;
            std::wstring name = record->Data.PTR.pNameHost;
            if (!state.seen.insert(name).second)
                continue;
            state.resolves.push_back({&state, std::move(name), {}, false});
            ++state.pending;
            started.push_back(&state.resolves.back());
        }
        state.changed.notify_all();
    }
    for (Resolve* resolve : started) {
        DNS_SERVICE_RESOLVE_REQUEST request{};
        request.Version = DNS_QUERY_REQUEST_VERSION1;
        request.InterfaceIndex = 0;
        request.QueryName = resolve->name.data();
        request.pResolveCompletionCallback = Resolved;
        request.pQueryContext = resolve;
        if (dns.resolve(&request, &resolve->cancel) != kRequestPending) {
            std::lock_guard lock(state.mutex);
            resolve->finished = true;
            --state.pending;
            state.changed.notify_all();
        }
    }
    if (records)
        dns.free(records, DnsFreeRecordList);
}

class DnsApiBrowser final : public ServiceBrowser {
public:
    BrowseStatus Browse(const std::string& type, std::chrono::steady_clock::time_point deadline,
                        const std::function<bool(const ServiceAnswer&)>& onAnswer,
                        const std::function<bool()>& keepGoing) override
    {
        const DnsServiceCalls& dns = DnsService();
        if (!dns.ok())
            return {BrowseStatus::Kind::NoService, kNeedsWindows1903};

        auto* state = new BrowseState;
        const std::wstring query = WideFromUtf8(type + ".local");
        state->suffix = L"." + query;
        DNS_SERVICE_CANCEL browseCancel{};
        DNS_SERVICE_BROWSE_REQUEST request{};
        request.Version = DNS_QUERY_REQUEST_VERSION1;
        request.InterfaceIndex = 0;
        request.QueryName = query.c_str();
        request.pBrowseCallback = Browsed;
        request.pQueryContext = state;
        {
            std::lock_guard lock(state->mutex);
            state->pending = 1;
        }
        const DNS_STATUS started = dns.browse(&request, &browseCancel);
        if (started != kRequestPending) {
            delete state;
            return {BrowseStatus::Kind::Failed, "cannot browse " + type + ": DNS error " + std::to_string(started)};
        }

        BrowseStatus status;
        bool done = false;
        std::unique_lock lock(state->mutex);
        while (!done && std::chrono::steady_clock::now() < deadline && !state->failure) {
            // Answers go to the caller on its own thread, never under the lock.
            while (!state->answers.empty() && !done) {
                const ServiceAnswer answer = std::move(state->answers.front());
                state->answers.pop_front();
                lock.unlock();
                done = !onAnswer(answer);
                lock.lock();
            }
            lock.unlock();
            const bool going = keepGoing();
            lock.lock();
            if (!going)
                break;
            // At most 100 ms a wait, so that a stop is seen soon.
            state->changed.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() +
                                                                   std::chrono::milliseconds(100)));
        }
        if (state->failure)
            status = {BrowseStatus::Kind::Failed, "browsing " + type + " failed: DNS error " +
                                                      std::to_string(state->failure)};
        state->closed = true;
        lock.unlock();

        // Every query ends with one last call back; the state is freed only
        // after it, or left to the end of the process if it does not come.
        dns.browseCancel(&browseCancel);
        lock.lock();
        std::vector<Resolve*> running;
        for (Resolve& resolve : state->resolves)
            if (!resolve.finished)
                running.push_back(&resolve);
        lock.unlock();
        for (Resolve* resolve : running)
            dns.resolveCancel(&resolve->cancel);
        lock.lock();
        const bool ended =
            state->changed.wait_for(lock, std::chrono::seconds(2), [state] { return state->pending <= 0; });
        lock.unlock();
        if (ended)
            delete state;
        return status;
    }
};

}  // namespace

std::unique_ptr<ServiceBrowser> MakeSystemServiceBrowser()
{
    return std::make_unique<DnsApiBrowser>();
}

}  // namespace quav
