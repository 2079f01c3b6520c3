#pragma once

/// What a newly started copy found on the session bus.
enum class Instance {
    /// No other copy runs (any more): go on and launch.
    First,
    /// This very build already runs and was told it was opened again: exit.
    AlreadyRunning,
};

/// Makes sure one Roamwise runs. The running copy owns the bus name. Starting
/// the same build again re-opens the running one (org.freedesktop.Application
/// Activate). Starting a different build (another executable or version) asks
/// the running one to quit, waits up to five seconds for it to save and go, and
/// takes its place.
Instance claimInstance();
