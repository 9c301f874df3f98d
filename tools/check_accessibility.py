#!/usr/bin/python3
"""Drives the real program by keyboard alone and reads it through the
accessibility bus (AT-SPI), as a screen reader does. Run by
scripts/check-accessibility, which provides the X server, the window manager
and a private session bus; this script starts the program, a local lookup
service and stand-ins for the browser and the mail program.

Prints one PASS or FAIL line per check; exit status 1 when any fails. Leaves
the accessible trees, the focus screenshots and what was opened and heard in
the output folder.
"""

import argparse
import http.server
import os
import subprocess
import sys
import threading
import time

import pyatspi
from gi.repository import GLib

WAIT = 60  # seconds for a window or a reply to appear

LINK_PAGE = "http://www.miravel.net/ip/Enlace.php?Visita="
RESULT_LINK = "http://0xC0.0xA8.0x01.0x01"
LOOKUP_ADDRESS = "203.0.113.7"
LOOKUP_HOST = "equipo.example"

# (name, role) of every stop of the tab chain, in order, from the address field.
MAIN_CHAIN = [
    ("IP", "text"),
    ("Buscar mi IP", "push button"),
    ("HOST", "text"),
    ("IP DEC", "text"),
    ("IP HEX", "text"),
    ("Calcular Valores", "push button"),
    (RESULT_LINK, "link"),
    ("Acerca", "link"),
]
ABOUT_CHAIN = [
    ("Música", "check box"),  # Qt names a checkable button so; checked while the music plays
    ("Correo", "link"),
    ("Donar", "link"),
    ("Licencia", "link"),
    ("Información del sistema", "link"),
    ("Sitio web", "link"),
    ("Memoria y tiempo encendido", "text"),
    ("Copiar", "push button"),
    ("Informe del sistema", "text"),
    ("Aceptar", "push button"),
]
# What each link image opens: a page or mail through the stand-in, or the
# system about box (a box titled "Miravel").
ABOUT_LINKS = {
    "Correo": "mailto:contacto@miravel.net",
    "Donar": "http://www.miravel.net/Donar.htm",
    "Licencia": "https://creativecommons.org/licenses/by-nc-nd/4.0/deed.es",
    "Información del sistema": None,
    "Sitio web": "http://www.miravel.net/Miravel.htm",
}


class Check:
    def __init__(self, out):
        self.out = out
        self.failures = 0
        self.app = None

    def result(self, ok, name, detail=""):
        if ok:
            print(f"PASS  {name}", flush=True)
        else:
            print(f"FAIL  {name}{': ' + detail if detail else ''}", flush=True)
            self.failures += 1
            # What the screen and the bus showed at the failure.
            screenshot(os.path.join(self.out, f"failure-{self.failures}.png"))
            if self.app is not None:
                dump(self.app, os.path.join(self.out, f"failure-{self.failures}-tree.txt"))
        return ok


class LookupService(http.server.BaseHTTPRequestHandler):
    """The two paths of the lookup service, answering fixed values."""

    def do_GET(self):
        body = {"/ip/": LOOKUP_ADDRESS, "/ip/HostName.php": LOOKUP_HOST}.get(self.path)
        self.send_response(200 if body else 404)
        self.send_header("Content-Type", "text/plain")
        self.end_headers()
        if body:
            self.wfile.write(body.encode())

    def log_message(self, *args):
        pass


# --- the accessibility bus ---

heard = []


def on_showing(event):
    try:
        if event.detail1 == 1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
            heard.append(event.source.name)
    except Exception:  # an object gone meanwhile
        pass


