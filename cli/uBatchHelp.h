#pragma once

// What korvane-batch prints for a usage error (the usage) and for --help (the usage, then the
// help). The manual page, packaging/korvane-batch.1, says the same at length.
extern const char* const BatchUsage;
extern const char* const BatchHelp;
