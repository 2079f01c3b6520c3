#pragma once

#include <QString>

/// Whether the arguments ask for the command line (a subcommand, --help or
/// --version) rather than the tray program. Decided before any Qt application
/// exists, because the command line needs no display.
bool isCommandLine(int argc, char* argv[]);

/// Runs the command line: talks to the running copy over the session bus, or
/// reads and writes the stored history, and returns the exit code: 0 done, 1 an
/// error (Roamwise not running, bad input), 2 bad usage.
int runCommandLine(int argc, char* argv[]);

/// A number of days in words that read right for it: "1 day", "0 days"; in
/// Russian "1 день", "2 дня", "5 дней", "11 дней", "21 день".
QString dayCount(qint64 n, bool ru);
