#!/usr/bin/python3
"""Opens one file in a LibreOffice of its own, without a window, and says how
long the office took to load it and lay it out: the seconds from asking for
the file until the office has counted its printed pages (which needs every
page laid out, in a word processor and a spreadsheet alike), and the
processor seconds the office spent meanwhile. Prints "seconds cpu pages".

    office_open.py FILE

The office is started and connected to before the clock starts, in a
profile of its own that is removed afterwards. Needs python3-uno."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue

TICKS = os.sysconf('SC_CLK_TCK')


def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p


def descendants(root):
    children = {}
    for entry in os.listdir('/proc'):
        if entry.isdigit():
            try:
                with open('/proc/%s/stat' % entry) as f:
                    parent = int(f.read().rsplit(')', 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo += children.get(pid, [])
    return found


def processor_seconds(pids):
    total = 0
    for pid in pids:
        try:
            with open('/proc/%d/stat' % pid) as f:
                fields = f.read().rsplit(')', 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except (OSError, ValueError, IndexError):
            pass
    return total / TICKS


def main(path):
    profile = tempfile.mkdtemp(prefix='kvorix-office-')
    pipe = 'kvorix-open-%d' % os.getpid()
    office = subprocess.Popen(['soffice', '-env:UserInstallation=' + uno.systemPathToFileUrl(profile), '--headless',
                               '--invisible', '--norestore', '--nologo', '--accept=pipe,name=%s;urp;' % pipe],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext('com.sun.star.bridge.UnoUrlResolver', local)
        context = None
        for _ in range(1200):
            try:
                context = resolver.resolve('uno:pipe,name=%s;urp;StarOffice.ComponentContext' % pipe)
                break
            except Exception:
                if office.poll() is not None:
                    break
                time.sleep(0.1)
        if context is None:
            sys.exit('the office did not start')
        services = context.ServiceManager
        desktop = services.createInstanceWithContext('com.sun.star.frame.Desktop', context)
        device = services.createInstanceWithContext('com.sun.star.awt.Toolkit', context).createScreenCompatibleDevice(
            100, 100)
        pids = descendants(office.pid)
        cpu = processor_seconds(pids)
        start = time.monotonic()
        document = desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(path)), '_blank', 0,
                                                (prop('Hidden', True),))
        pages = document.getRendererCount(document, (prop('RenderDevice', device),))
        seconds = time.monotonic() - start
        cpu = processor_seconds(pids) - cpu
        print('%.3f %.3f %d' % (seconds, cpu, pages))
        document.close(True)
        try:
            desktop.terminate()
        except Exception:
            pass  # the office ends as it answers
        office.wait(timeout=120)
    finally:
        if office.poll() is None:
            office.kill()
            office.wait()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == '__main__':
    main(sys.argv[1])