def pump(seconds, until=lambda: False):
    """Lets bus events arrive for at most `seconds`, or until `until()`."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        try:
            if until():
                return True
        except Exception:
            pass
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.1)


def program_app(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def walk(node, depth=0):
    yield node, depth
    try:
        count = node.childCount
    except Exception:
        return
    for index in range(count):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from walk(child, depth + 1)


def states(node):
    return node.getState()


def showing(node):
    return states(node).contains(pyatspi.STATE_SHOWING)


def find(root, name=None, role=None, visible=True):
    for node, _ in walk(root):
        try:
            if name is not None and node.name != name:
                continue
            if role is not None and node.getRoleName() != role:
                continue
            if visible and not showing(node):
                continue
            return node
        except Exception:
            continue
    return None


def window_named(app, title):
    for index in range(app.childCount):
        window = app.getChildAtIndex(index)
        if window is not None and window.name == title and showing(window):
            return window
    return None


def system_about_box(app):
    """The box titled "Miravel" beside the main window of that title."""
    for index in range(app.childCount):
        window = app.getChildAtIndex(index)
        if (window is not None and window.name == "Miravel" and showing(window)
                and find(window, name="IP", role="text") is None):
            return window
    return None


def focused(app):
    for node, _ in walk(app):
        try:
            if states(node).contains(pyatspi.STATE_FOCUSED) and node.getRole() != pyatspi.ROLE_FRAME:
                return node
        except Exception:
            continue
    return None


def describe(node):
    return (node.name, node.getRoleName()) if node is not None else (None, None)


def dump(root, path):
    with open(path, "w", encoding="utf-8") as tree:
        for node, depth in walk(root):
            try:
                state_names = sorted(
                    pyatspi.stateToString(state) for state in states(node).getStates()
                    if state in (pyatspi.STATE_FOCUSABLE, pyatspi.STATE_FOCUSED, pyatspi.STATE_CHECKED,
                                 pyatspi.STATE_CHECKABLE, pyatspi.STATE_EDITABLE, pyatspi.STATE_READ_ONLY,
                                 pyatspi.STATE_SHOWING))
                actions = []
                try:
                    action = node.queryAction()
                    actions = [action.getName(i) for i in range(action.nActions)]
                except NotImplementedError:
                    pass
                tree.write("  " * depth + f"[{node.getRoleName()}] \"{node.name}\""
                           + (f" ({node.description})" if node.description else "")
                           + (f" {{{', '.join(state_names)}}}" if state_names else "")
                           + (f" actions: {', '.join(actions)}" if actions else "") + "\n")
            except Exception as error:
                tree.write("  " * depth + f"<unreadable: {error}>\n")


# --- the keyboard and the screen ---

def keys(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "60", *names], check=False)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "60", text], check=False)


def screenshot(path):
    subprocess.run(["import", "-window", "root", path], check=False, stderr=subprocess.DEVNULL)


def slug(text):
    return "".join(c if c.isalnum() else "-" for c in text.encode("ascii", "ignore").decode())[:24].strip("-")


def walk_chain(app, expected, prefix, out):
    """Presses Tab from the first stop round the chain and back; screenshots each stop."""
    seen = []
    for number, _ in enumerate(expected + [expected[0]]):
        if number > 0:
            keys("Tab")
        want = expected[number % len(expected)]
        pump(10, lambda: describe(focused(app)) == want)
        now = describe(focused(app))
        seen.append(now)
        if number < len(expected):
            screenshot(os.path.join(out, f"focus-{prefix}-{number + 1:02d}-{slug(now[0] or 'none')}.png"))
    return seen


def tab_to(app, want, presses=12):
    """Presses Tab until `want` (name, role) has the focus."""
    for _ in range(presses):
        if pump(2, lambda: describe(focused(app)) == want):
            return True
        keys("Tab")
    return pump(2, lambda: describe(focused(app)) == want)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--scratch", required=True, help="a private folder for the stand-ins and settings")
    arguments = parser.parse_args()
    out = arguments.out
    check = Check(out)

    # Stand-ins for the browser and the mail program: record what was opened.
    opened_file = os.path.join(out, "opened.txt")
    open(opened_file, "w").close()
    stand_ins = os.path.join(arguments.scratch, "bin")
    os.makedirs(stand_ins, exist_ok=True)
    with open(os.path.join(stand_ins, "xdg-open"), "w") as stand_in:
        stand_in.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{opened_file}'\n")
    os.chmod(os.path.join(stand_ins, "xdg-open"), 0o755)

    service = http.server.ThreadingHTTPServer(("127.0.0.1", 0), LookupService)
    threading.Thread(target=service.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{service.server_address[1]}/ip/"
    config = os.path.join(arguments.scratch, "config", "Miravel")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "miravel.conf"), "w") as settings:
        settings.write(f"[BuscarMiIP]\nIpPrincipal={base}\nIpEspejo={base}\n"
                       f"HostPrincipal={base}HostName.php\nHostEspejo={base}HostName.php\n")

    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")

    environment = dict(os.environ, LANG="C.UTF-8", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", SDL_AUDIODRIVER="dummy",
                       PATH=stand_ins + os.pathsep + os.environ["PATH"],
                       XDG_CONFIG_HOME=os.path.join(arguments.scratch, "config"))
    environment.pop("QT_QPA_PLATFORM", None)
    log = open(os.path.join(out, "miravel.log"), "w")
    program = subprocess.Popen([arguments.program], env=environment, stdout=log, stderr=subprocess.STDOUT)
    try:
        run_checks(check, program.pid, out, opened_file)
    finally:
        program.terminate()
        try:
            program.wait(20)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
        service.shutdown()
    with open(os.path.join(out, "heard.txt"), "w", encoding="utf-8") as heard_file:
        heard_file.write("\n".join(heard) + "\n")
    return 1 if check.failures else 0


def run_checks(check, pid, out, opened_file):
    def opened():
        with open(opened_file) as lines:
            return lines.read().splitlines()

    app = None
    if not check.result(pump(WAIT, lambda: program_app(pid) is not None), "the program is on the accessibility bus"):
        return
    app = check.app = program_app(pid)
    keys("Escape")  # the splash closes on a key
    if not check.result(pump(WAIT, lambda: window_named(app, "Miravel") is not None
                             and describe(focused(app)) == MAIN_CHAIN[0]),
                        "the main window opens with the focus in the address field",
                        f"focus on {describe(focused(app))}"):
        return
    main = window_named(app, "Miravel")

    # A calculation by keyboard, its results announced.
    type_text("192.168.1.1")
    keys("Return")
    announced = "IP DEC: 3232235777. IP HEX: C0A80101"
    check.result(pump(10, lambda: announced in heard), "the results of a calculation are announced",
                 f"heard {heard}")
    dump(main, os.path.join(out, "tree-main.txt"))

    # Every stop by Tab, with its name and role.
    seen = walk_chain(app, MAIN_CHAIN, "main", out)
    check.result(seen == MAIN_CHAIN + [MAIN_CHAIN[0]], "Tab reaches every control of the main window by name and role",
                 f"seen {seen}")

    # The hexadecimal link by keyboard.
    keys("shift+Tab", "shift+Tab", "Return")
    check.result(pump(10, lambda: LINK_PAGE + RESULT_LINK in opened()), "Enter on the hexadecimal link opens its page",
                 f"opened {opened()}")

    # "Buscar mi IP" by its access key, against the local service.
    keys("alt+b")
    lookup = f"IP: {LOOKUP_ADDRESS}. HOST: {LOOKUP_HOST}"
    check.result(pump(WAIT, lambda: lookup in heard), "the result of \"Buscar mi IP\" is announced", f"heard {heard}")

    # The rejection's message box: its button in Spanish.
    # Escape empties the fields wherever the focus is.
    keys("Escape")
    tab_to(app, MAIN_CHAIN[0])
    type_text("1.2")
    keys("Return")
    pump(WAIT, lambda: window_named(app, "Revise") is not None)
    box = window_named(app, "Revise")
    button = find(box, role="push button") if box else None
    check.result(button is not None and button.name == "Aceptar", "the message box's button reads \"Aceptar\"",
                 f"button {describe(button)}")
    if box:
        dump(box, os.path.join(out, "tree-message-box.txt"))
        screenshot(os.path.join(out, "message-box.png"))
        keys("Return")
        pump(WAIT, lambda: window_named(app, "Revise") is None)

    # "Acerca" by keyboard: Shift+Tab from the address field is the last stop.
    tab_to(app, ("Acerca", "link"))
    keys("space")
    if not check.result(pump(WAIT, lambda: window_named(app, "Acerca de Miravel") is not None),
                        "Space on \"Acerca\" opens the about window"):
        return
    about = window_named(app, "Acerca de Miravel")
    pump(10, lambda: describe(focused(app)) == ("Aceptar", "push button"))
    dump(about, os.path.join(out, "tree-about.txt"))

    sound = find(about, name="Música")
    checked = lambda: sound.getState().contains(pyatspi.STATE_CHECKED)
    check.result(sound is not None and checked(), "the music button is checked while the music plays")

    keys("Tab")
    seen = walk_chain(app, ABOUT_CHAIN, "about", out)
    check.result(seen == ABOUT_CHAIN + [ABOUT_CHAIN[0]],
                 "Tab reaches every control of the about window by name and role", f"seen {seen}")

    if sound is not None:
        keys("space")
        check.result(pump(10, lambda: not checked()), "Space on the music button unchecks it (music paused)")
        keys("space")
        pump(10, checked)

    # Each link by Enter; the system information opens the system about box.
    for name, target in ABOUT_LINKS.items():
        keys("Tab")
        pump(10, lambda: describe(focused(app))[0] == name)
        before = len(opened())
        keys("Return")
        if target:
            check.result(pump(10, lambda: len(opened()) > before and opened()[-1].startswith(target)),
                         f"Enter on \"{name}\" opens {target}", f"opened {opened()[before:]}")
        else:
            pump(WAIT, lambda: system_about_box(app) is not None)
            system_box = system_about_box(app)
            check.result(system_box is not None, f"Enter on \"{name}\" opens the system about box")
            if system_box is not None:
                dump(system_box, os.path.join(out, "tree-system-about-box.txt"))
                screenshot(os.path.join(out, "system-about-box.png"))
                keys("Return")
                pump(WAIT, lambda: describe(focused(app)) == (name, "link"))

    # The copy button: "copied" is heard, no window opens.
    windows_before = app.childCount
    tab_to(app, ("Copiar", "push button"))
    keys("space")
    check.result(pump(10, lambda: "Copiado al portapapeles" in heard) and app.childCount == windows_before,
                 "the copy is announced and opens no window", f"heard {heard}")

    keys("Escape")
    check.result(pump(WAIT, lambda: window_named(app, "Acerca de Miravel") is None),
                 "Escape closes the about window")
    check.result(pump(10, lambda: describe(focused(app)) == ("Acerca", "link")),
                 "the focus returns to \"Acerca\"", f"focus on {describe(focused(app))}")


if __name__ == "__main__":
    sys.exit(main())
