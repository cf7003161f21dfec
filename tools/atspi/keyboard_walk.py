#!/usr/bin/python3
"""The keyboard alone, as AT-SPI reports it: signs in as USER, opens each of TABS from the bar and
presses Tab round the window, printing every control the focus lands on (role and name) and those
a reader would meet without a name. Exits non-zero when one lacks a name.
tools/atspi/run.sh build tools/atspi/keyboard_walk.py USER PASSWORD Tab1,Tab2,..."""

import sys
import time

import pyatspi

from atspi_lib import BUTTON, EDIT, activate_windows, application, find, has, key, press, set_text, walk

USER, PASSWORD, TABS = sys.argv[3], sys.argv[4], sys.argv[5].split(',')


def focused():
    # The outermost focused control: Qt also reports the current tab of a tab bar as focused.
    for node in walk(application()):
        if has(node, pyatspi.STATE_FOCUSED) and has(node, pyatspi.STATE_SHOWING) and \
                node.getRole() != pyatspi.ROLE_PAGE_TAB:
            return node
    return None


activate_windows()
set_text(find(EDIT, 'Usuario'), USER)
set_text(find(EDIT, 'Contraseña'), PASSWORD)
press(find(BUTTON, '¡Todo listo!'))
time.sleep(3)
unnamed = []
for tab in TABS:
    entry = find(BUTTON, tab, timeout=10)
    press(entry)
    time.sleep(2)
    entry.queryComponent().grabFocus()
    time.sleep(0.3)
    stops = []
    for _ in range(150):
        key(0xff09)
        node = focused()
        if node is None or node == entry:
            break
        stops.append('%s:%s' % (node.getRoleName(), node.name))
        if not (node.name or '').strip():
            unnamed.append('%s: %s' % (tab, node.getRoleName()))
    print('%s (%d stops): %s' % (tab, len(stops), ' | '.join(stops)))
if unnamed:
    sys.exit('focused without a name: %r' % unnamed)
print('ok')
