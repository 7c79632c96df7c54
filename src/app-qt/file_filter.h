#pragma once

#include <string>

#include <QStringList>

// Turns "description|pattern|description|pattern" into the dialog's name
// filters, in order. Patterns listed with ";" are kept together, and "*.*"
// becomes "*" so that it lists every file, names without a dot included.
QStringList QtNameFilters(const std::string& filter);
