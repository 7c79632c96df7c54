#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: (c) 2026, The QUAV Download Tool developers
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r'''
---
module: job
short_description: Run a quav job file, its steps sent to many printers at once
version_added: 1.5.0
description:
  - Runs a job file on the managed host with C(quav job run --json --report), which checks every file, font
    and printer first and sends nothing unless the whole check passes, then sends each printer its steps,
    several printers at once.
  - Returns the summary and every printer's result, step by step. Fails when any printer did not complete
    every step, naming those printers and their reasons, with C(retry) when trying again later may help;
    C(resume) then sends only what is missing.
  - Changed whenever any step handed bytes to a printer, also when the job then failed.
  - The printers and counts come from the job report or, when it cannot be read (C(quav) could not write it,
    reason C(report-unwritable), or was stopped), from the result's C(summary) and the step events C(quav)
    printed; a printer that never began a step is then not in C(printers).
  - With O(probe), nothing is sent, in check mode or not; C(quav job check --probe) checks the job and then
    reaches every printer at once (a network printer connected to and let go, a device opened without waiting
    for clear-to-send, a C(file:) printer asked whether it could be written, neither made nor emptied), all
    within one C(net_timeout). The task fails when any printer does not answer, naming each with its reason.
  - The job file format is described in the C(quav) documentation (C(quav job)).
author:
  - The QUAV Download Tool developers (@quavproject)
extends_documentation_fragment:
  - quav.printers.quav
  - quav.printers.quav.timeouts
  - ansible.builtin.action_common_attributes
attributes:
  check_mode:
    support: full
    details: Runs C(quav job check), which reads and hashes every file, finds every font and resolves every
      printer, and returns the plan; nothing is sent. With O(probe) it also reaches every printer.
  diff_mode:
    support: none
  platform:
    platforms: posix
options:
  path:
    description:
      - The job file (TOML) on the managed host.
    type: path
    required: true
  only:
    description:
      - Run only these printers, by their names in the job (C(quav job run --only)).
    type: list
    elements: str
  parallel:
    description:
      - Printers at once, in place of the job's C(run.parallel) (C(quav job run --parallel)).
    type: int
  resume:
    description:
      - An earlier run's report (C(report)) to go on from. Printers that completed every step are left out,
        every other one starts at its first step not reported C(ok) (C(quav job run --resume)).
    type: path
  report:
    description:
      - Keep the job's report (JSON) at this path on the managed host. Without it the report is read and removed.
      - The same path as C(resume) goes on from the last run and writes the new report in its place.
    type: path
  junit:
    description:
      - Write one JUnit test case per printer and step to this path on the managed host.
    type: path
  into:
    description:
      - A rehearsal (C(quav job run --into)) into this folder on the managed host. Each printer's steps are written, in order, into one file
        C(DIR/NAME.bin) per printer instead of being sent; no printer is reached. C(quav-printer-sim FILE)
        judges such a file as it would the stream over a connection.
      - Changed when any file was written to. The report of a rehearsal cannot be given to O(resume).
      - Not used in check mode, which only checks the job.
    type: path
    version_added: 1.6.0
  probe:
    description:
      - Check the job and reach every printer once, sending nothing (C(quav job check --probe)), in place of
        running it, also outside check mode. Never changed.
      - O(only), O(parallel), O(resume), O(report), O(junit) and O(into) belong to a run and are not used.
    type: bool
    default: false
seealso:
  - module: quav.printers.send
'''

EXAMPLES = r'''
- name: Roll the line's firmware and fonts out, keeping the report
  quav.printers.job:
    path: /srv/jobs/line3.toml
    report: /var/lib/quav/line3-report.json
    stall_timeout: 60

- name: Before the rollout, make sure every printer of the line answers
  quav.printers.job:
    path: /srv/jobs/line3.toml
    probe: true
    net_timeout: 3

- name: Go on from the last run, for two printers only
  quav.printers.job:
    path: /srv/jobs/line3.toml
    resume: /var/lib/quav/line3-report.json
    report: /var/lib/quav/line3-report.json
    only: [line3-a, line3-b]
    parallel: 2

- name: Rehearse the rollout into files, one per printer, sending nothing
  quav.printers.job:
    path: /srv/jobs/line3.toml
    into: /var/tmp/line3-rehearsal
'''

