/*
 * Lists the installed TrueType fonts and sends one of them to a printer under a font letter. Both
 * commands read the fonts anew through ListFonts, which tells the user about a failure itself, so
 * its callers only turn nullopt into exit code 1. AddFontCommands ties them to the command line:
 * parsing fills shared option values, and each callback hands select a function that does the work
 * with a CliRun.
 */
#include <algorithm>
#include <iostream>
#include <memory>

#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "session/font_to_send.h"
#include "cli/terminal_text.h"
#include "fonts/font_list.h"
#include "registry/registry_view.h"

namespace quav::cli {
namespace {

// The installed TrueType fonts; nullopt (with the failure told) when they
// cannot be listed. An empty list is no failure, but the user learns where
// fonts were looked for.
std::optional<std::vector<FontRow>> ListFonts(CliRun& run)
{
    try {
        auto source = MakeSystemFontSource();
        auto rows = BuildFontList(*source);
        if (!rows)
            run.Fail(FailureReason::FontsUnlisted, kCantOpenFont,
                     source->WhyNotOpened().empty()
                         ? std::string("The system's list of installed fonts could not be read.")
                         : "The system's list of installed fonts could not be read: " + source->WhyNotOpened() + ".");
        else if (rows->empty())
            run.Note("no TrueType fonts are installed" +
                     (source->WhereLooked().empty() ? std::string() : "; looked in " + source->WhereLooked()));
        // An empty list goes back as a list, not as nullopt: PrintFonts then prints no rows and
        // returns 0, while SendFont still goes on to look for the name.
        return rows;
    } catch (const RegistryReadError& error) {
        run.Fail(FailureReason::RegistryUnreadable, kCantOpenFont, error.what());
        return std::nullopt;
    }
}

int PrintFonts(CliRun& run)
{
    const auto rows = ListFonts(run);
    if (!rows)
        return 1;
    if (run.options().json) {
        for (const FontRow& row : *rows)
            run.EmitJson(Json{{"name", row.name}, {"file", row.file}, {"size", row.size}});
        return 0;
    }
    // Names and file names come from the font files: escaped, in columns as
    // wide as they look.
    std::size_t nameWidth = 0;
    std::size_t fileWidth = 0;
    for (const FontRow& row : *rows) {
        nameWidth = std::max(nameWidth, DisplayWidth(row.name));
        fileWidth = std::max(fileWidth, DisplayWidth(row.file));
    }
    // The size comes last and gets no width, since nothing after it has to line up.
    for (const FontRow& row : *rows)
        std::cout << Column(row.name, nameWidth) << Column(row.file, fileWidth) << row.SizeText() << '\n';
    return 0;
}

int SendFont(CliRun& run, const std::string& name, char letter)
{
    const Settings* settings = run.settings();
    if (!settings)
        return 1;
    const auto rows = ListFonts(run);
    if (!rows)
        return 1;
    const job::FoundFont found = session::FindFontToSend(*rows, name, settings->fontNameEncoding, letter);
    // The error text alone decides whether a font was found. The reason then only picks the title:
    // FontMissing gives "No such font", any other reason "Can't send font".
    if (!found.error.empty()) {
        run.Fail(found.reason, found.reason == FailureReason::FontMissing ? "No such font" : "Can't send font",
                 found.error);
        return 1;
    }
    // A copy of its own, captured by value below, so that the action does not depend on rows or
    // found.
    const FontToSend font = found.font;
    return run.RunAction([font](ActionContext& context) { return DownloadFont(context, font); }, font.file);
}

}  // namespace

void AddFontCommands(CLI::App& app, GlobalOptions&, const SelectRunner& select)
{
    CLI::App* list = app.add_subcommand("fonts", "List the installed TrueType fonts: name, file, size");
    list->callback([select] { select(PrintFonts); });

    // Shared, because parsing writes into these strings after this function has returned and the
    // callback reads them later still.
    auto name = std::make_shared<std::string>();
    auto letter = std::make_shared<std::string>("A");
    CLI::App* send = app.add_subcommand("font", "Send an installed TrueType font under a font letter");
    send->add_option("NAME", *name, "the font's name exactly as \"quav fonts\" lists it")->required();
    send->add_option("-l,--letter", *letter, "the font letter the printer keeps it under, A to Z")
        ->capture_default_str()
        ->transform(CLI::Validator(
            [](std::string& value) -> std::string {
                // A small letter is changed in place, so 'c' becomes 'c' - 'a' + 'A' = 'C' and
                // passes the next test. The size is tested first: an empty value or "AB" reaches
                // the message without a look at its characters.
                if (value.size() == 1 && value[0] >= 'a' && value[0] <= 'z')
                    value[0] = static_cast<char>(value[0] - 'a' + 'A');
                if (value.size() == 1 && value[0] >= 'A' && value[0] <= 'Z')
                    return {};
                return "the font letter must be one letter from A to Z, not \"" + value + "\"";
            },
            "A..Z", "font letter"));
    // Index 0 is there to read: the default is "A", and a given value has passed the validator
    // with exactly one character.
    send->callback(
        [select, name, letter] { select([name, letter](CliRun& run) { return SendFont(run, *name, (*letter)[0]); }); });
}

}  // namespace quav::cli
