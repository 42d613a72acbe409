"""Renders a WAV through an LV2 effect in Audacity, driven through its scripting pipes, in a sandbox of its
own (HOME, configuration, temporary folder), on the display that DISPLAY names.

  audacity.py --sandbox DIR --symbol NAME --vendor VENDOR --uri URI --input IN.wav --output OUT.wav
              --port NAME=VALUE... [--timeout SECONDS]

Audacity applies no parameters written on an LV2 effect's script command, but it takes a user preset from
its plug-in settings, so the values go into a preset written before it starts and the command names it;
the check gives every input control port, so the preset leaves nothing to Audacity. Prints what it did, the
effect's entry in the Effect menu included, "key: value"; exits 0 when the export was written, 1 when a
step failed, 2 when Audacity could not be driven at all.
"""
import argparse
import base64
import datetime
import json
import re
import os
import signal
import subprocess
import sys
import time

MODULE = "/usr/lib/audacity/modules/mod-script-pipe.so"
PRESET = "aurvel-check"
# The module names its pipes by user, not by HOME, so two Audacity runs of one user share them; the check
# holds a lock around each run.
PIPE_TO = "/tmp/audacity_script_pipe.to.%d" % os.getuid()
PIPE_FROM = "/tmp/audacity_script_pipe.from.%d" % os.getuid()


class Failed(Exception):
    pass


def config_key(name):
    # Audacity stores a parameter under its port name with spaces as underscores.
    return name.replace(" ", "_")


def group_id(text):
    # Audacity's plug-in settings name each effect's group by its identity in base64.
    encoded = base64.b64encode(text.encode()).decode()
    return "base64:" + encoded


def escape_group(name):
    # The settings file escapes a colon and an equals sign in a group's name.
    return name.replace(":", "\\:").replace("=", "\\=")


def write_configuration(sandbox, with_module):
    config = os.path.join(sandbox, "home", ".config", "audacity")
    temp = os.path.join(sandbox, "temp")
    os.makedirs(config, exist_ok=True)
    os.makedirs(temp, exist_ok=True)
    stamp = datetime.datetime.fromtimestamp(os.stat(MODULE).st_mtime).strftime("%Y-%m-%dT%H:%M:%S")
    # Written afresh for each start, so a run that was ended leaves no project to recover.
    with open(os.path.join(config, "audacity.cfg"), "w") as f:
        f.write("PrefsVersion=1.1.1r1\n")
        f.write("[Version]\nMajor=3\nMinor=2\nMicro=4\n")
        # 1 enables the module, 0 disables it; the date it was seen with keeps Audacity from asking.
        f.write("[Module]\nmod-script-pipe=%d\n" % (1 if with_module else 0))
        f.write("[ModulePath]\nmod-script-pipe=%s\n" % MODULE)
        f.write("[ModuleDateTime]\nmod-script-pipe=%s\n" % stamp)
        f.write("[Directories]\nTempDir=%s\n" % temp)
        f.write("[GUI]\nShowSplashScreen=0\n")
        # The WAV exporter's encoding, a libsndfile subtype: 6 is 32-bit float, so nothing is rounded.
        f.write("[FileFormats/ExportFormat_SF1_Type]\nWAV_10000=6\n")
    return config


def write_preset(config, symbol, vendor, ports):
    settings = group_id("Effect_LV2_%s_%s" % (vendor, symbol))
    parameters = " ".join("%s=%s" % (config_key(name), value) for name, value in ports)
    with open(os.path.join(config, "pluginsettings.cfg"), "w") as f:
        f.write("pluginsettingsversion=1.0\n")
        f.write("[%s]\n" % escape_group("pluginsettings/%s/private/UserPresets/%s" % (settings, PRESET)))
        f.write("Parameters=%s\n" % parameters)


