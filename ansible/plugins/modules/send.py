#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: (c) 2026, The QUAV Download Tool developers
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r'''
---
module: send
short_description: Send one firmware, file, font or set-up command to one label printer
version_added: 1.5.0
description:
  - Sends one action to one KORVA or QUAV label printer attached to the managed host (USB, parallel,
    serial or network), through the host's C(quav).
  - The send runs as a one-printer C(quav) job written to a temporary folder on the managed host
    (removed afterwards), so that the SHA-256 check and the send read one verified file. Nothing is
    sent when the file is not the one its SHA-256 names.
  - The task fails with the reason code and message of C(quav) when C(quav) fails. It is changed whenever
    any byte was handed to the printer, also when it then failed, since the printer was touched.
  - The counts and C(changed) come from the job report C(quav) writes or, when it cannot be read (C(quav)
    could not write it, or was stopped), from the step events C(quav) printed. A send that went out whole
    succeeds, and is recorded, also when C(quav) failed after it (its failure is then a warning).
  - "C(retry) says whether trying again later may help, as C(quav) says it for each reason code: a printer
    that is busy (C(port-busy)), off or restarting (C(connection-refused), C(network-timeout), C(port-missing)),
    or that stalled or dropped the connection part of the way. Retry the task with
    C(until: not result.retry), see the examples. Reasons without it need a person."
  - Nothing is skipped unless C(record) is given. With it, a send already recorded as complete for the
    same connection and action with the same SHA-256 is skipped.
author:
  - The QUAV Download Tool developers (@quavproject)
extends_documentation_fragment:
  - quav.printers.quav
  - quav.printers.quav.timeouts
  - ansible.builtin.action_common_attributes
attributes:
  check_mode:
    support: full
    details: Resolves the port, reads the file and checks its hash (C(quav job check)) and reports what
      would be sent; nothing is sent and the record is not written.
  diff_mode:
    support: none
  platform:
    platforms: posix
options:
  action:
    description:
      - What to send. C(firmware), C(dl_firmware) (at most 128 KiB) and C(binary) send the file C(src);
        C(font) sends the installed TrueType font C(font) under C(letter); C(init) and C(change_mode) send
        the printer's set-up commands.
    type: str
    required: true
    choices: [firmware, dl_firmware, binary, font, init, change_mode]
  port:
    description:
      - The printer's connection, anything C(quav --port) takes. C(USB), C(LPT1), C(COM1) to C(COM8), a serial
        port C(quav ports) lists, a device path, C(tcp:HOST[:PORT]), a C([network]) name from the settings,
        or C(file:PATH) (the stream written to PATH).
    type: str
    default: USB
  src:
    description:
      - The file to send, on the managed host. Required for C(firmware), C(dl_firmware) and C(binary).
    type: path
  sha256:
    description:
      - The SHA-256 the file must have, as C(sha256sum) prints it. C(quav) checks it before anything is sent;
        a mismatch fails with reason C(checksum-mismatch) and nothing sent.
      - When not given for a file, the module computes it from C(src) on the managed host just before the
        send, which then only guards against the file changing while it is sent.
      - For C(font), pins the font's file (optional; not computed when not given).
    type: str
  font:
    description:
      - The installed TrueType font to send, as C(quav fonts) names it, for example "DejaVu Sans (TrueType)". Required for C(font).
    type: str
  letter:
    description:
      - The font letter, C(A) to C(Z), for C(font).
    type: str
    default: A
  record:
    description:
      - A JSON file on the managed host that maps the resolved connection label and the action to the
        SHA-256 of the last complete send (for a font, of its file; fonts are keyed by their letter, as
        C(font:E); C(init) and C(change_mode) by the SHA-256 of no bytes).
      - With it, a send already recorded for this connection and action with the same SHA-256 is skipped
        (C(changed=false), C(outcome=skipped)). Only complete sends are recorded.
      - The connection is keyed by its label and the target it resolves to, both as C(quav job check --json)
        names them (the printer's C(label) and C(device)), so that a C([network]) name pointed at another
        printer is sent to again. Records keyed by the label alone (written before) match nothing, and are sent again once.
      - Two tasks on one host may share a record. A task sending the same connection and action as another
        waits for it and then reads the record, so the send is not made twice; the record is read and
        replaced under a lock file beside it (its name with C(.lock) added).
      - The record and its lock file are never opened through a link, and in a folder that others may write
        to and that keeps others' files (sticky, as C(/tmp)), only when they belong to the user the task runs
        as or to the folder's owner; otherwise the task fails with C(record-unusable) and sends nothing.
    type: path
  force:
    description:
      - Send even when C(record) says this send is complete; the record is then updated.
    type: bool
    default: false
notes:
  - "Reason codes are those of C(quav) (listed in the C(quav) manual page: C(stalled), C(port-busy),
    C(checksum-mismatch) and more), and this collection's own: C(quav-unusable) (C(quav) could not be run or answered nothing),
    C(quav-timeout) (C(quav) ignored the SIGTERM of C(quav_timeout) and was
    killed) and C(record-unusable) (the C(record) file or its lock cannot be used)."
seealso:
  - module: quav.printers.job
  - module: quav.printers.ports
'''

