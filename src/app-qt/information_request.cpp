/*
 * Uses a CLI11 parser to pick out --version and --help before Qt starts, and lets other command
 * lines pass.
 */
#include "information_request.h"

#include <string>

#include <CLI/CLI.hpp>

#include "quav/version.h"

std::optional<int> AnswerInformationRequest(int argc, char** argv)
{
    CLI::App app{"The QUAV Download Tool's window: sends firmware, files, fonts and set-up commands to KORVA and "
                 "QUAV label printers. Every other argument is passed to Qt (for example -platform offscreen). "
                 "For scripts and machines without a display use quav, the command line tool (quav --help).",
                 "quav-download-tool"};
    app.set_version_flag("--version", std::string("quav-download-tool ") + quav::kVersion);
    app.allow_extras();
    try {
        // Both requests arrive as exceptions derived from ParseError, so their handlers must come
        // before the general one; exit prints the text and returns the code.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError&) {
        // Anything else is Qt's to judge.
    }
    return std::nullopt;
}
