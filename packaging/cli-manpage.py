#!/usr/bin/env python3
"""Writes aurvel-cli's manual page from the help the built program prints, so the two cannot differ.

The help is read as the program lays it out: a first line "aurvel-cli: what it is", then blocks
parted by blank lines, each headed by a line "Heading:" (or "Heading: text ..."); inside a block,
the least indented lines begin entries and deeper lines continue them. A command that answers
"aurvel-cli COMMAND --help" has that text as its entry; the others keep their entry in the main help.
"""

import argparse
import email.utils
import os
import re
import subprocess
import sys


def run(program, *arguments):
    """The program's standard output, or None when it refuses the arguments."""
    result = subprocess.run([program, *arguments], capture_output=True, text=True, timeout=60)
    return result.stdout if result.returncode == 0 and result.stdout.strip() else None


def blocks(text):
    """The text's paragraphs, each a list of its lines without trailing blanks."""
    found, current = [], []
    for line in text.splitlines():
        if line.strip():
            current.append(line.rstrip())
        elif current:
            found.append(current)
            current = []
    if current:
        found.append(current)
    return found


def indent(line):
    return len(line) - len(line.lstrip())


def entries(lines):
    """Groups lines into entries: each starts at the block's least indentation."""
    least = min(indent(line) for line in lines)
    grouped = []
    for line in lines:
        if indent(line) == least or not grouped:
            grouped.append([line])
        else:
            grouped[-1].append(line)
    return grouped


def headed(part):
    """The block cut before each of its later lines that reads "Heading words: text"."""
    pieces = [[part[0]]]
    for line in part[1:]:
        if re.match(r"^[A-Z][A-Za-z ]{0,30}:\s", line):
            pieces.append([line])
        else:
            pieces[-1].append(line)
    return pieces


def sections(help_text):
    """(title, [(heading, lines)]) from the program's help."""
    parts = blocks(help_text)
    title = " ".join(line.strip() for line in parts[0])
    found = []
    # A block may hold several short headed paragraphs with no blank line between them ("Files:
    # ..." then "Exit codes: ..."); a flush line opening with a few words and a colon starts one.
    parts = [piece for part in parts for piece in headed(part)]
    for part in parts[1:]:
        head = re.match(r"^(\S[^:]*):\s*(.*)$", part[0])
        if head and indent(part[0]) == 0:
            rest = ([head.group(2)] if head.group(2) else []) + part[1:]
            found.append((head.group(1), rest))
        elif found:
            found[-1][1].extend([""] + part)
        else:
            found.append(("Description", part))
    return title, found


def escape(text):
    """Text as roff reads it: backslashes written as \\e, minus signs where no word joins them."""
    text = text.replace("\\", "\\e")
    text = re.sub(r"(?<![A-Za-z0-9])-", r"\\-", text)
    return re.sub(r"^([.'])", r"\\&\1", text)


def styled(usage):
    """A usage line with placeholders (upper-case words) in italics and everything typed in bold."""
    def token(match):
        word = match.group(0)
        face = "I" if re.fullmatch(r"[A-Z][A-Z0-9_]*([.=]\S*)?", word) else "B"
        return f"\\f{face}{escape(word)}\\fR"
    return re.sub(r"[^\s\[\]|,]+", token, usage.strip())


def split_entry(entry):
    """(term lines, description lines): a term and its description sit on one line two spaces
    apart, or the description follows on lines less indented than the term's wrapped lines."""
    first = entry[0].strip()
    gap = re.match(r"^(\S.*?)\s{2,}(\S.*)$", first)
    deeper = entry[1:]
    if gap:
        term, description = [gap.group(1)], [gap.group(2)] + [line.strip() for line in deeper]
    else:
        term, description = [first], []
        depth = min((indent(line) for line in deeper), default=0)
        for line in deeper:
            if not description and indent(line) > depth:
                term.append(line.strip())
            else:
                description.append(line.strip())
    return term, description


def render_entry(term, description, out):
    """One entry: its term, wrapped usage lines kept, and its description filled below."""
    out.append(".TP")
    out.append(styled(term[0]))
    for more in term[1:]:
        out.append(".br")
        out.append(styled(more))
    if description:
        if len(term) > 1:
            out.append(".br")
        out.append(escape(" ".join(description)))