EXAMPLES = r'''
- name: Send a firmware image, pinned by its SHA-256
  quav.printers.send:
    action: firmware
    port: tcp:10.0.3.21
    src: /srv/firmware/fw-2.4.bin
    sha256: 9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08
    stall_timeout: 30

- name: Send a font under letter E, once per printer
  quav.printers.send:
    action: font
    port: COM3
    font: DejaVu Sans (TrueType)
    letter: E
    record: /var/lib/quav/sends.json

# Another program has the printer open, or it is restarting: try again a little later.
- name: Initialize the printer, waiting while it is busy or away
  quav.printers.send:
    action: init
    port: tcp:10.0.3.21
  register: result
  until: not result.retry
  retries: 5
  delay: 10
'''

RETURN = r'''
outcome:
  description:
    - C(ok) when the whole send was handed to the printer; C(failed) or C(cancelled) when it stopped
      part of the way; C(refused) when nothing was sent because the check before the send failed (the
      file, its SHA-256, the port, the font); C(skipped) when C(record) says it is done; C(checked) in
      check mode, where nothing is sent.
  returned: always
  type: str
  sample: ok
file_bytes:
  description: Bytes of the file handed to the system (in check mode, the bytes that would be sent).
  returned: always
  type: int
  sample: 70000
wire_bytes:
  description: Every byte handed to the system, commands included; the most that can have reached the printer.
  returned: always
  type: int
  sample: 70188
reason:
  description: The reason code C(quav) gives for a failure; empty on success.
  returned: always
  type: str
  sample: stalled
retry:
  description:
    - Whether trying the same send again later may help, as C(quav) says for its reason code (C(port-busy),
      C(connection-refused), C(stalled), ...); false on success and for this collection's own reasons.
  returned: always
  type: bool
  sample: true
message:
  description: The message C(quav) gives for a failure; empty on success.
  returned: always
  type: str
  sample: Send timed out
detail:
  description: The detail C(quav) gives for a failure (the device, the system's reason, the bytes sent); empty on success.
  returned: always
  type: str
  sample: "tcp:10.0.3.21 took no data for 30 s (--stall-timeout)."
connection:
  description: The printer's connection label as C(quav) resolved it, with C(target) the key of C(record).
  returned: when the port was resolved before sending (check mode, or with C(record))
  type: str
  sample: tcp:10.0.3.21
target:
  description: What C(quav) resolved the connection to (its C(device)), with C(connection) the key of C(record).
  returned: when the port was resolved before sending (check mode, or with C(record))
  type: str
  sample: tcp tcp:10.0.3.21:9100
sha256:
  description: The SHA-256 of what is sent (the file, or the font's file).
  returned: when a file or font is sent and its hash is known
  type: str
  sample: 9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08
sha256_computed:
  description: Whether the module computed C(sha256) itself because it was not given.
  returned: always
  type: bool
  sample: false
plan:
  description: What would be sent, as C(quav job check --json) describes it (files, steps, printers).
  returned: in check mode
  type: dict
'''

import os
import shutil
import stat
import tempfile

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.quav.printers.plugins.module_utils.quav_cli import (
    COMMON_ARGUMENT_SPEC, QUAV_UNUSABLE, TIMEOUT_ARGUMENT_SPEC, QuavFailure, read_report, run_quav)
from ansible_collections.quav.printers.plugins.module_utils.one_printer_job import (
    ACTIONS, FILE_ACTIONS, JobTextError, file_sha256, job_text, normalized_sha256)
