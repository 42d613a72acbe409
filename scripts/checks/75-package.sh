#!/usr/bin/env bash
# Aurvel installed the way users install it: `cmake --install` into a prefix, and the Debian
# package (built by scripts/package from the existing build) unpacked into a scratch root, where
# Ardour's scanner must find the VST3, lv2ls the LV2, and the desktop entry, manual pages and
# bash completion must work; lintian must report no error.
#
# Environment: what lib/checks.sh reads.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
checks_init package

[ -f "$build/CMakeCache.txt" ] || checks_fail "no configured build at $build"
checks_need_commands dpkg-deb lintian man desktop-file-validate lv2ls
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"

work="$(mktemp -d "${TMPDIR:-/tmp}/aurvel-package.XXXXXX")"
checks_on_exit 'rm -rf "$work"'

# Where each file goes, below the prefix.
layout=(
    lib/vst3/Aurvel.vst3/Contents/x86_64-linux/Aurvel.so
    lib/lv2/Aurvel.lv2/manifest.ttl
    lib/lv2/Aurvel.lv2/libAurvel.so
    bin/aurvel
    bin/aurvel-cli
    share/applications/aurvel.desktop
    share/icons/hicolor/scalable/apps/aurvel.svg
    share/bash-completion/completions/aurvel-cli
    share/doc/aurvel/copyright
)

