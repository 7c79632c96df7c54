# -*- coding: utf-8 -*-
# Copyright: (c) 2026, The QUAV Download Tool developers
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type


class ModuleDocFragment(object):

    # The quav program and its settings, for every module.
    DOCUMENTATION = r'''
options:
  quav:
    description:
      - Path of the C(quav) program on the managed host.
      - When not given, the first C(quav) on the managed host's C(PATH).
    type: path
  config:
    description:
      - Settings file for C(quav) instead of its default
        (C(~/.config/quav-download-tool/settings.toml) of the user the task runs as).
      - Where C([ports]) and C([network]) names such as C(LPT1) or C(Shipping desk) are defined.
    type: path
  quav_timeout:
    description:
      - Stop C(quav) with SIGTERM once the task has run it this many seconds in all. A send then ends within
        a second, and the task fails with C(outcome=cancelled) (reason C(cancelled)) and the bytes handed to
        the printer so far, C(changed) when any were. A C(quav) that has not ended 10 seconds after SIGTERM
        is killed (reason C(quav-timeout); what reached the printer is then unknown, and the task changed).
      - "Not Ansible's task keyword C(timeout:): that one ends the task as failed and C(changed=false) without
        stopping C(quav), which goes on sending on the managed host, and tells nothing of what was sent. Use
        this option to bound a send."
      - When not given, C(quav) runs until it ends by itself (its own time limits, such as C(stall_timeout), still apply).
    type: float
notes:
  - Managed hosts are Linux hosts with C(quav) installed (the C(quav-download-tool) package).
    Ansible's Python modules do not run on Windows hosts.
  - The module runs C(quav) with C(--json) and reports what C(quav) reports; it never opens a
    printer itself.
requirements:
  - quav (the QUAV Download Tool's command line) on the managed host
'''

    # quav's time limits, for the modules that send.
    TIMEOUTS = r'''
options:
  stall_timeout:
    description:
      - Give up once the printer has taken no data for this many seconds (C(quav --stall-timeout); default 60).
      - The send then fails with reason C(stalled).
    type: float
  cts_timeout:
    description:
      - Give up once a serial printer has held clear-to-send off this many seconds
        (C(quav --cts-timeout); default 30). The send then fails with reason C(cts-timeout).
    type: float
  net_timeout:
    description:
      - Network printers, how long to wait for the connection, and for the printer to take the
        last data and close its side, in seconds (C(quav --net-timeout); default 10).
    type: float
'''
