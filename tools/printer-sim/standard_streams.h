#pragma once

namespace quav::sim {

// Standard input carries the printer's bytes and standard output the
// reports: both pass bytes through unchanged, line ends included.
void UseBinaryStandardStreams();

}  // namespace quav::sim
