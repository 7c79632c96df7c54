#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quav::job {

// One record of a comma-separated table, with the line it starts on.
struct CsvRow {
    int line = 0;
    std::vector<std::string> fields;
    std::string problem;  // why the record cannot be read; its fields are then incomplete
};

// Splits comma-separated text into records: fields in double quotes may hold
// commas, line breaks and doubled quotes; a leading UTF-8 byte order mark and
// CRLF line ends are taken as spreadsheets write them. Blank lines give no
// record. A record that breaks the quoting rules carries its problem and
// reading goes on with the next line, so that every bad record is named.
std::vector<CsvRow> ReadCsvRows(std::string_view text);

}  // namespace quav::job
