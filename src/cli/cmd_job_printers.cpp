/*
 * Resolves the ports and fonts a job names into what its plan needs, and reports a failure in the
 * returned value. Ports are resolved afresh on each call, while the font finder reads the
 * installed fonts at its first call and answers later ones from that list.
 */
#include "cli/cmd_job_printers.h"

#include <memory>
#include <optional>

#include "cli/font_to_send.h"
#include "cli/port_choice.h"
#include "fonts/font_list.h"
#include "registry/registry_view.h"
#include "text/utf8_path.h"

namespace quav::cli {

job::ResolvedPort ResolveJobPrinter(const std::string& port, const ConnectionCatalog& catalog, NetworkTimeouts network,
                                    std::optional<Connection>* reached)
{
    job::ResolvedPort resolved;
    PortChoice choice = ResolvePort(port, catalog, network);
    // Handed over before the checks, so the caller also gets the connection when the port turns
    // out to be unusable.
    if (reached)
        *reached = choice.connection;
    if (!choice.ok()) {
        resolved.error = choice.error;
        return resolved;
    }
    if (!choice.unusable.empty()) {
        // A run would fail this printer as it opens, after the others had
        // their sends: the check refuses the job instead.
        resolved.reason = FailureReason::NotAPort;
        resolved.error = choice.unusable;
        return resolved;
    }
    resolved.setup = std::move(choice.setup);
    // The first identity stands for the device and the others are further names for it, so the
    // list must hold at least one.
    std::vector<std::string> identities = catalog.DeviceIdentities(*choice.connection);
    resolved.device = identities.front();
    resolved.alsoReaches.assign(identities.begin() + 1, identities.end());
    resolved.label = choice.connection->Name();
    return resolved;
}

std::function<job::FoundFont(const std::string&)> JobFontFinder(const Settings& settings)
{
    struct Listed {
        bool read = false;
        std::optional<std::vector<FontRow>> rows;
        std::string error;
    };
    // Shared, because a std::function may be copied: every copy then uses the one list instead of
    // reading the fonts again.
    auto listed = std::make_shared<Listed>();
    const std::string encoding = settings.fontNameEncoding;
    return [listed, encoding](const std::string& name) {
        job::FoundFont found;
        if (!listed->read) {
            // Set before the attempt, so a failed read is not repeated for each font; later calls
            // give the same error.
            listed->read = true;
            try {
                auto source = MakeSystemFontSource();
                listed->rows = BuildFontList(*source);
                if (!listed->rows)
                    listed->error = source->WhyNotOpened();
            } catch (const RegistryReadError& error) {
                listed->error = error.what();
            }
        }
        if (!listed->rows) {
            found.reason = FailureReason::FontsUnlisted;
            found.error = std::string(kCantOpenFont) + ": the system's list of installed fonts could not be read" +
                          (listed->error.empty() ? "" : " (" + listed->error + ")");
            return found;
        }
        return FindFontToSend(*listed->rows, name, encoding);
    };
}

}  // namespace quav::cli
