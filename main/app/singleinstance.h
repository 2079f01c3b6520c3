#pragma once

/// What a newly started copy found on the session bus.
enum class Instance {
    /// No other copy runs (any more): go on and launch.
    First,
    /// This very build already runs and was told it was opened again: exit.
    AlreadyRunning,
};

/// Makes sure one Roamwise runs, in two steps, because whoever sees the bus name
/// owned must find the object behind it answering.
///
/// takeOver(), before anything of the history is read: starting the same build
/// again re-opens the running one (org.freedesktop.Application Activate).
/// Starting a different build (another executable or version) asks the running
/// one to quit and waits up to five seconds for it to save and go, so that what
/// it saved is what this one reads.
Instance takeOver();

/// claimBusName(), once the object is exported: owns the bus name. A copy of
/// this build that took it in the meantime is re-opened instead; a different
/// build still on its way out hands the name over when it goes.
Instance claimBusName();