RETURN = r'''
job:
  description: The job's name.
  returned: when the job ran
  type: str
  sample: "Line 3: firmware 2.4 and fonts"
summary:
  description: How many printers ended C(ok), C(failed), C(cancelled) and C(not_started), and the steps C(skipped).
  returned: when the job ran
  type: dict
  sample: {"printers": {"ok": 2, "failed": 1, "cancelled": 0, "not_started": 0}, "steps": {"skipped": 1}}
printers:
  description:
    - Every printer's result as the report has it, with its C(name), C(port), C(outcome), C(steps_done),
      C(duration) and C(steps); each step has its C(index), C(kind), C(outcome), C(reason), C(retry),
      C(message), C(detail), C(file_bytes), C(wire_bytes) and C(duration).
  returned: when the job ran
  type: list
  elements: dict
failed_printers:
  description: The names of the printers that did not complete every step.
  returned: always
  type: list
  elements: str
  sample: [line3-b]
wire_bytes:
  description: Every byte the job handed to its printers, commands included.
  returned: always
  type: int
  sample: 140376
reason:
  description: The reason code C(quav) gives for the job's failure (its first failed printer's); empty on success.
  returned: always
  type: str
  sample: stalled
retry:
  description:
    - Whether trying again later may help the job's failure, as C(quav) says for C(reason); false on success
      and for this collection's own reasons. Each step's own C(retry) is in C(printers).
  returned: always
  type: bool
  sample: true
message:
  description: The message C(quav) gives for the job's failure; empty on success.
  returned: always
  type: str
detail:
  description: The detail C(quav) gives for the job's failure, one line per printer that did not complete.
  returned: always
  type: str
  sample: "line3-b: stalled"
plan:
  description: What would be sent, as C(quav job check --json) describes it (files, steps, printers).
  returned: in check mode, and with O(probe)
  type: dict
probes:
  description:
    - Every printer's probe as C(quav) gives it, with its C(printer) name, C(port), C(answers), C(reason)
      (empty when it answers) and C(detail).
  returned: with O(probe), when the job passed its check
  type: list
  elements: dict
  sample: [{"printer": "line3-b", "port": "tcp:10.0.3.12", "answers": false, "reason": "connection-refused",
            "detail": "tcp:10.0.3.12:9100: the connection was refused"}]
not_answering:
  description: The names of the printers that did not answer the probe.
  returned: with O(probe)
  type: list
  elements: str
  sample: [line3-b]
'''

import os
import shutil
import tempfile

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.quav.printers.plugins.module_utils.quav_cli import (
    COMMON_ARGUMENT_SPEC, TIMEOUT_ARGUMENT_SPEC, QuavFailure, read_report, run_quav, step_wire_bytes)


def printer_failure(printer):
    """'name (reason)' for a printer that did not complete."""
    for step in printer.get('steps', []):
        if step.get('outcome') in ('failed', 'cancelled'):
            return '%s (%s at step %d: %s)' % (printer.get('name'), step.get('reason'),
                                              int(step.get('index', 0)) + 1, step.get('kind'))
    return '%s (%s)' % (printer.get('name'), printer.get('outcome'))