from ansible_collections.quav.printers.plugins.module_utils.send_record import (
    NO_FILE_SHA256, RecordError, RecordLock, action_key, connection_key, read_record)

RECORD_UNUSABLE = 'record-unusable'


class Send(object):
    """One send: its job file, its check, its run and its result."""

    def __init__(self, module, folder):
        self.module = module
        self.params = module.params
        self.folder = folder
        self.result = dict(changed=False, outcome='', file_bytes=0, wire_bytes=0,
                           reason='', retry=False, message='', detail='', sha256_computed=False)

    def fail(self, failure):
        self.result.update(reason=failure.reason, retry=failure.retry, message=failure.message,
                           detail=failure.detail)
        if not self.result['outcome']:
            self.result['outcome'] = 'refused'
        self.module.fail_json(msg=failure.text(), **self.result)

    def pinned_sha256(self):
        given = self.params['sha256']
        if given is not None:
            sha256 = normalized_sha256(given)
            if sha256 is None:
                raise QuavFailure('usage', 'Usage error',
                                  'sha256: %r is not a SHA-256 in 64 hexadecimal digits, as sha256sum prints it' % given)
            return sha256
        if self.params['action'] not in FILE_ACTIONS:
            return None
        src = self.params['src']
        try:
            if not stat.S_ISREG(os.stat(src).st_mode):
                raise QuavFailure('file-unreadable', "Can't read %s: is not a plain file" % src)
            sha256 = file_sha256(src)
        except (IOError, OSError) as error:
            raise QuavFailure('file-unreadable', "Can't read %s: %s" % (src, error.strerror or error))
        self.result['sha256_computed'] = True
        return sha256

    def write_job(self, sha256):
        params = self.params
        src = os.path.abspath(params['src']) if params['src'] else None
        try:
            text = job_text(params['action'], params['port'], src=src, sha256=sha256,
                            font=params['font'], letter=params['letter'])
        except JobTextError as error:
            raise QuavFailure('usage', 'Usage error', str(error))
        path = os.path.join(self.folder, 'send.toml')
        with open(path, 'w') as job:
            job.write(text)
        return path

    def check(self, job):
        """quav's plan for the job, or a failure; nothing is sent."""
        checked = run_quav(self.module, ['job', 'check', job])
        if not checked.ok:
            self.result['outcome'] = 'refused'
            raise checked.failure()
        plans = checked.events('plan')
        if not plans or not plans[0].get('printers'):
            raise QuavFailure('quav-unusable', 'quav gave no plan',
                              '%s job check printed no plan' % checked.command[0])
        plan = plans[0]
        printer = plan['printers'][0]
        self.result['connection'] = printer.get('label') or printer.get('port', self.params['port'])
        self.result['target'] = printer.get('device', '')
        files = plan.get('files') or []
        if files:
            self.result['sha256'] = files[0].get('sha256', '')
            self.result['file_bytes'] = int(files[0].get('size', 0))
        return plan

    def run(self, job):
        report_path = os.path.join(self.folder, 'report.json')
        ran = run_quav(self.module, ['job', 'run', job, '--report', report_path])
        ran_job = ran.result is not None and 'summary' in ran.result
        report = read_report(report_path) if ran_job else None
        if report and report.get('printers'):
            steps = report['printers'][0].get('steps', [])
        else:
            # No report to read (quav could not write it, or was stopped):
            # what quav's step events say went out.
            reported = ran.printers_from_steps()
            steps = reported[0]['steps'] if reported else []
        if not steps:
            if ran.result is None:
                # quav ended without a word: what reached the printer is unknown.
                self.result.update(outcome='cancelled' if ran.timed_out else 'failed', changed=True)
            elif ran_job and ran.timed_out:
                # Stopped by quav_timeout before the step began.
                self.result['outcome'] = 'cancelled'
            elif ran_job:
                # The job ran, yet neither a report nor a step tells of the send.
                self.result.update(outcome='failed', changed=True)
                failure = ran.failure()
                raise QuavFailure(QUAV_UNUSABLE, 'quav told nothing of the send',
                                  '%s job run ended %s but left no report and no step event; what reached '
                                  'the printer is unknown%s' % (
                                      ran.command[0], ran.result.get('result', ''),
                                      ': ' + failure.text() if failure.reason else ''))
            else:
                # Refused before anything was sent: the file's hash, the port, the font.
                self.result['outcome'] = 'refused'
            raise ran.failure()
        step = steps[0]
        self.result.update(outcome=step.get('outcome', ''), file_bytes=int(step.get('file_bytes', 0)),
                           wire_bytes=int(step.get('wire_bytes', 0)), reason=step.get('reason', ''),
                           message=step.get('message', ''), detail=step.get('detail', ''))
        self.result['changed'] = self.result['wire_bytes'] > 0
        if self.result['outcome'] != 'ok':
            raise QuavFailure(self.result['reason'], self.result['message'], self.result['detail'],
                              step.get('retry', False))
        if not ran.ok:
            # The whole send went out; only what quav keeps after it failed.
            self.module.warn('The send is complete, but quav failed after it: %s' % ran.failure().text())
        if 'sha256' not in self.result and report and report.get('files'):
            self.result['sha256'] = report['files'][0].get('sha256', '')

    def skip_when_recorded(self, recorded, key):
        sent = self.result.get('sha256') or NO_FILE_SHA256
        if recorded.get(self.connection_key, {}).get(key) == sent:
            self.result.update(outcome='skipped', file_bytes=0)
            return True
        return False

    def perform(self):
        params = self.params
        record_path = params['record']
        key = action_key(params['action'], params['letter'])
        sha256 = self.pinned_sha256()
        if sha256:
            self.result['sha256'] = sha256
        job = self.write_job(sha256)

        if not (self.module.check_mode or record_path):
            self.run(job)
            return
        plan = self.check(job)
        connection = self.connection_key = connection_key(self.result['connection'], self.result['target'])
        if self.module.check_mode:
            if record_path and not params['force']:
                try:
                    if self.skip_when_recorded(read_record(record_path), key):
                        return
                except RecordError as error:
                    raise QuavFailure(RECORD_UNUSABLE, "Can't read the record", str(error))
            self.result.update(outcome='checked', changed=True, plan=plan)
            return

        try:
            lock = RecordLock(record_path)
        except RecordError as error:
            raise QuavFailure(RECORD_UNUSABLE, "Can't open the record's lock", str(error))
        with lock:
            # Another task sending this connection and action is waited
            # for, and its record read after it.
            lock.hold(connection, key)
            if not params['force']:
                try:
                    if self.skip_when_recorded(lock.read(), key):
                        return
                except RecordError as error:
                    raise QuavFailure(RECORD_UNUSABLE, "Can't read the record", str(error))
            self.run(job)
            try:
                lock.add(connection, key, self.result.get('sha256') or NO_FILE_SHA256)
            except RecordError as error:
                raise QuavFailure(RECORD_UNUSABLE, "Sent, but can't write the record", str(error))


