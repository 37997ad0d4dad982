#!/usr/bin/python3
"""The commands and options a program's --help names and those its man page
names are the same: a command or option added to one and not the other fails.

usage: help_matches_man.py PROGRAM MANPAGE

PROGRAM --help lists the commands as lines "PROGRAM COMMAND ..." (a program
without commands lists none; a placeholder in capitals is no command);
PROGRAM COMMAND --help shows that command's usage.  The man page names the same lines in its SYNOPSIS.  Compared are the
commands, each command's options, and every option named anywhere (the
page's EXAMPLES aside).
"""
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)")


def run(*argv):
    done = subprocess.run(argv, capture_output=True, text=True, timeout=60)
    return done.stdout + done.stderr


def render(manpage):
    """The page as plain text, lines unbroken."""
    return subprocess.run(["groff", "-t", "-man", "-Tascii", "-P-cbou", "-rLL=400n", manpage],
                          capture_output=True, text=True, check=True).stdout


def section(text, name):
    match = re.search(rf"^{name}\n(.*?)(?=^[A-Z][A-Z ]+\n|\Z)", text, re.M | re.S)
    return match.group(1) if match else ""


def usage_lines(text, program):
    """{command: options} of the lines "program command ...", and the lines
    "program --option" as command ""."""
    commands = {}
    for line in text.splitlines():
        match = re.match(rf"\s*(?:usage:\s*)?{re.escape(program)}\s+([a-z][\w-]*|-\S+)(.*)", line)
        if not match:
            continue
        word, rest = match.groups()
        if word.startswith("-"):
            commands.setdefault("", set()).add(word)
            rest = ""
            word = ""
        commands.setdefault(word, set()).update(OPTION.findall(rest))
    return commands


def main():
    program_path, manpage = sys.argv[1], sys.argv[2]
    program = program_path.rsplit("/", 1)[-1]
    page = render(manpage)
    problems = []

    help_text = run(program_path, "--help")
    helped = usage_lines(help_text, program)
    helped_commands = {c for c in helped if c}
    every_help_option = set(OPTION.findall(help_text))
    for command in sorted(helped_commands):
        command_help = run(program_path, command, "--help")
        helped[command] |= usage_lines(command_help, program).get(command, set())
        every_help_option |= set(OPTION.findall(command_help))

    synopsis = usage_lines(section(page, "SYNOPSIS"), program)
    if not helped_commands:  # a program without commands: one synopsis for all
        synopsis = {"": set().union(*synopsis.values(), OPTION.findall(section(page, "SYNOPSIS")))}
        helped = {"": every_help_option}
    man_commands = {c for c in synopsis if c}
    # Examples may call other programs; the options a page names are those it describes.
    described = page.replace(section(page, "EXAMPLES"), "")
    every_man_option = set(OPTION.findall(described))

    for command in sorted(helped_commands - man_commands):
        problems.append(f"command '{command}' is in --help but not in the man page's SYNOPSIS")
    for command in sorted(man_commands - helped_commands):
        problems.append(f"command '{command}' is in the man page but not in --help")
    for command in sorted(helped_commands & man_commands):
        for option in sorted(helped[command] - synopsis[command]):
            problems.append(f"'{command} {option}' is in --help but not in the man page's SYNOPSIS")
        for option in sorted(synopsis[command] - helped[command]):
            problems.append(f"'{command} {option}' is in the man page's SYNOPSIS but not in --help")
    for option in sorted(every_help_option - every_man_option):
        problems.append(f"option '{option}' is in --help but not in the man page")
    for option in sorted(every_man_option - every_help_option):
        problems.append(f"option '{option}' is in the man page but in no --help")

    for problem in problems:
        print(problem)
    if not problems:
        print(f"{program}: {len(helped_commands)} commands and {len(every_help_option)} options agree with {manpage}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