def probe_job(module, result):
    """quav job check --probe: the plan, then every printer's answer."""
    probed = run_quav(module, ['job', 'check', '--probe', module.params['path']])
    plans = probed.events('plan')
    probes = [dict((k, v) for k, v in item.items() if k != 'kind')
              for item in probed.objects if item.get('kind') == 'probe']
    result.update(plan=plans[0] if plans else {}, probes=probes,
                  not_answering=[p.get('printer') for p in probes if not p.get('answers')])
    if probed.ok:
        return result, None
    failure = probed.failure()
    if result['not_answering']:
        failure = QuavFailure(failure.reason, '%s: %s' % (failure.message, ', '.join(
            '%s (%s)' % (p.get('printer'), p.get('reason')) for p in probes if not p.get('answers'))),
            failure.detail, failure.retry)
    return result, failure


def run_job(module, folder):
    params = module.params
    result = dict(changed=False, failed_printers=[], wire_bytes=0, reason='', retry=False, message='', detail='')
    if params['probe']:
        result['not_answering'] = []
        return probe_job(module, result)
    if module.check_mode:
        checked = run_quav(module, ['job', 'check', params['path']])
        if not checked.ok:
            return result, checked.failure()
        plans = checked.events('plan')
        result.update(changed=True, plan=plans[0] if plans else {})
        return result, None

    report_path = params['report'] or os.path.join(folder, 'report.json')
    arguments = ['job', 'run', params['path'], '--report', report_path]
    if params['only']:
        arguments += ['--only', ','.join(params['only'])]
    if params['parallel'] is not None:
        arguments += ['--parallel', str(params['parallel'])]
    if params['resume']:
        arguments += ['--resume', params['resume']]
    if params['junit']:
        arguments += ['--junit', params['junit']]
    if params['into']:
        arguments += ['--into', params['into']]
    ran = run_quav(module, arguments)
    # Only a job that ran writes its report: a refused one may leave an
    # earlier run's report at that path.
    ran_job = ran.result is not None and 'summary' in ran.result
    report = read_report(report_path) if ran_job else None
    if report is None and (ran_job or ran.events('step')):
        # The report cannot be read (quav could not write it, or was
        # stopped): what quav's result and step events say went out.
        report = dict(job=(ran.result or {}).get('job', ''), summary=(ran.result or {}).get('summary', {}),
                      printers=ran.printers_from_steps())
    if report is not None:
        printers = report.get('printers', [])
        result.update(job=report.get('job', ''), summary=report.get('summary', {}), printers=printers,
                      failed_printers=[p.get('name') for p in printers if p.get('outcome') != 'ok'],
                      wire_bytes=step_wire_bytes(report))
        result['changed'] = result['wire_bytes'] > 0
    if ran.result is None:
        # quav ended without a word: what reached the printers is unknown.
        result['changed'] = True
    if ran.ok:
        return result, None
    failure = ran.failure()
    if report is not None and result['failed_printers']:
        failure = QuavFailure(failure.reason, '%s: %s' % (
            failure.message, ', '.join(printer_failure(p) for p in report['printers'] if p.get('outcome') != 'ok')),
            failure.detail, failure.retry)
    return result, failure


def main():
    argument_spec = dict(
        path=dict(type='path', required=True),
        only=dict(type='list', elements='str'),
        parallel=dict(type='int'),
        resume=dict(type='path'),
        report=dict(type='path'),
        junit=dict(type='path'),
        into=dict(type='path'),
        probe=dict(type='bool', default=False),
    )
    argument_spec.update(COMMON_ARGUMENT_SPEC)
    argument_spec.update(TIMEOUT_ARGUMENT_SPEC)
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)

    folder = tempfile.mkdtemp(prefix='quav-job-')
    try:
        result, failure = run_job(module, folder)
    except QuavFailure as caught:
        result, failure = dict(changed=False, failed_printers=[], wire_bytes=0), caught
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if failure:
        result.update(reason=failure.reason, retry=failure.retry, message=failure.message, detail=failure.detail)
        # A job whose printers failed names them in the message; any other
        # failure has its problems in the detail.
        named = result['failed_printers'] or result.get('not_answering')
        text = '%s (%s)' % (failure.message, failure.reason) if named else failure.text()
        module.fail_json(msg=text, **result)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