def main():
    argument_spec = dict(
        action=dict(type='str', required=True, choices=list(ACTIONS)),
        port=dict(type='str', default='USB'),
        src=dict(type='path'),
        sha256=dict(type='str'),
        font=dict(type='str'),
        letter=dict(type='str', default='A'),
        record=dict(type='path'),
        force=dict(type='bool', default=False),
    )
    argument_spec.update(COMMON_ARGUMENT_SPEC)
    argument_spec.update(TIMEOUT_ARGUMENT_SPEC)
    module = AnsibleModule(
        argument_spec=argument_spec,
        required_if=[('action', name, ['src']) for name in FILE_ACTIONS] + [('action', 'font', ['font'])],
        supports_check_mode=True,
    )
    action = module.params['action']
    misplaced = [name for name, allowed in (('src', FILE_ACTIONS), ('font', ('font',)),
                                            ('sha256', FILE_ACTIONS + ('font',)))
                 if module.params[name] is not None and action not in allowed]
    if misplaced:
        module.fail_json(msg='%s: not used by action %s' % (', '.join(misplaced), action), reason='usage',
                         retry=False, outcome='refused', changed=False, file_bytes=0, wire_bytes=0,
                         message='Usage error', detail='')

    folder = tempfile.mkdtemp(prefix='quav-send-')
    send = Send(module, folder)
    failure = None
    try:
        send.perform()
    except QuavFailure as caught:
        failure = caught
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if failure:
        send.fail(failure)
    module.exit_json(**send.result)


if __name__ == '__main__':
    main()
