#!/usr/bin/python3
"""The manual page and the shell completions, held to the program.

usage: check_doc.py ROAMWISE SOURCE_DIR

1. The manual page renders without a warning, and names every command and option
   of `roamwise --help`, and nothing that is not there.
2. bash: the completion, driven as bash drives it (COMP_WORDS, COMP_CWORD ->
   COMPREPLY), offers the commands, each command's options, the values of
   --pointer and --format, file names for import, and for calibrate quietly
   nothing when no copy runs to name its displays.
3. fish: the same questions through `complete -C`; zsh: the file parses.
4. The pictures the README shows and the AppStream metadata names are all in
   docs/screenshots/.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def help_words(roamwise):
    text = subprocess.run([roamwise, "--help"], capture_output=True, text=True,
                          check=True).stdout
    commands = set()
    section = None
    for line in text.splitlines():
        if line.startswith("Commands"):
            section = "commands"
        elif line and not line.startswith(" "):
            section = None
        elif section == "commands" and re.match(r"  [a-z]", line):
            head = re.split(r"\s{2,}| \[", line.strip())[0]
            commands.update(word.split()[0] for word in head.split(","))
    options = set(re.findall(r"(?<![\w-])--?[a-z][a-z0-9-]*", text))
    return commands, options


def man_words(page):
    rendered = subprocess.run(["groff", "-man", "-ww", "-Tascii", "-P-cbou", page],
                              capture_output=True, text=True, check=True)
    check(rendered.stderr == "", f"groff warns:\n{rendered.stderr}")
    text = rendered.stdout
    commands_part = text.split("\nCOMMANDS\n", 1)[1].split("\nOPTIONS\n", 1)[0]
    # Each command is the first word of an entry's tag, seven columns in.
    commands = set(re.findall(r"^ {7}([a-z]+)\b", commands_part, re.M))
    commands.discard("DAY")
    options = set(re.findall(r"(?<![\w-])--?[a-z][a-z0-9-]*", text))
    return commands, options


def check_manpage(roamwise, source):
    help_commands, help_options = help_words(roamwise)
    man_commands, man_options = man_words(os.path.join(source, "data", "roamwise.1"))
    check(len(help_commands) >= 10, f"commands read from --help: {sorted(help_commands)}")
    check(man_commands == help_commands,
          f"commands: only in --help {sorted(help_commands - man_commands)}, only in the "
          f"manual page {sorted(man_commands - help_commands)}")
    # The manual page may say more (e.g. a command's own options in its examples),
    # but every option it names must be one the program has, and the other way round.
    check(man_options == help_options,
          f"options: only in --help {sorted(help_options - man_options)}, only in the "
          f"manual page {sorted(man_options - help_options)}")
    return [f"manual page: {len(man_commands)} commands, {len(man_options)} options, as --help"]


BASH = r"""
source /usr/share/bash-completion/bash_completion
source "$1"
shift
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE="${COMP_WORDS[*]}"
COMP_POINT=${#COMP_LINE}
_roamwise
printf '%s\n' "${COMPREPLY[@]}"
"""


def bash_complete(script, env, words):
    done = subprocess.run(["bash", "-c", BASH, "bash", script, *words], env=env,
                          capture_output=True, text=True, timeout=30)
    check(done.returncode == 0 and done.stderr == "",
          f"bash completion of {words}: exit {done.returncode}, stderr {done.stderr!r}")
    return sorted(line for line in done.stdout.splitlines() if line)


COMMANDS = ["achievements", "calibrate", "chart", "displays", "export", "import", "menu", "quit",
            "sync", "title", "today"]
CASES = [
    # (words, expected, what)
    (["roamwise", ""], sorted(COMMANDS + ["--help", "--pointer", "--pointer-device", "--version"]),
     "commands and options"),
    (["roamwise", "ti"], ["title"], "a command's start"),
    (["roamwise", "--pointer", ""], ["auto", "libinput", "x11", "x11-xi2"], "--pointer's values"),
    (["roamwise", "--pointer", "x11", "ch"], ["chart"], "a command after an option's value"),
    (["roamwise", "title", "--"], ["--all", "--follow", "--json"], "title's options"),
    (["roamwise", "today", ""], ["--all", "--json"], "today's options"),
    (["roamwise", "export", "--"], ["--all", "--format", "--from", "--hours", "--to"],
     "export's options"),
    (["roamwise", "sync", "--"], ["--off"], "sync's option"),
    (["roamwise", "export", "--format", ""], ["csv", "json"], "--format's values"),
    (["roamwise", "export", "--from", ""], [], "a day is typed"),
    (["roamwise", "calibrate", "DP-1", "--"], ["--diagonal-in", "--reset", "--width-mm"],
     "calibrate's options"),
    (["roamwise", "calibrate", ""], [], "no copy runs to name its displays"),
]


def check_bash(roamwise, source, folder):
    script = os.path.join(source, "data", "completions", "roamwise.bash")
    env = dict(os.environ, PATH=os.path.dirname(roamwise) + ":" + os.environ["PATH"])
    # A private session bus, empty: no copy of Roamwise answers on it.
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(folder, "no-bus")
    failures = []
    for words, expected, what in CASES:
        got = bash_complete(script, env, words)
        if got != expected:
            failures.append(f"{what} ({' '.join(words)!r}): {got}, expected {expected}")
    files = os.path.join(folder, "files")
    os.makedirs(os.path.join(files, "old"))
    for name in ("history.json", "export.csv"):
        open(os.path.join(files, name), "w").close()
    got = bash_complete(script, env, ["roamwise", "import", files + "/"])
    expected = sorted(os.path.join(files, name) for name in ("export.csv", "history.json", "old"))
    if got != expected:
        failures.append(f"import's file names: {got}, expected {expected}")
    check(not failures, "bash completion:\n" + "\n".join(failures))
    return [f"bash completion: {len(CASES) + 1} cases"]


def check_fish_zsh(roamwise, source, folder):
    notes = []
    env = dict(os.environ, PATH=os.path.dirname(roamwise) + ":" + os.environ["PATH"],
               DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(folder, "no-bus"),
               HOME=folder, XDG_CONFIG_HOME=os.path.join(folder, "config"))
    fish = shutil.which("fish")
    if fish:
        script = os.path.join(source, "data", "completions", "roamwise.fish")
        failures = []
        for line, expected in [("roamwise ", COMMANDS), ("roamwise export --format ", ["csv", "json"]),
                               ("roamwise title --", ["--all", "--follow", "--json"]),
                               ("roamwise calibrate ", [])]:
            done = subprocess.run([fish, "--no-config", "-c", f"source {script}; complete -C '{line}'"],
                                  env=env, capture_output=True, text=True, timeout=30)
            got = sorted(row.split("\t")[0] for row in done.stdout.splitlines() if row)
            if done.returncode != 0 or done.stderr or got != expected:
                failures.append(f"{line!r}: {got} (stderr {done.stderr!r}), expected {expected}")
        check(not failures, "fish completion:\n" + "\n".join(failures))
        notes.append("fish completion: 4 cases")
    zsh = shutil.which("zsh")
    if zsh:
        done = subprocess.run([zsh, "-n", os.path.join(source, "data", "completions", "_roamwise")],
                              capture_output=True, text=True)
        check(done.returncode == 0 and not done.stderr, f"zsh -n: {done.stderr}")
        notes.append("zsh completion parses")
    return notes


def check_pictures(source):
    """Every picture the README shows and the AppStream metadata names is one in
    docs/screenshots/."""
    folder = os.path.join(source, "docs", "screenshots")
    have = set(os.listdir(folder)) if os.path.isdir(folder) else set()
    with open(os.path.join(source, "README.md")) as f:
        shown = re.findall(r'src="docs/screenshots/([^"]+)"', f.read())
    with open(os.path.join(source, "data", "app.roamwise.Roamwise.metainfo.xml")) as f:
        named = re.findall(r"<image>https://roamwise\.app/screenshots/([^<]+)</image>", f.read())
    check(len(shown) >= 3 and len(named) >= 3,
          f"the README shows {shown}, the metadata names {named}")
    missing = sorted(set(shown + named) - have)
    check(not missing, f"pictures named but not in docs/screenshots/: {missing}")
    return [f"pictures: the README shows {len(shown)}, the metadata names {len(named)}, "
            "all in docs/screenshots/"]


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    roamwise, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    try:
        with tempfile.TemporaryDirectory() as folder:
            notes = (check_manpage(roamwise, source) + check_bash(roamwise, source, folder)
                     + check_fish_zsh(roamwise, source, folder) + check_pictures(source))
    except Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    for note in notes:
        print(note)
    print("doc: PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