check_layout() { # check_layout WHAT PREFIX MAN-SUFFIX
    local missing=() path
    for path in "${layout[@]}" "share/man/man1/aurvel.1$3" "share/man/man1/aurvel-cli.1$3"; do
        [ -f "$2/$path" ] || missing+=("$path")
    done
    if [ ${#missing[@]} = 0 ]; then checks_ok "$1: every file in its place"; else checks_not_ok "$1: missing ${missing[*]}"; fi
}

#------------------------------------------------------------------------------
# cmake --install into a prefix of its own.

# The build's install_manifest.txt lists what a user's own `cmake --install` put on this machine.
prefix="$work/prefix"
manifest="$build/install_manifest.txt"
manifest_before="$(cat "$manifest" 2>/dev/null || echo none)"
[ -f "$manifest" ] && cp -p "$manifest" "$work/manifest"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1
install_rc=$?
if [ -f "$work/manifest" ]; then mv "$work/manifest" "$manifest"; else rm -f "$manifest"; fi
if [ "$install_rc" = 0 ]; then
    check_layout "cmake --install" "$prefix" ""
    if [ -x "$prefix/bin/aurvel" ] && [ -x "$prefix/bin/aurvel-cli" ]; then
        checks_ok "cmake --install: aurvel and aurvel-cli are executable"
    else
        checks_not_ok "cmake --install: aurvel or aurvel-cli is not executable"
    fi
else
    checks_not_ok "cmake --install failed"
    checks_show <"$work/install.log"
fi

#------------------------------------------------------------------------------
# The package and the tarball.

if ! AURVEL_PACKAGE_JOBS="${AURVEL_PACKAGE_JOBS:-$jobs}" bash "$root/scripts/package" --build "$build" --out "$work/out" >"$work/package.log" 2>&1; then
    checks_show <"$work/package.log"
    checks_fail "scripts/package failed"
fi
if [ "$(cat "$manifest" 2>/dev/null || echo none)" = "$manifest_before" ]; then
    checks_ok "the build's install_manifest.txt is as it was"
else
    checks_not_ok "installing into scratch folders replaced the build's install_manifest.txt"
fi
deb="$(find "$work/out" -name 'aurvel_*.deb' | head -n 1)"
tarball="$(find "$work/out" -name 'aurvel-*.tar.gz' | head -n 1)"
[ -n "$deb" ] && [ -n "$tarball" ] || checks_fail "scripts/package made no .deb and .tar.gz"
echo "package: $(basename "$deb"), $(basename "$tarball")"

field() { dpkg-deb -f "$deb" "$1"; }
if [ "$(field Package)" = aurvel ] && [ "$(field Version)" = "$version" ]; then
    checks_ok "package: aurvel $version"
else
    checks_not_ok "package: '$(field Package)' '$(field Version)', expected aurvel $version"
fi
# Depends read off the binaries carry versions; the framework's run-time X11 libraries are named.
depends="$(field Depends)"
if [[ "$depends" == *"libc6 (>="* && "$depends" == *"libstdc++6 (>="* && "$depends" == *libx11-6* ]]; then
    checks_ok "package: Depends from the linked libraries and the X11 ones"
else
    checks_not_ok "package: Depends is '$depends'"
fi

# Lintian exits 2 on an error; its warnings are shown and let stand. Its informational tags are read
# too, for the hardening of the binaries.
lintian --fail-on error --display-info --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
lintian_rc=$?
grep -v 'running with root privileges' "$work/lintian.log" >"$work/lintian.tags"
if [ "$lintian_rc" = 0 ]; then
    checks_ok "lintian: no error ($(grep -c '^W:' "$work/lintian.tags") warnings)"
    grep '^W:' "$work/lintian.tags" | checks_show 40
else
    checks_not_ok "lintian: exit $lintian_rc"
    checks_show 40 <"$work/lintian.tags"
fi
if grep -q 'hardening-' "$work/lintian.tags"; then
    checks_not_ok "lintian: binaries built without the distribution's hardening"
    grep 'hardening-' "$work/lintian.tags" | checks_show 20
else
    checks_ok "lintian: every binary has the distribution's hardening"
fi

scratch="$work/scratch"
dpkg -x "$deb" "$scratch" || checks_fail "dpkg -x failed"
check_layout "package" "$scratch/usr" ".gz"
if [ -f "$scratch/usr/share/doc/aurvel/changelog.gz" ] &&
    [ "$(zcat "$scratch/usr/share/doc/aurvel/changelog.gz" | dpkg-parsechangelog -l - -S Version)" = "$version" ]; then
    checks_ok "package: the changelog's newest entry is $version"
else
    checks_not_ok "package: no changelog.gz for $version in /usr/share/doc/aurvel"
fi

# The tarball holds exactly the package's files, under one folder.
dpkg-deb -c "$deb" | awk '{ print $NF }' | sed -n 's,^\./usr/,,p' | grep -v '/$' | grep . | sort >"$work/deb.files"
tar -tzf "$tarball" | sed -n "s,^aurvel-$version/,,p" | grep -v '/$' | grep . | sort >"$work/tar.files"
if cmp -s "$work/deb.files" "$work/tar.files"; then
    checks_ok "tarball: the package's $(wc -l <"$work/deb.files") files under aurvel-$version/"
else
    checks_not_ok "tarball: its files differ from the package's"
    diff "$work/deb.files" "$work/tar.files" | checks_show
fi

#------------------------------------------------------------------------------
# Hosts find the plug-ins where the package put them.

# The plug-in connects to whatever X display it finds; a display that does not exist keeps a
# scan from hanging on one that goes away.
export DISPLAY=:65535
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ -x "$scanner" ]; then
    bundles=("$scratch"/usr/lib/vst3/*.vst3)
    mkdir -p "$work/cache"
    if [ "${#bundles[@]}" = 1 ] && [ -d "${bundles[0]}" ] &&
        XDG_CACHE_HOME="$work/cache" LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" -f -q "${bundles[0]}" \
            >"$work/scan.log" 2>&1; then
        info="$(find "$work/cache" -name '*.v3i' -exec grep -h '<VST3Info ' {} +)"
        if [[ "$info" == *'name="Aurvel"'* && "$info" == *'vendor="Kestrow"'* && "$info" == *"version=\"$version\""* ]]; then
            checks_ok "Ardour's scanner: /usr/lib/vst3/$(basename "${bundles[0]}") is Aurvel by Kestrow, $version"
        else
            checks_not_ok "Ardour's scanner recorded: ${info:-nothing}"
        fi
    else
        checks_not_ok "Ardour's scanner: no single loadable bundle in /usr/lib/vst3 (${bundles[*]##*/})"
        checks_show <"$work/scan.log" 2>/dev/null
    fi
else
    checks_not_ok "Ardour's scanner $scanner is missing (scripts/setup installs Ardour)"
fi

lv2="$(LV2_PATH="$scratch/usr/lib/lv2" lv2ls 2>&1)"
binary="$(LV2_PATH="$scratch/usr/lib/lv2" lv2info urn:kestrow:aurvel 2>/dev/null | sed -n 's,^[[:space:]]*Binary:[[:space:]]*file://,,p' | head -n 1)"
if [ "$lv2" = "urn:kestrow:aurvel" ] && [[ "$binary" == "$scratch/usr/lib/lv2/"* ]] && [ -f "$binary" ]; then
    checks_ok "lv2ls: urn:kestrow:aurvel in /usr/lib/lv2, its binary ${binary#"$scratch"}"
else
    checks_not_ok "lv2ls with LV2_PATH=/usr/lib/lv2 of the package: '${lv2}', binary '${binary}'"
fi

#------------------------------------------------------------------------------
# The programs, the desktop entry, the manual pages and the completion, as installed.

cli="$scratch/usr/bin/aurvel-cli"
if [ "$("$cli" --version 2>&1)" = "aurvel-cli $version" ] &&
    "$cli" demo-mix "$work/mix.wav" --seconds 2 >/dev/null 2>&1 &&
    "$cli" render "$work/mix.wav" "$work/master.wav" >/dev/null 2>&1 && [ -s "$work/master.wav" ]; then
    checks_ok "aurvel-cli: the stripped program renders"
