#!/usr/bin/python3
"""Reads the main list of a running Zofrin through AT-SPI, as a screen
reader does: finds the list named "Addresses", reads its items by name,
presses Down (with xdotool) and hears the focus move to the next item, then
deletes that item through the context menu and hears the list's count line,
its description, change.

Usage: screen_reader_e2e.py FIRST_SHOWN THIRD_SHOWN SECOND_SHOWN
Exits non-zero with a message on the first thing that is not as expected.
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def main_list(deadline):
    """The list named Addresses in the Zofrin application, once it shows."""
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None:
                continue
            found = pyatspi.findDescendant(
                app, lambda a: a.getRoleName() == "list" and a.name == "Addresses")
            if found is not None:
                return found
        time.sleep(0.2)
    return None


def focused_items(listed):
    return [listed.getChildAtIndex(i).name for i in range(listed.childCount)
            if listed.getChildAtIndex(i).getState().contains(pyatspi.STATE_FOCUSED)]


def main():
    first, third, second = sys.argv[1:4]
    listed = main_list(time.time() + 20)
    if listed is None:
        fail("no list named Addresses in the AT-SPI tree")
    print("list: %d items, description %r" % (listed.childCount, listed.description))
    if listed.getChildAtIndex(0).name != first:
        fail("item 1 reads %r, not %r" % (listed.getChildAtIndex(0).name, first))
    name = listed.getChildAtIndex(2).name
    print("third item: %r" % name)
    if name != third:
        fail("item 3 reads %r, not %r" % (name, third))
    if listed.getChildAtIndex(2).getRoleName() != "list item":
        fail("item 3 is a %s" % listed.getChildAtIndex(2).getRoleName())
    if not listed.description.startswith("Number of addresses: "):
        fail("the list's description is %r" % listed.description)

    # The caret stands on the first item; Down moves it to the second, and
    # a screen reader hears the focus go there.
    heard = []

    def on_focus(event):
        if event.detail1 == 1:
            heard.append(event.source.name)

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")

    def press():
        subprocess.run(["xdotool", "key", "Down"], check=True)
        return False

    def stop():
        pyatspi.Registry.stop()
        return False

    GLib.timeout_add(500, press)
    GLib.timeout_add(3000, stop)
    pyatspi.Registry.start()
    print("focus heard on: %r" % heard)
    if not heard or heard[-1] != second:
        fail("after Down the focus was heard on %r, not on %r" % (heard, second))
    now = focused_items(listed)
    if now != [second]:
        fail("after Down the focused items are %r, not [%r]" % (now, second))
    selected = [listed.getChildAtIndex(i).name for i in range(listed.childCount)
                if listed.getChildAtIndex(i).getState().contains(pyatspi.STATE_SELECTED)]
    if selected != [second]:
        fail("after Down the selected items are %r, not [%r]" % (selected, second))

    # Delete (the context menu's third item) removes the selected item; the
    # list's description, its count line, changes, and is heard changing.
    described = []

    def on_description(event):
        if event.source.getRoleName() == "list":
            described.append(event.source.description)

    pyatspi.Registry.registerEventListener(on_description,
                                           "object:property-change:accessible-description")

    def delete():
        subprocess.run(["xdotool", "key", "--delay", "150", "shift+F10", "Down", "Down", "Down",
                        "Return"], check=True)
        return False

    GLib.timeout_add(300, delete)
    GLib.timeout_add(3000, stop)
    pyatspi.Registry.start()
    print("description heard: %r" % described)
    if "Number of addresses: 3" not in described:
        fail("the changed count was not heard: %r" % described)
    if listed.childCount != 3 or listed.getChildAtIndex(1).name != third:
        fail("after Delete the list reads %r" %
             [listed.getChildAtIndex(i).name for i in range(listed.childCount)])
    print("PASS")


main()
