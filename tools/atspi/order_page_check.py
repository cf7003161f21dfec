#!/usr/bin/python3
"""The order page as a screen reader sees it, through AT-SPI: a waiter signs in, sets the holder
through the editable-text interface, reaches the table drop-down with Tab and chooses "Mesa 3"
with the arrows, presses "Ajiaco" twice and "Limonada" once as accessible buttons and sends. The
development server (loopback) must then hold exactly that order, and no focusable control on the
page may lack a name. Run by run.sh, which starts everything it needs."""

import json
import sys
import time
import urllib.request

import pyatspi

from atspi_lib import BUTTON, EDIT, application, find, has, key, press, set_text, walk

ACCOUNT = sys.argv[1]
BUSINESS = sys.argv[2]


def post(url, body, token=None):
    headers = {'Content-Type': 'application/json'}
    if token:
        headers['Authorization'] = 'Bearer ' + token
    request = urllib.request.Request(url, data=json.dumps(body).encode(), headers=headers)
    return json.loads(urllib.request.urlopen(request, timeout=5).read())


set_text(find(EDIT, 'Usuario'), 'mesero')
set_text(find(EDIT, 'Contraseña'), 'mesero123')
press(find(BUTTON, '¡Todo listo!'))
press(find(BUTTON, 'Pedidos'))
holder = find(EDIT, 'Titular')
set_text(holder, 'Ana')
holder.queryComponent().grabFocus()
time.sleep(0.3)
key(0xff09)  # Tab, to the table drop-down
combo = next(n for n in walk(application()) if n.getRole() == pyatspi.ROLE_COMBO_BOX and has(n, pyatspi.STATE_SHOWING))
for _ in range(16):
    if combo.name == 'Mesa 3':
        break
    key(0xff54)  # Down
if combo.name != 'Mesa 3':
    sys.exit('the drop-down shows %r' % combo.name)

grid = find([pyatspi.ROLE_LIST], 'Platos')
print('dish grid: %d children, first %r' % (grid.childCount, grid.getChildAtIndex(0).name))
ajiaco = find(BUTTON, 'Ajiaco', prefix=True)
limonada = find(BUTTON, 'Limonada', prefix=True)
press(ajiaco)
press(ajiaco)
press(limonada)
print('%r: %r; %r: %r' % (ajiaco.name, ajiaco.description, limonada.name, limonada.description))
press(find(BUTTON, 'Enviar Pedido'))
time.sleep(2)

unnamed = [n.getRoleName() for n in walk(application())
           if has(n, pyatspi.STATE_FOCUSABLE) and has(n, pyatspi.STATE_SHOWING) and not (n.name or '').strip()]
token = post(ACCOUNT + '/initses.php', {'username': 'mesero', 'password': 'mesero123'}).get('session_token')
stored = post(BUSINESS + '/pedidos_mesa', {'mesa': 'Mesa 3'}, token)
print('stored for Mesa 3:', stored)
expected = [('Ajiaco santafereño', 2, 'Ana'), ('Limonada de coco', 1, 'Ana')]
got = [(o.get('plato'), o.get('cantidad'), o.get('titulares')) for o in stored]
if got != expected:
    sys.exit('the server holds %r' % got)
if unnamed:
    sys.exit('focusable controls without a name: %r' % unnamed)
print('ok')
