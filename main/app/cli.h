#pragma once

/// Whether the arguments ask for the command line (a subcommand, --help or
/// --version) rather than the tray program. Decided before any Qt application
/// exists, because the command line needs no display.
bool isCommandLine(int argc, char* argv[]);

/// Runs the command line: talks to the running copy over the session bus, or
/// reads and writes the stored history, and returns the exit code: 0 done, 1 an
/// error (Roamwise not running, bad input), 2 bad usage.
int runCommandLine(int argc, char* argv[]);