else
    checks_not_ok "aurvel-cli: the packaged program does not run"
fi

desktop="$scratch/usr/share/applications/aurvel.desktop"
if out="$(desktop-file-validate "$desktop" 2>&1)" && [ -z "$out" ]; then
    checks_ok "desktop entry: valid"
else
    checks_not_ok "desktop entry: $out"
fi
exec_name="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
icon_name="$(sed -n 's/^Icon=//p' "$desktop")"
icons=("$scratch"/usr/share/icons/hicolor/*/apps/"$icon_name".*)
if [ -x "$scratch/usr/bin/$exec_name" ] && [ -f "${icons[0]}" ] &&
    python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "${icons[0]}" 2>/dev/null; then
    checks_ok "desktop entry: runs /usr/bin/$exec_name and shows ${icons[0]#"$scratch"}"
else
    checks_not_ok "desktop entry: Exec=$exec_name or Icon=$icon_name has no installed file, or the icon is not well-formed"
fi

manual() { # manual PAGE: the page as man renders it; groff's warnings go to $work/PAGE.warnings
    MANWIDTH=100 man --warnings -l "$scratch/usr/share/man/man1/$1.1.gz" 2>"$work/$1.warnings" | col -b
}
for page in aurvel aurvel-cli; do
    text="$(manual "$page")"
    if [[ "$text" == *NAME*"$page"*SYNOPSIS* ]] && [ ! -s "$work/$page.warnings" ]; then
        checks_ok "man -l $page.1: renders without warnings"
    else
        checks_not_ok "man -l $page.1: $(head -c 300 "$work/$page.warnings")"
    fi
done

# The completion as bash finds it on first use, in the data folders of the scratch root.
programs="$scratch/usr/bin"
completions() { # completions WORD...: what the completion offers for the last word, for $programs
    PATH="$programs:$PATH" XDG_DATA_DIRS="$scratch/usr/share" BASH_COMPLETION_USER_DIR="$work/none" bash -c '
        source /usr/share/bash-completion/bash_completion
        __load_completion aurvel-cli || { echo "bash found no completion for aurvel-cli"; exit; }
        COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
        "$(complete -p aurvel-cli | sed "s/.*-F \([^ ]*\).*/\1/")" aurvel-cli "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
        printf "%s\n" "${COMPREPLY[@]}" | sort' bash "$@"
}
expect_completion() { # expect_completion "WANTED" WORD...
    local wanted="$1" got
    shift
    got="$(completions "$@" | tr '\n' ' ' | sed 's/ $//')"
    if [ "$got" = "$wanted" ]; then checks_ok "completion: '$*' gives $wanted"; else checks_not_ok "completion: '$*' gives '$got', expected '$wanted'"; fi
}
mapfile -t commands < <(completions aurvel-cli "" | grep -v '^-')
help_text="$("$cli" --help)"
cli_manual="$(manual aurvel-cli)"
missing_commands=()
for command in render listen measure presets save-preset demo-mix; do
    [[ " ${commands[*]} " == *" $command "* ]] || missing_commands+=("$command")
