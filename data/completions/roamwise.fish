# fish completion for roamwise

set -l commands title today chart achievements menu quit displays calibrate export import sync

# The display names of the running copy, for calibrate; nothing when none runs.
function __roamwise_displays
    roamwise displays 2>/dev/null | string replace -r '  .*' ''
end

complete -c roamwise -f
complete -c roamwise -n "not __fish_seen_subcommand_from $commands" -a title -d "Today's distance as the tray shows it"
complete -c roamwise -n "not __fish_seen_subcommand_from $commands" -a today -d "Today's metres as a number"
complete -c roamwise -n "not __fish_seen_subcommand_from $commands" -a chart -d "Show the chart window"
complete -c roamwise -n "not __fish_seen_subcommand_from $commands" -a achievements -d "Show the achievements window"
complete -c roamwise -n "not __fish_seen_subcommand_from $commands" -a menu -d "Open or close the menu"
complete -c roamwise -n "not __fish_seen_subcommand_from $commands" -a quit -d "Save and quit"
complete -c roamwise -n "not __fish_seen_subcommand_from $commands" -a displays -d "Each display and its width"
complete -c roamwise -n "not __fish_seen_subcommand_from $commands" -a calibrate -d "Set a display's width"
complete -c roamwise -n "not __fish_seen_subcommand_from $commands" -a export -d "Write the history to standard output"
complete -c roamwise -n "not __fish_seen_subcommand_from $commands" -a import -d "Merge a backup or an export into the history"
complete -c roamwise -n "not __fish_seen_subcommand_from $commands" -a sync -d "Share the history through a synced folder"
complete -c roamwise -n "not __fish_seen_subcommand_from $commands" -l pointer -x -a "auto x11 x11-xi2 libinput" -d "Where movements are read"
complete -c roamwise -n "not __fish_seen_subcommand_from $commands" -l pointer-device -r -F -d "Read this event node"
complete -c roamwise -n "not __fish_seen_subcommand_from $commands" -s h -l help -d "Show the commands and options"
complete -c roamwise -n "not __fish_seen_subcommand_from $commands" -s v -l version -d "Show the version"

complete -c roamwise -n "__fish_seen_subcommand_from title" -l json -d "As JSON"
complete -c roamwise -n "__fish_seen_subcommand_from title" -l follow -d "A line each time it changes"
complete -c roamwise -n "__fish_seen_subcommand_from today displays" -l json -d "As JSON"
complete -c roamwise -n "__fish_seen_subcommand_from title today export" -l all -d "With every other computer in the sync folder"
complete -c roamwise -n "__fish_seen_subcommand_from sync" -x -a "(__fish_complete_directories)"
complete -c roamwise -n "__fish_seen_subcommand_from sync" -l off -d "Stop sharing"
complete -c roamwise -n "__fish_seen_subcommand_from export" -l format -x -a "csv json" -d "The format"
complete -c roamwise -n "__fish_seen_subcommand_from export" -l from -x -d "The first day (yyyy-MM-dd)"
complete -c roamwise -n "__fish_seen_subcommand_from export" -l to -x -d "The last day (yyyy-MM-dd)"
complete -c roamwise -n "__fish_seen_subcommand_from export" -l hours -d "The hour table"
complete -c roamwise -n "__fish_seen_subcommand_from import" -F
complete -c roamwise -n "__fish_seen_subcommand_from calibrate" -x -a "(__roamwise_displays)"
complete -c roamwise -n "__fish_seen_subcommand_from calibrate" -l width-mm -x -d "The width in millimetres"
complete -c roamwise -n "__fish_seen_subcommand_from calibrate" -l diagonal-in -x -d "The diagonal in inches"
complete -c roamwise -n "__fish_seen_subcommand_from calibrate" -l reset -d "The width it reports"
