"""Which folder of src/ may include which, and the include graph that is
checked against it. Shared by scripts/check-includes (which fails on any
arrow against the rules) and scripts/code-figures (which counts them).

The layers, top to bottom:

    startup                       the program's start: main() and the splash
    about, calculator, lookup     the windows and what they show
    platform, music               Qt services, SDL, libcurl, Linux facts; the XM engine
    resources                     the texts the user reads (plain constants)

An include may point down, never up. Inside the middle layer only the lookup
reaches sideways, into the main window it is wired to. The XM engine and the
calculator's model are pure: no Qt, no SDL, no libcurl and no platform layer,
but for the named exceptions in ALLOWED_PLATFORM_HEADERS. Inside src/music
the engine keeps its own order (MUSIC_ORDER). No two files depend on each
other round a circle (a header and its .cpp count as one file).
"""

from __future__ import annotations

import dataclasses
import pathlib
import re

FOLDER_MAY_INCLUDE = {
    "startup": {"about", "calculator", "lookup", "platform", "music", "resources"},
    "about": {"platform", "music", "resources"},
    "lookup": {"calculator", "platform", "resources"},  # the find command wired into the main window
    "calculator": {"platform", "resources"},
    "platform": {"resources"},
    "music": {"resources"},
    # The texts the user reads: plain constants under every layer, deciding nothing.
    "resources": set(),
}

# The engine's order, top to bottom: a file includes files of its own rank or
# below. A new file of src/music goes into one of these ranks.
MUSIC_ORDER = [
    ("player", {"player", "player_heard_block", "player_holdings"}),
    ("block production", {"block_producer", "song_length"}),
    ("loader", {"loader"}),
    ("sequencer", {"sequencer"}),
    ("effect dispatch", {"effects"}),
    ("effect families", {"note_effects", "volume_column", "slides", "modulation", "retrig", "jumps", "song_state"}),
    ("voices", {"voice_mixer", "segment_mixer", "render_path", "sample_conversion"}),
    ("pitch and envelopes", {"periods", "oscillator", "envelope"}),
    ("song data", {"song", "song_heap", "source_reader"}),
    ("format codes and flags", {"xm_format", "player_flags"}),
]

# Pure parts: every file of these folders stays free of toolkit, device and
# platform includes, but the files of the named CMake libraries (with their
# headers): the main window, and the player, the engine's door to the sound device.
PURE_FOLDERS_BUT = {
    "calculator": "miravel_calculator_window",
    "music": "miravel_player",
}
MUSIC_PLAYER_TARGET = "miravel_player"

# Platform headers the music folder includes by design, each with its reason.
ALLOWED_PLATFORM_HEADERS = {
    "platform/program_resources.h": (
        "music",
        "the table of resources embedded in the program (plain C++, built into miravel_resources, "
        "which the engine links): where the built-in module's bytes come from",
    ),
    "platform/wave_output.h": (
        MUSIC_PLAYER_TARGET,
        "the player's one door to the sound device (SDL behind it, no Qt)",
    ),
}