done
if [ ${#commands[@]} -gt 0 ] && [ ${#missing_commands[@]} = 0 ]; then
    checks_ok "completion: offers the commands ${commands[*]}"
else
    checks_not_ok "completion: offers '${commands[*]}', without ${missing_commands[*]}"
fi
expect_completion "render" aurvel-cli ren
expect_completion "--bits --block" aurvel-cli render --b
expect_completion "16 24 32f" aurvel-cli render in.wav out.wav --bits ""
expect_completion "none shaped tpdf" aurvel-cli render in.wav out.wav --dither ""
expect_completion "--json" aurvel-cli measure --
expect_completion 'RAP\ LOUD' aurvel-cli render in.wav out.wav --preset RA
expect_completion "whigh= whimid= wlow= wlowmid=" aurvel-cli render in.wav out.wav --set w
expect_completion "eq,glue eq,limit eq,punch eq,width" aurvel-cli listen in.wav --lock eq,
mkdir -p "$work/home"
HOME="$work/home" "$programs/aurvel-cli" save-preset "MY MIX" > /dev/null
HOME="$work/home" expect_completion 'MY\ MIX' aurvel-cli render in.wav out.wav --user-preset M

# The program, its manual page and its completion agree on what it offers.
refused=() unlisted=()
for command in "${commands[@]}"; do
    "$cli" "$command" 2>&1 | grep -q 'unknown command' && refused+=("$command")
    printf '%s\n' "$cli_manual" | sed -n '/^SYNOPSIS/,/^[A-Z]/p' | grep -q "aurvel-cli $command\b" || unlisted+=("$command")
done
if [ ${#refused[@]} = 0 ] && [ ${#unlisted[@]} = 0 ]; then
    checks_ok "aurvel-cli: every completed command is the program's, in the manual's synopsis"
else
    checks_not_ok "aurvel-cli: commands refused by the program: '${refused[*]}'; missing from the manual: '${unlisted[*]}'"
fi
unmentioned=()
for option in $(printf '%s\n' "$help_text" | grep -o -- '--[a-z][a-z0-9-]*' | sort -u); do
    printf '%s\n' "$cli_manual" | grep -q -- "$option\b" || unmentioned+=("$option")
done
if [ ${#unmentioned[@]} = 0 ]; then
    checks_ok "man -l aurvel-cli.1: every option of the help is in the page"
else
    checks_not_ok "man -l aurvel-cli.1: the page lacks ${unmentioned[*]}"
fi

# Commands with help of their own, as the program may grow them: a stand-in that has them must
# get a sub-section each in the manual page and their own options completed. Its stop is listed
# once for each way of calling it, as the program lists a command that also works on many files:
# that is one command, with both synopses and the options of both. With STAND_IN_PLAIN set no
# command has help of its own, and the page lists the commands as the program's help does.
programs="$work/stand-in"
mkdir -p "$programs"
cat >"$programs/aurvel-cli" <<'EOF'
#!/bin/sh
case "$*" in
--help) printf 'aurvel-cli: a stand-in.\n\nCommands:\n  spin IN [--speed N]\n      Spins IN.\n  stop\n      Stops it.\n  stop --all [--force]\n      Stops every spin.\n' ;;
--version) echo "aurvel-cli 9.9.9" ;;
"spin --help")
    [ -z "$STAND_IN_PLAIN" ] || exit 2
    printf 'usage: aurvel-cli spin IN [--speed N] [--wobble on|off]\n\nOptions:\n  --speed N        how fast\n  --wobble on|off  whether it wobbles\n' ;;
*) exit 2 ;;
esac
EOF
chmod +x "$programs/aurvel-cli"
stand_in_page() { # stand_in_page OUTPUT: the stand-in's manual page, written to OUTPUT, as man renders it
    python3 "$root/packaging/cli-manpage.py" --program "$programs/aurvel-cli" --changelog "$root/packaging/debian/changelog" \
        --output "$1" 2>"$work/stand-in.log" && MANWIDTH=100 man -l "$1" 2>&1 | col -b
}
both_stops() { # both_stops PAGE: the synopsis has both ways of calling stop
    printf '%s\n' "$1" | sed -n '/^SYNOPSIS/,/^[A-Z]/p' | grep -q '^ *aurvel-cli stop$' &&
        printf '%s\n' "$1" | sed -n '/^SYNOPSIS/,/^[A-Z]/p' | grep -q '^ *aurvel-cli stop --all \[--force\]$'
}
if stand_in="$(stand_in_page "$work/stand-in.1")"; then
    if [[ "$stand_in" == *COMMANDS*"   spin"*"--wobble on|off"*"whether it wobbles"*"   stop"*"Stops it."*"stop --all [--force]"*"Stops every spin."* ]] &&
        [ "$(grep -c '^   stop$' <<<"$stand_in")" = 1 ] && both_stops "$stand_in"; then
        checks_ok "manual page of a program whose commands have their own help: a sub-section each, one for a command listed twice"
    else
        checks_not_ok "manual page of a program whose commands have their own help:"
        printf '%s\n' "$stand_in" | checks_show 30
    fi
else
    checks_not_ok "cli-manpage.py failed on a program whose commands have their own help"
    checks_show <"$work/stand-in.log"
fi
if stand_in="$(STAND_IN_PLAIN=1 stand_in_page "$work/stand-in-plain.1")"; then
    if [[ "$stand_in" == *COMMANDS*"spin IN [--speed N]"*"Spins IN."*"stop"*"Stops it."*"stop --all [--force]"*"Stops every spin."* ]] &&
        both_stops "$stand_in"; then
        checks_ok "manual page of a program that lists a command twice: both synopses, each with its text"
    else
        checks_not_ok "manual page of a program that lists a command twice:"
        printf '%s\n' "$stand_in" | checks_show 30
    fi
else
    checks_not_ok "cli-manpage.py failed on a program that lists a command twice"
    checks_show <"$work/stand-in.log"
fi
expect_completion "spin stop" aurvel-cli s
expect_completion "--speed --wobble" aurvel-cli spin --
expect_completion "off on" aurvel-cli spin in.wav --wobble ""
expect_completion "--all --force" aurvel-cli stop --

checks_finish
