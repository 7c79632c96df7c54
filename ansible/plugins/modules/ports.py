#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: (c) 2026, The QUAV Download Tool developers
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r'''
---
module: ports
short_description: Gather the managed host's printer connections and USB printers as facts
version_added: 1.5.0
description:
  - Runs C(quav ports --json) on the managed host and sets C(ansible_facts.quav_connections) to what it lists,
    so that a play can choose printers by what is attached.
  - Each item keeps the fields C(quav) gives it and its C(kind). C(connection) is a name C(--port) takes, with
    its C(node), C(state) and C(detail); C(usb_printer) a USB printer found; C(serial_port) a serial port with
    real hardware behind it, with its C(state) and C(detail); C(network_printer) a C([network]) name from the
    settings; C(usb_vendor) the USB vendor id in use.
  - "C(state) is spelled as C(quav) prints it: C(ok), C(missing), C(busy), C(permission denied), C(not a port),
    C(not ready) or C(failed) (any other fault); C(detail) says why when it is not C(ok)."
  - The task fails with the reason code and message of C(quav) when C(quav) fails.
  - Sends nothing. With O(probe) (the default) every connection is opened briefly, as C(quav ports) does, and
    every network printer connected to and let go, all at once within one C(net_timeout); with O(probe=false)
    C(quav ports --names) lists only the names C(--port) takes, each an item of C(kind) C(name), opening
    nothing (opening a serial port raises its control lines, which a printer may take for a send).
author:
  - The QUAV Download Tool developers (@quavproject)
extends_documentation_fragment:
  - quav.printers.quav
  - ansible.builtin.action_common_attributes
  - ansible.builtin.action_common_attributes.facts
attributes:
  check_mode:
    support: full
  diff_mode:
    support: none
  facts:
    support: full
  platform:
    platforms: posix
options:
  probe:
    description:
      - Find whether each connection can be used now, opening it briefly and connecting to each network
        printer; false lists the names alone, with no C(state), opening nothing.
    type: bool
    default: true
  net_timeout:
    description:
      - How long each network printer is given to take the connection, in seconds (C(quav --net-timeout);
        default 10). Every printer is probed at once, so the listing takes about this long when one does not
        answer.
    type: float
seealso:
  - module: quav.printers.send
'''

EXAMPLES = r'''
- name: Find the printers attached to each host
  quav.printers.ports:

- name: Initialize every connection that can be used now
  quav.printers.send:
    action: init
    port: "{{ item.name }}"
  loop: "{{ ansible_facts.quav_connections | selectattr('kind', 'equalto', 'connection')
            | selectattr('state', 'equalto', 'ok') | list }}"
'''

RETURN = r'''
ansible_facts:
  description: The facts this module sets.
  returned: always
  type: complex
  contains:
    quav_connections:
      description: Every item C(quav ports --json) lists, in its order, each with its C(kind).
      returned: always
      type: list
      elements: dict
      sample:
        - {"kind": "connection", "name": "COM1", "node": "/dev/ttyS0", "state": "ok", "detail": ""}
        - {"kind": "connection", "name": "USB", "node": "", "state": "missing",
           "detail": "no USB printer of vendor 1A2B, product 0001 is present"}
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.quav.printers.plugins.module_utils.quav_cli import (
    COMMON_ARGUMENT_SPEC, QuavFailure, run_quav)


def main():
    argument_spec = dict(probe=dict(type='bool', default=True), net_timeout=dict(type='float'))
    argument_spec.update(COMMON_ARGUMENT_SPEC)
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    probe = module.params['probe']
    try:
        listed = run_quav(module, ['ports'] if probe else ['ports', '--names'])
        if not listed.ok:
            raise listed.failure()
    except QuavFailure as failure:
        module.fail_json(msg=failure.text(), reason=failure.reason, retry=failure.retry, message=failure.message,
                         detail=failure.detail)
    if probe:
        items = [item for item in listed.objects if 'kind' in item and 'result' not in item]
    else:
        items = [dict(kind='name', name=item['name']) for item in listed.objects
                 if 'name' in item and 'result' not in item]
    module.exit_json(changed=False, ansible_facts=dict(quav_connections=items))


if __name__ == '__main__':
    main()