def render_body(lines, out):
    """A section's paragraphs: runs of flush lines as filled text, runs of indented ones as entries."""
    for part in blocks("\n".join(lines)):
        runs = []
        for line in part:
            flush = indent(line) == 0
            if runs and runs[-1][0] == flush:
                runs[-1][1].append(line)
            else:
                runs.append((flush, [line]))
        for flush, run_lines in runs:
            out.append(".PP")
            if flush:
                # A usage line keeps a line of its own; prose is filled.
                while run_lines and run_lines[0].lower().startswith("usage:"):
                    out += [styled(run_lines.pop(0)), ".br"]
                if run_lines:
                    out.append(escape(" ".join(line.strip() for line in run_lines)))
                continue
            split = [split_entry(entry) for entry in entries(run_lines)]
            if any(description for _, description in split):
                for term, description in split:
                    render_entry(term, description, out)
            else:
                # A list of bare lines, such as value ranges, keeps its lines as printed.
                out += [".nf"] + [escape(line.strip()) for line in run_lines] + [".fi"]


def render_commands(program, listed, out):
    """The commands as one list, or one sub-section each when some have help of their own."""
    own = {command: run(program, command, "--help") for command in listed}
    for command, forms in listed.items():
        if not any(own.values()):
            for entry in forms:
                out.append(".PP")
                render_entry(*split_entry(entry), out)
            continue
        out.append(".SS " + escape(command))
        if own[command]:
            render_body(own[command].splitlines(), out)
            continue
        for term, description in map(split_entry, forms):
            out += [".PP", "\n.br\n".join(styled(line) for line in term)]
            if description:
                out += [".PP", escape(" ".join(description))]


def command_entries(lines):
    """The entries of the Commands section, by command name: a command listed more than once
    (one form per way of calling it) has all its entries, in the help's order."""
    listed = {}
    for entry in entries([line for line in lines if line]):
        listed.setdefault(entry[0].split()[0], []).append(entry)
    return listed


def release_date(changelog):
    """The date of the newest release, from the top entry of the Debian changelog."""
    with open(changelog, encoding="utf-8") as source:
        for line in source:
            if line.startswith(" -- "):
                return email.utils.parsedate_to_datetime(line.split("  ", 1)[1].strip()).strftime("%Y-%m-%d")
    sys.exit(f"cli-manpage: no release line in {changelog}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the built aurvel-cli")
    parser.add_argument("--changelog", required=True, help="the Debian changelog, for the release date")
    parser.add_argument("--output", required=True)
    options = parser.parse_args()

    help_text = run(options.program, "--help")
    version = run(options.program, "--version")
    if help_text is None or version is None:
        sys.exit(f"cli-manpage: {options.program} did not answer --help and --version")
    title, found = sections(help_text)
    # The page is named after the program; the help's first line says what it is, after its name.
    name = os.path.basename(options.program)
    what = title[len(name) + 1:] if title.startswith(name + ":") else title
    commands = next((lines for heading, lines in found if heading.lower() == "commands"), None)
    if not commands:
        sys.exit("cli-manpage: the help lists no commands")
    listed = command_entries(commands)

    out = [
        '.\\" Written by packaging/cli-manpage.py from the program\'s own help; edit the help, not this.',
        f'.TH {name.upper()} 1 "{release_date(options.changelog)}" "{escape(version.strip())}" "User Commands"',
        # Usage lines read best unstretched, and options break badly at hyphens.
        ".ad l",
        ".nh",
        ".SH NAME",
        f"{escape(name)} \\- {escape(what.strip())}",
        ".SH SYNOPSIS",
    ]
    for entry in (entry for forms in listed.values() for entry in forms):
        out.append(".br")
        out.append(styled(" ".join([name] + split_entry(entry)[0])))
    out += [".br", f"\\fB{escape(name)}\\fR \\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR"]

    for heading, lines in found:
        out.append(".SH " + escape(heading.upper()))
        if lines is commands:
            render_commands(options.program, listed, out)
        else:
            render_body(lines, out)

    with open(options.output, "w", encoding="utf-8") as target:
        target.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