class Pipes:
    """The module's two pipes: commands to Audacity, answers back, each answer ending in an empty line."""

    def __init__(self, deadline):
        # The command pipe opens for writing only once Audacity's server has it open for reading, so this
        # waits for a live server; the answers pipe is opened without waiting, ahead of the server's own
        # open of it for writing.
        self.answers_fd = None
        while True:
            try:
                if self.answers_fd is None:
                    self.answers_fd = os.open(PIPE_FROM, os.O_RDONLY | os.O_NONBLOCK)
                self.to = os.open(PIPE_TO, os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError as error:
                if time.time() > deadline:
                    raise Failed("Audacity's script pipe %s did not open: %s" % (PIPE_TO, error))
                time.sleep(0.2)
        os.set_blocking(self.to, True)
        os.set_blocking(self.answers_fd, True)
        self.pending = b""

    def readline(self):
        while b"\n" not in self.pending:
            chunk = os.read(self.answers_fd, 65536)
            if not chunk:
                # No writer yet, or between answers: the alarm ends a wait that never ends.
                time.sleep(0.05)
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode(errors="replace") + "\n"

    def send(self, command):
        os.write(self.to, (command + "\n").encode())
        lines = []
        while True:
            line = self.readline()
            if line == "\n" and lines:
                break
            lines.append(line.rstrip("\n"))
        return lines


def on_alarm(signum, frame):
    raise Failed("timed out")


def on_terminate(signum, frame):
    # Audacity runs in a session of its own, which a time-out around this script does not reach.
    raise Failed("ended by signal %d" % signum)


def command_ok(pipes, command):
    answer = pipes.send(command)
    if not answer or answer[-1] != "BatchCommand finished: OK":
        raise Failed("%s: %s" % (command, " | ".join(answer[-3:])))
    print("command: %s: OK" % command)
    return answer


def effect_menu_entry(pipes, symbol):
    answer = pipes.send("GetInfo: Type=Menus Format=JSON")
    text = "\n".join(line for line in answer if not line.startswith("BatchCommand finished"))
    # Audacity writes some labels' backslashes unescaped, which JSON does not allow: a backslash that
    # starts no JSON escape stands for itself.
    text = re.sub(r'\\(.)', lambda m: m.group(0) if m.group(1) in '"\\/bfnrtu' else '\\\\' + m.group(1), text)
    try:
        items = json.loads(text)
    except ValueError:
        # Whatever else it gets wrong, the entry itself is one flat object.
        items = []
        for found in re.finditer(r'\{[^{}]*\}', text):
            try:
                items.append(json.loads(found.group(0)))
            except ValueError:
                pass
    for item in items:
        if item.get("label", "").rstrip(".") == symbol:
            return item
    return None


def start(environment, log, sandbox):
    return subprocess.Popen(["audacity"], env=environment, stdout=log, stderr=subprocess.STDOUT,
                            start_new_session=True, cwd=sandbox)


def stop(audacity):
    # Its whole session, the plug-in checking helper included.
    try:
        os.killpg(audacity.pid, signal.SIGTERM)
        audacity.wait(10)
    except subprocess.TimeoutExpired:
        os.killpg(audacity.pid, signal.SIGKILL)
        audacity.wait()
    except ProcessLookupError:
        pass


def wait_for_window(window_tool, seconds):
    found = subprocess.run([sys.executable, window_tool, "find", "Audacity", str(seconds)], capture_output=True,
                           text=True)
    if found.returncode != 0:
        raise Failed("Audacity's window did not appear")
    return found.stdout.strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sandbox", required=True)
    parser.add_argument("--symbol", required=True)
    parser.add_argument("--vendor", required=True)
    parser.add_argument("--uri", required=True)
    parser.add_argument("--input", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--port", action="append", default=[])
    parser.add_argument("--timeout", type=float, default=150)
    options = parser.parse_args()
    ports = [tuple(pair.split("=", 1)) for pair in options.port]

    home = os.path.join(options.sandbox, "home")
    environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                       XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                       XDG_CACHE_HOME=os.path.join(home, ".cache"), TMPDIR=os.path.join(options.sandbox, "temp"))
    here = os.path.dirname(os.path.abspath(__file__))
    window_tool = os.path.join(here, "..", "..", "..", "scripts", "checks", "lib", "window.py")
    log = open(os.path.join(options.sandbox, "audacity.log"), "w")
    signal.signal(signal.SIGALRM, on_alarm)
    signal.signal(signal.SIGTERM, on_terminate)
    signal.alarm(int(options.timeout))
    audacity = None
    status = 0
    try:
        # Audacity checks a plug-in it has not seen in a helper process of its own, which loads the modules
        # too and so replaces the script pipes under the main process; a first start without the module
        # records the plug-in, and the second, with it, finds nothing new.
        config = write_configuration(options.sandbox, with_module=False)
        audacity = start(environment, log, options.sandbox)
        registry = os.path.join(config, "pluginregistry.cfg")
        wait_for_window(window_tool, options.timeout / 3)
        while not (os.path.exists(registry) and ("Path=%s\n" % options.uri) in open(registry).read()):
            time.sleep(0.2)
        stop(audacity)
        audacity = None
        print("registered: %s" % options.uri)

        write_configuration(options.sandbox, with_module=True)
        write_preset(config, options.symbol, options.vendor, ports)
        # A pipe left by an earlier run is replaced when the module starts; one opened before that would
        # lead nowhere, so the old ones go first and the new ones are waited for.
        for pipe in (PIPE_TO, PIPE_FROM):
            if os.path.exists(pipe):
                os.unlink(pipe)
        audacity = start(environment, log, options.sandbox)
        print("window: %s" % wait_for_window(window_tool, options.timeout / 3))
        pipes = Pipes(time.time() + options.timeout / 3)
        entry = effect_menu_entry(pipes, options.symbol)
        print("effect menu: %s" % (json.dumps(entry) if entry else "(not listed)"))
        if entry is None:
            status = 1
        command_ok(pipes, 'Import2: Filename="%s"' % os.path.abspath(options.input))
        command_ok(pipes, "SelectAll:")
        command_ok(pipes, '%s: Use_Preset="User Preset:%s"' % (options.symbol, PRESET))
        command_ok(pipes, 'Export2: Filename="%s" NumChannels=2' % os.path.abspath(options.output))
    except Failed as failure:
        print("error: %s" % failure)
        status = 2 if "pipe" in str(failure) or "window" in str(failure) else 1
    finally:
        signal.alarm(0)
        # Quitting would ask whether to save the project; the check only needs the export.
        if audacity is not None:
            stop(audacity)
        # The module leaves its pipes behind; the next run makes its own.
        for pipe in (PIPE_TO, PIPE_FROM):
            if os.path.exists(pipe):
                os.unlink(pipe)
    return status


if __name__ == "__main__":
    sys.exit(main())