SYSTEM_HEADERS_NOT_PURE = re.compile(r"^(Q[A-Za-z]*|Qt[A-Za-z]*/.*|SDL[^/]*|SDL2/.*|curl/.*|microhttpd\.h|xcb/.*)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
SOURCE_SUFFIXES = (".cpp", ".h", ".h.in")


def unit_of(path: pathlib.Path) -> str:
    """A header and its .cpp are one unit: 'music/sequencer' for both."""
    name = path.as_posix()
    for suffix in (".h.in", ".cpp", ".h"):
        if name.endswith(suffix):
            return name[: -len(suffix)]
    return name


@dataclasses.dataclass(frozen=True)
class Include:
    source: pathlib.Path  # relative to the tree
    line: int
    target: str  # as written
    system: bool
    resolved: pathlib.Path | None  # relative to the tree, None when outside it or not found


@dataclasses.dataclass(frozen=True)
class Finding:
    kind: str  # "layer", "pure", "music order", "unplaced", "cycle"
    where: str
    what: str

    def __str__(self) -> str:
        return f"{self.where}: {self.kind}: {self.what}"


def source_files(tree: pathlib.Path, folders=("src", "tools")) -> list[pathlib.Path]:
    files = []
    for folder in folders:
        base = tree / folder
        if base.is_dir():
            files += [p for p in base.rglob("*") if p.is_file() and p.name.endswith(SOURCE_SUFFIXES)]
    return sorted(p.relative_to(tree) for p in files)


def read_includes(tree: pathlib.Path, files: list[pathlib.Path]) -> list[Include]:
    known = set(files)
    generated = {p.name[: -len(".in")]: p for p in files if p.name.endswith(".h.in")}
    includes = []
    for path in files:
        text = (tree / path).read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            system = match.group(1) == "<"
            target = match.group(2)
            resolved = None
            if not system:
                for candidate in (path.parent / target, pathlib.Path("src") / target):
                    if candidate in known:
                        resolved = candidate
                        break
                else:
                    resolved = generated.get(target)  # made by configure_file from NAME.in
            includes.append(Include(path, text.count("\n", 0, match.start()) + 1, target, system, resolved))
    return includes


def cmake_sources(tree: pathlib.Path, folder: str, target: str) -> set[str]:
    """The units of one add_library(TARGET ...) in src/FOLDER/CMakeLists.txt."""
    lists = tree / "src" / folder / "CMakeLists.txt"
    if not lists.is_file():
        return set()
    text = re.sub(r"#.*", "", lists.read_text(encoding="utf-8"))
    match = re.search(r"add_library\(\s*" + re.escape(target) + r"\b([^)]*)\)", text)
    if not match:
        return set()
    names = [w for w in match.group(1).split() if w.endswith(".cpp")]
    return {f"src/{folder}/{name[:-len('.cpp')]}" for name in names}


def src_folder(path: pathlib.Path) -> str | None:
    parts = path.parts
    return parts[1] if len(parts) > 2 and parts[0] == "src" else None


def music_rank(unit: str) -> int | None:
    name = unit.rsplit("/", 1)[-1]
    for rank, (_, names) in enumerate(MUSIC_ORDER):
        if name in names:
            return rank
    return None


def check(tree: pathlib.Path) -> tuple[list[Finding], list[Include]]:
    """Every include against the rules, and the includes that the rules allow
    by name (ALLOWED_PLATFORM_HEADERS)."""
    files = source_files(tree)
    includes = read_includes(tree, files)
    impure_units = {folder: cmake_sources(tree, folder, target) for folder, target in PURE_FOLDERS_BUT.items()}
    player_units = impure_units["music"]
    findings: list[Finding] = []
    allowed: list[Include] = []

    for inc in includes:
        where = f"{inc.source.as_posix()}:{inc.line}"
        unit = unit_of(inc.source)
        folder = src_folder(inc.source)
        pure = folder in impure_units and unit not in impure_units[folder]
        if pure and inc.system and SYSTEM_HEADERS_NOT_PURE.match(inc.target):
            findings.append(Finding("pure", where, f"<{inc.target}> in the pure {folder} code"))
        if inc.resolved is None or folder is None:
            continue
        target_folder = src_folder(inc.resolved)
        if target_folder is None:
            findings.append(Finding("layer", where, f'"{inc.target}" lies outside src/'))
            continue
        if target_folder == folder:
            if pure and unit_of(inc.resolved) in impure_units[folder]:
                findings.append(Finding("pure", where, f'"{inc.target}" lies outside the pure {folder} code'))
            continue
        permit = ALLOWED_PLATFORM_HEADERS.get(inc.target)
        if permit and folder == "music" and (permit[0] == "music" or unit in player_units):
            allowed.append(inc)
            continue
        if pure and target_folder == "platform":
            findings.append(Finding("pure", where, f'"{inc.target}": the pure {folder} code includes no platform'))
        elif target_folder not in FOLDER_MAY_INCLUDE.get(folder, set()):
            findings.append(Finding("layer", where, f'"{inc.target}": {folder} may not include {target_folder}'))

    for inc in includes:
        if src_folder(inc.source) != "music" or inc.resolved is None or src_folder(inc.resolved) != "music":
            continue
        where = f"{inc.source.as_posix()}:{inc.line}"
        own, theirs = music_rank(unit_of(inc.source)), music_rank(unit_of(inc.resolved))
        if own is None or theirs is None:
            continue
        if theirs < own:
            findings.append(
                Finding(
                    "music order",
                    where,
                    f'"{inc.target}" ({MUSIC_ORDER[theirs][0]}) lies above {MUSIC_ORDER[own][0]} in the engine',
                )
            )
    for path in files:
        if src_folder(path) == "music" and music_rank(unit_of(path)) is None:
            findings.append(
                Finding("unplaced", path.as_posix(), "not in the engine's order: add it to MUSIC_ORDER in " + __file__)
            )

    for size, cycle in cycles(includes):
        circle = " -> ".join(cycle + [cycle[0]])
        findings.append(Finding("cycle", cycle[0], f"{size} files depend on each other, for one: {circle}"))
    return findings, allowed


def cycles(includes: list[Include]) -> list[tuple[int, list[str]]]:
    """The groups of units that depend on each other round a circle (strongly
    connected components of more than one unit): each group's size and one
    circle through it."""
    graph: dict[str, set[str]] = {}
    for inc in includes:
        if inc.resolved is None:
            continue
        a, b = unit_of(inc.source), unit_of(inc.resolved)
        if a != b:
            graph.setdefault(a, set()).add(b)
            graph.setdefault(b, set())
    index: dict[str, int] = {}
    low: dict[str, int] = {}
    stack: list[str] = []
    on_stack: set[str] = set()
    components = []

    def visit(root: str) -> None:
        # Tarjan's algorithm, iterative: a large tree must not hit Python's recursion limit.
        work = [(root, iter(sorted(graph[root])))]
        index[root] = low[root] = len(index)
        stack.append(root)
        on_stack.add(root)
        while work:
            node, edges = work[-1]
            for nxt in edges:
                if nxt not in index:
                    index[nxt] = low[nxt] = len(index)
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(graph[nxt]))))
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            else:
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[node])
                if low[node] == index[node]:
                    component = []
                    while True:
                        member = stack.pop()
                        on_stack.discard(member)
                        component.append(member)
                        if member == node:
                            break
                    if len(component) > 1:
                        components.append(set(component))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return [(len(component), circle_through(graph, component)) for component in components]


def circle_through(graph: dict[str, set[str]], component: set[str]) -> list[str]:
    """One circle inside a strongly connected component, from its first unit."""
    start = min(component)
    paths = {start: [start]}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for nxt in sorted(graph[node] & component):
            if nxt == start:
                return paths[node]
            if nxt not in paths:
                paths[nxt] = paths[node] + [nxt]
                queue.append(nxt)
    return sorted(component)
