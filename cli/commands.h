#pragma once

// The subcommands of ormidex-stats that parse their own command lines.

// `ormidex-stats report` (argv[0] is "report").
int ReportMain(int argc, char** argv, const char* version);

// `ormidex-stats features` (argv[0] is "features").
int FeaturesMain(int argc, char** argv, const char* version);
