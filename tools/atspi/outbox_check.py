#!/usr/bin/python3
"""The outbox as a screen reader and a keyboard user meet it, through AT-SPI: a waiter signs in,
every server goes down, an order is taken through the interfaces and sent; the message is an alert,
the order page lists the waiting order (a list named by its count, an item per order with its
"Descartar" button), the bar's "Pedidos" says the count; Tab reaches "Descartar", Enter asks in a
dialog, Escape keeps the order, and confirming with the keyboard discards it. Run by run.sh:
tools/atspi/run.sh build tools/atspi/outbox_check.py"""

import os
import signal
import sys
import time

import pyatspi

from atspi_lib import BUTTON, EDIT, activate_windows, application, find, has, key, press, set_text, walk

TAB, ENTER, ESCAPE, DOWN = 0xff09, 0xff0d, 0xff1b, 0xff54


def focused():
    for node in walk(application()):
        if has(node, pyatspi.STATE_FOCUSED) and has(node, pyatspi.STATE_SHOWING):
            return node
    return None


def showing(role, prefix):
    return [n for n in walk(application())
            if n.getRole() == role and has(n, pyatspi.STATE_SHOWING) and (n.name or '').startswith(prefix)]


def tab_to(prefix, limit=60):
    seen = []
    for _ in range(limit):
        key(TAB)
        node = focused()
        name = node.name if node else None
        seen.append(name)
        if name and name.startswith(prefix):
            return node, seen
    sys.exit('Tab never reached %r; went through %r' % (prefix, seen))


activate_windows()
set_text(find(EDIT, 'Usuario'), 'mesero')
set_text(find(EDIT, 'Contraseña'), 'mesero123')
press(find(BUTTON, '¡Todo listo!'))
press(find(BUTTON, 'Pedidos'))
find(BUTTON, 'Ajiaco', prefix=True)
os.kill(int(os.environ['ORVANE_ATSPI_SERVER_PID']), signal.SIGTERM)
time.sleep(0.5)

holder = find(EDIT, 'Titular')
set_text(holder, 'Luis')
holder.queryComponent().grabFocus()
time.sleep(0.3)
key(TAB)
node = focused()
chain = []
while node is not None and len(chain) < 6:
    chain.append((node.getRoleName(), node.name))
    node = node.parent
print('focus after Tab from the holder:', chain)
combo = next(n for n in walk(application()) if n.getRole() == pyatspi.ROLE_COMBO_BOX and has(n, pyatspi.STATE_SHOWING))
for _ in range(16):
    if combo.name == 'Mesa 5':
        break
    key(DOWN)
table = combo.name
print('table chosen with the keyboard:', table)
press(find(BUTTON, 'Ajiaco', prefix=True))
press(find(BUTTON, 'Enviar Pedido'))

alerts = []
end = time.time() + 20
while time.time() < end and not any(a.startswith('Pedido guardado para enviar') for a in alerts):
    for node in showing(pyatspi.ROLE_ALERT, ''):
        if node.name not in alerts:
            alerts.append(node.name)
    time.sleep(0.2)
print('alerts heard:', alerts)
if 'Pedido guardado para enviar: ' + table not in alerts:
    sys.exit('no alert "Pedido guardado para enviar: %s"' % table)

outbox = find([pyatspi.ROLE_LIST], 'Pedidos por enviar: 1')
items = [outbox.getChildAtIndex(i) for i in range(outbox.childCount)]
items = [n for n in items if n.getRole() == pyatspi.ROLE_LIST_ITEM and has(n, pyatspi.STATE_SHOWING)]
print('outbox items:', [(n.name, n.description) for n in items])
if len(items) != 1 or not items[0].name.startswith(table + ' · Luis · 1 plato: Ajiaco'):
    sys.exit('the outbox list shows %r' % [n.name for n in items])
entry = [n for n in walk(application()) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == 'Pedidos'
         and has(n, pyatspi.STATE_SHOWING)][0]
print('bar entry:', entry.name, repr(entry.description), 'selected' if has(entry, pyatspi.STATE_SELECTED) else '')
if entry.description != 'Pedidos por enviar: 1' or not has(entry, pyatspi.STATE_SELECTED):
    sys.exit('the bar entry says %r' % entry.description)

# The keyboard alone: Tab to "Descartar", Enter asks, Escape keeps the order.
find(BUTTON, 'Enviar Pedido').queryComponent().grabFocus()
time.sleep(0.3)
_, seen = tab_to('Descartar pedido de ' + table)
print('Tab order to it:', seen)
key(ENTER)
dialog = None
end = time.time() + 10
while time.time() < end and not dialog:
    for node in walk(application()):
        if node.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT, pyatspi.ROLE_FRAME) and \
                has(node, pyatspi.STATE_SHOWING) and (node.name or '') == 'Descartar pedido':
            dialog = node
    time.sleep(0.2)
if not dialog:
    sys.exit('Enter on "Descartar" opened no dialog named "Descartar pedido"')
print('dialog:', dialog.getRoleName(), repr(dialog.name), 'active' if has(dialog, pyatspi.STATE_ACTIVE) else '',
      [(n.getRoleName(), n.name) for n in walk(dialog) if has(n, pyatspi.STATE_FOCUSABLE)])
unnamed = [n.getRoleName() for n in walk(dialog) if has(n, pyatspi.STATE_FOCUSABLE) and not (n.name or '').strip()]
if unnamed:
    sys.exit('unnamed controls in the dialog: %r' % unnamed)
key(ESCAPE)
time.sleep(0.8)
activate_windows()  # a window manager gives the window back its focus when the dialog closes
find([pyatspi.ROLE_LIST], 'Pedidos por enviar: 1', timeout=5)
print('Escape kept the order')

# Enter again, then the dialog's "Descartar" with the keyboard.
node = focused()
if not node or not (node.name or '').startswith('Descartar pedido de'):
    node, _ = tab_to('Descartar pedido de ' + table)
key(ENTER)
end = time.time() + 10
confirm = None
while time.time() < end and not confirm:
    for n in walk(application()):
        if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == 'Descartar' and has(n, pyatspi.STATE_SHOWING):
            confirm = n
    time.sleep(0.2)
if not confirm:
    sys.exit('the dialog came back without its "Descartar" button')
for _ in range(6):
    if focused() and focused().name == 'Descartar':
        break
    key(TAB)
print('focus in the dialog:', focused().name if focused() else None)
key(ENTER)
time.sleep(1)
activate_windows()
if showing(pyatspi.ROLE_LIST, 'Pedidos por enviar'):
    sys.exit('the order is still listed after confirming')
if entry.description:
    sys.exit('the bar entry still says %r' % entry.description)
print('ok')
