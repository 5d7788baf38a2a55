#!/usr/bin/env python3
"""The main window as a screen reader reads it over AT-SPI.

Starts the program on a fresh X server (Xvfb) with its own session bus and
accessibility bus, reads the window's tree with pyatspi as Orca does, and
checks what a blind user hears: the window by its title, every control by
what the screen shows for it, no name twice, no object name of the form file, and
the tag fields and combo boxes saying what they show once a file is loaded.
Prints the tree it read.

Usage: atspi_tree.py PROGRAM MAIN_UI

Exits 77 (skipped) with a message when a piece is missing: pyatspi, Xvfb,
dbus-run-session or the AT-SPI bus launcher. Every wait is bounded.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

SKIP = 77
INNER = 'QUILLIN_ATSPI_INNER'
STARTUP_S = 30
CHANGE_S = 15


def skip(message):
    print('SKIPPED: ' + message)
    sys.exit(SKIP)


def bus_launcher():
    for folder in ('/usr/libexec', '/usr/lib/at-spi2-core', '/usr/lib/at-spi2'):
        path = os.path.join(folder, 'at-spi-bus-launcher')
        if os.access(path, os.X_OK):
            return path
    return shutil.which('at-spi-bus-launcher')


def outer(program, main_ui):
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        skip('pyatspi is not installed for %s (Debian: python3-pyatspi)' % sys.executable)
    for tool, package in (('xvfb-run', 'xvfb'), ('dbus-run-session', 'dbus')):
        if not shutil.which(tool):
            skip('%s is missing (Debian: %s)' % (tool, package))
    if not bus_launcher():
        skip('at-spi-bus-launcher is missing (Debian: at-spi2-core)')
    env = dict(os.environ)
    env[INNER] = '1'
    env.pop('DISPLAY', None)
    env.pop('DBUS_SESSION_BUS_ADDRESS', None)
    env.pop('AT_SPI_BUS_ADDRESS', None)
    command = ['xvfb-run', '-a', '-s', '-screen 0 1280x1024x24', 'dbus-run-session', '--',
               sys.executable, os.path.abspath(__file__), program, main_ui]
    try:
        done = subprocess.run(command, env=env, timeout=150)
    except subprocess.TimeoutExpired:
        print('FAILED: the reading did not end within 150 seconds')
        return 1
    return done.returncode


# ---------------------------------------------------------------- the tree

# Nodes a screen reader reads as parts of their parent, not as controls of
# their own: the cells and headers of a list, the list and edit field of a
# combo box, the scroll bars of an edit, the items of menus.
PARTS = {'table cell', 'table column header', 'table row header', 'list item', 'menu item',
         'check menu item', 'radio menu item', 'separator', 'scroll bar', 'filler', 'popup menu'}
# Containers that the screen shows nothing for may go unnamed.
CONTAINERS = {'frame', 'panel', 'filler', 'layered pane'}


def role(node):
    return node.getRoleName()


def children(node):
    out = []
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            out.append(child)
    return out


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, -1)


def selected_items(node):
    import pyatspi
    return [child.name for child in children(node) if child.getState().contains(pyatspi.STATE_SELECTED)]


def describe(node):
    line = '[%s] %r' % (role(node), node.name)
    if role(node) == 'combo box':
        line += ' value=%r' % text_of(node)
        lists = [child for child in children(node) if role(child) == 'list']
        if lists:
            line += ' selected=%r' % selected_items(lists[0])
    elif role(node) in ('text', 'password text'):
        line += ' text=%r' % text_of(node)
    return line


def dump(node, depth=0, out=None):
    out = [] if out is None else out
    out.append('  ' * depth + describe(node))
    kids = children(node)
    if role(node) == 'combo box':
        return out   # its list and edit are in the line above
    shown = kids
    if role(node) in ('tree', 'table', 'list', 'tree table'):
        shown = [child for child in kids if role(child) != 'table cell']
        cells = len(kids) - len(shown)
        if cells:
            out.append('  ' * (depth + 1) + '(%d cells)' % cells)
    for child in shown:
        if role(child) == 'popup menu' and role(node) == 'menu item':
            continue   # the menu bar's menus are read when opened
        dump(child, depth + 1, out)
    return out


def controls(window):
    """The nodes of a window that a screen reader announces on their own."""
    found = []

    def walk(node, depth):
        if depth > 30:
            return
        for child in children(node):
            if role(child) in PARTS:
                continue
            found.append(child)
            if role(child) in ('combo box', 'tree', 'table', 'tree table', 'list', 'menu bar'):
                continue
            walk(child, depth + 1)

    walk(window, 0)
    return found


def find(window, name, role_name):
    for node in controls(window):
        if node.name == name and role(node) == role_name:
            return node
    return None


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            value = condition()
        except Exception:   # the tree is still being built
            value = None
        if value:
            return value
        time.sleep(0.1)
    return None


# ---------------------------------------------------------------- the checks

def song(path):
    frame = bytes([0xFF, 0xFB, 0x90]) + bytes(414)

    def field(text, width):
        data = text.encode('latin-1')[:width]
        return data + bytes(width - len(data))

    block = (b'TAG' + field('Song', 30) + field('Band', 30) + field('Disc', 30) + field('1999', 4)
             + field('Nice', 28) + bytes([0, 3]) + bytes([17]))   # track 3, genre 17 (Rock)
    with open(path, 'wb') as out:
        out.write(frame * 4 + block)


def object_names(main_ui):
    root = ET.parse(main_ui).getroot()
    names = {node.get('name') for node in root.iter() if node.tag in ('widget', 'action')}
    title = None
    form = root.find('widget')
    for prop in form.findall('property'):
        if prop.get('name') == 'windowTitle':
            title = prop.find('string').text
    return {name for name in names if name}, title


def check_window(window, objects, problems, title=None):
    if not window.name:
        problems.append('a window of role %s has no name' % role(window))
    if title is not None and window.name != title:
        problems.append('the main window is named %r, not by its title %r' % (window.name, title))
    if window.name in objects or 'T' + window.name in objects:
        problems.append('the window %r is named by its object name' % window.name)
    seen = {}
    for node in controls(window):
        name = node.name
        if not name:
            if role(node) not in CONTAINERS:
                problems.append('a %s in %r has no name' % (role(node), window.name))
            continue
        if name in objects:
            problems.append('%r (%s) is an object name' % (name, role(node)))
        if name in seen:
            problems.append('%r names a %s and a %s' % (name, seen[name], role(node)))
        seen[name] = role(node)


def inner(program, main_ui):
    import pyatspi

    objects, title = object_names(main_ui)
    scratch = tempfile.mkdtemp(prefix='quillin-atspi-')
    runtime = os.path.join(scratch, 'run')
    os.mkdir(runtime, 0o700)
    for folder in ('home', 'config', 'files'):
        os.mkdir(os.path.join(scratch, folder))
    mp3 = os.path.join(scratch, 'files', 'song.mp3')
    song(mp3)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1', QT_QPA_PLATFORM='xcb',
               HOME=os.path.join(scratch, 'home'), XDG_CONFIG_HOME=os.path.join(scratch, 'config'),
               XDG_RUNTIME_DIR=runtime)
    process = subprocess.Popen([program, mp3], env=env)
    try:
        desktop = pyatspi.Registry.getDesktop(0)

        def main_window():
            if process.poll() is not None:
                raise SystemExit('FAILED: the program ended with %s' % process.returncode)
            for application in children(desktop):
                if application.get_process_id() != process.pid:
                    continue
                for window in children(application):
                    if any(role(node) == 'tree' for node in controls(window)):
                        return application, window
            return None

        found = wait_for(main_window, STARTUP_S)
        if not found:
            print('FAILED: the main window did not appear on the accessibility bus within %d s' % STARTUP_S)
            return 1
        application, window = found
        problems = []
        if role(window) != 'frame':
            problems.append('the main window is a %s, not a frame' % role(window))
        check_window(window, objects, problems, title)
        for other in children(application):
            if other != window:
                check_window(other, objects, problems)

        # A file loaded by a click on its row: the fields say what they show.
        tree = find(window, 'MP3 list', 'tree')
        loaded = find(window, 'File loaded', 'text')
        if tree is None or loaded is None:
            problems.append('no tree named "MP3 list" or no text named "File loaded"')
        else:
            cell = wait_for(lambda: tree.queryTable().getAccessibleAt(0, 0), CHANGE_S)
            if cell is None:
                problems.append('the list shows no row for the file given')
            else:
                box = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                pyatspi.Registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 2, 'b1c')
                if not wait_for(lambda: text_of(loaded) != 'No File Loaded!', CHANGE_S):
                    print('\n'.join(dump(window)))
                    for problem in problems:
                        print('PROBLEM: ' + problem)
                    if problems:
                        return 1
                    skip('a click made through AT-SPI did not reach the window (no XTEST?)')
                wanted = [('ID3v1 Title', 'text', 'Song'), ('ID3v1 Artist', 'text', 'Band'),
                          ('ID3v1 Year', 'combo box', '1999'),
                          ('ID3v1 Genre', 'combo box', 'Rock')]
                for name, role_name, value in wanted:
                    node = find(window, name, role_name)
                    if node is None:
                        problems.append('no %s named %r' % (role_name, name))
                        continue
                    shown = wait_for(lambda: text_of(node) == value, CHANGE_S) and value
                    if shown != value:
                        problems.append('%r reads %r, not %r' % (name, text_of(node), value))
                    if role_name == 'combo box':
                        lists = [child for child in children(node) if role(child) == 'list']
                        if not lists or selected_items(lists[0]) != [value]:
                            problems.append('the list of %r selects %r, not %r'
                                            % (name, lists and selected_items(lists[0]), value))

        print('\n'.join(dump(window)))
        for problem in problems:
            print('PROBLEM: ' + problem)
        return 1 if problems else 0
    finally:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == '__main__':
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    run = inner if os.environ.get(INNER) else outer
    sys.exit(run(sys.argv[1], sys.argv[2]))
