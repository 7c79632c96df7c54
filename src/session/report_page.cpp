#include "session/report_page.h"

namespace quav::session {

std::string ReportPage(const Json& report)
{
    // The page's first form: the report itself, for a person to read.
    std::string text = report.dump(2);
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += c;
        }
    }
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Job report</title></head><body><pre>" +
           escaped + "</pre></body></html>\n";
}

}  // namespace quav::session
