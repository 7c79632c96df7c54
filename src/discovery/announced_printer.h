#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quav {

// The DNS-SD service type raw port-9100 printers announce themselves by.
inline constexpr const char* kRawPrinterServiceType = "_pdl-datastream._tcp";

// One resolved answer, as the system's browser hands it over: one instance
// seen on one interface over one protocol.
struct ServiceAnswer {
    std::string instance;       // as announced: spaces, dots, backslashes and UTF-8 kept, never escaped
    std::string host;           // "printer-1.local"
    std::string address;        // numeric; a link-local IPv6 one with its scope, "fe80::1%eth0"
    std::uint16_t port = 0;
    std::vector<std::pair<std::string, std::string>> txt;  // the TXT record's keys and values, in order
};

// One printer on the network, however many interfaces and protocols announce it.
struct AnnouncedPrinter {
    std::string instance;
    std::string host;
    std::vector<std::string> addresses;  // every one seen, each once: IPv4 ones first, then IPv6
    std::uint16_t port = 0;
    std::vector<std::pair<std::string, std::string>> txt;

    // The value of a TXT key (case ignored, as DNS-SD compares keys); empty when absent.
    std::string Txt(const std::string& key) const;
    // The UUID it announces (TXT "UUID"), in lower case, without braces or a
    // "urn:uuid:" before it; empty when it announces none.
    std::string Uuid() const;
    // "tcp:ADDRESS:PORT" for its first address, IPv6 in brackets; empty when it has none.
    std::string FirstAddressTarget() const;
};

// Folds one answer into the printers found so far: an instance already there
// gains the addresses it did not have; a new one is added at the end.
void MergeAnswer(std::vector<AnnouncedPrinter>& printers, const ServiceAnswer& answer);

// The printer announced under this instance name, if any.
const AnnouncedPrinter* FindAnnounced(const std::vector<AnnouncedPrinter>& printers, const std::string& instance);

}  // namespace quav
