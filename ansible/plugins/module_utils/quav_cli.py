# -*- coding: utf-8 -*-
# Copyright: (c) 2026, The QUAV Download Tool developers
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)
"""Running the managed host's quav with --json and reading what it answers.

Every decision about ports, files and sends is quav's: this only builds its
command line, reads its JSON lines and its job report, and turns a failed
result into an exception that carries quav's reason code and texts.
"""

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import json
import os
import signal
import subprocess
import time

# The options every module passes on to quav.
COMMON_ARGUMENT_SPEC = dict(
    quav=dict(type='path'),
    config=dict(type='path'),
    quav_timeout=dict(type='float'),
)

# After SIGTERM quav ends a send within a second and prints its result; one
# that has not ended this many seconds later is killed.
TERM_GRACE_SECONDS = 10

# The time limits of a send, in seconds, as quav's own options take them.
TIMEOUT_ARGUMENT_SPEC = dict(
    stall_timeout=dict(type='float'),
    cts_timeout=dict(type='float'),
    net_timeout=dict(type='float'),
)

_TIMEOUT_OPTIONS = (
    ('stall_timeout', '--stall-timeout'),
    ('cts_timeout', '--cts-timeout'),
    ('net_timeout', '--net-timeout'),
)

# Reason codes of this collection's own, for faults before or after quav ran;
# every other reason is quav's.
QUAV_UNUSABLE = 'quav-unusable'
QUAV_TIMEOUT = 'quav-timeout'


class QuavFailure(Exception):
    """A failure with quav's reason code, message and detail, and whether
    trying again later may help (quav's `retry`; never for this collection's
    own reasons)."""

    def __init__(self, reason, message, detail='', retry=False):
        super(QuavFailure, self).__init__(message)
        self.reason = reason
        self.message = message
        self.detail = detail or ''
        self.retry = retry is True

    def text(self):
        """One line for the task's msg: the message, the reason and the detail's first line."""
        first = self.detail.split('\n', 1)[0]
        return '%s (%s)%s' % (self.message, self.reason, ': ' + first if first else '')


def format_seconds(seconds):
    """Seconds as quav's options take them: 2, 0.5."""
    return ('%f' % seconds).rstrip('0').rstrip('.')


def quav_program(module):
    """The quav to run: the `quav` option, or the first on the host's PATH."""
    given = module.params.get('quav')
    if not given:
        found = module.get_bin_path('quav')
        if not found:
            raise QuavFailure(QUAV_UNUSABLE, 'quav is not installed',
                              'no quav on the PATH of the managed host (%s); install the '
                              'quav-download-tool package or set the quav option' % os.environ.get('PATH', ''))
        return found
    if not os.path.isfile(given) or not os.access(given, os.X_OK):
        raise QuavFailure(QUAV_UNUSABLE, "Can't run quav", '%s: not an executable program' % given)
    return given


def global_options(params):
    """quav's options that come before its subcommand."""
    options = ['--json']
    if params.get('config'):
        options += ['--config', params['config']]
    for key, option in _TIMEOUT_OPTIONS:
        if params.get(key) is not None:
            options += [option, format_seconds(params[key])]
    return options


def json_lines(text):
    """The objects of quav's --json output, one a line; other lines are left out."""
    objects = []
    for line in text.splitlines():
        line = line.strip()
        if not line.startswith('{'):
            continue
        try:
            item = json.loads(line)
        except ValueError:
            continue
        if isinstance(item, dict):
            objects.append(item)
    return objects


class QuavRun(object):
    """One run of quav: its exit code, its JSON objects and its result."""

    def __init__(self, command, rc, objects, stderr, timed_out=False):
        self.command = command
        self.rc = rc
        self.objects = objects
        self.stderr = stderr
        # Stopped by the quav_timeout option.
        self.timed_out = timed_out
        last = objects[-1] if objects else None
        self.result = last if last is not None and 'result' in last else None

    @property
    def ok(self):
        return self.result is not None and self.result.get('result') == 'ok' and self.rc == 0

    def events(self, kind):
        return [item for item in self.objects if item.get('event') == kind]

    def printers_from_steps(self):
        """The printers and their steps as quav's step events tell them, in
        the report's shape (name, outcome, steps): what is known of a run
        whose report cannot be read. A printer that failed or was cancelled
        at a step is so; one whose every reported step is ok is ok."""
        printers = []
        by_name = {}
        for event in self.events('step'):
            name = event.get('printer', '')
            if name not in by_name:
                by_name[name] = dict(name=name, outcome='ok', steps=[])
                printers.append(by_name[name])
            where = event.get('step') or {}
            step = dict(index=int(where.get('index', 0) or 0), kind=where.get('kind', ''))
            for field in ('outcome', 'reason', 'retry', 'message', 'detail'):
                step[field] = event.get(field, False if field == 'retry' else '')
            for field in ('file_bytes', 'wire_bytes'):
                step[field] = int(event.get(field, 0) or 0)
            by_name[name]['steps'].append(step)
            if step['outcome'] in ('failed', 'cancelled') and by_name[name]['outcome'] == 'ok':
                by_name[name]['outcome'] = step['outcome']
        return printers

    def failure(self):
        """The failure quav reported, as a QuavFailure."""
        if self.result is None and self.timed_out:
            return QuavFailure(QUAV_TIMEOUT, 'quav did not end within quav_timeout',
                               '%s was stopped after the quav_timeout option\'s time and gave no result' % (
                                   self.command[0]))
        if self.result is None:
            return QuavFailure(QUAV_UNUSABLE, 'quav gave no result',
                               '%s exited with %d without a JSON result line%s' % (
                                   self.command[0], self.rc,
                                   ': ' + self.stderr.strip() if self.stderr.strip() else ''))
        if self.result.get('result') == 'ok' or not self.result.get('reason'):
            return QuavFailure(QUAV_UNUSABLE, 'quav gave no reason for the failure',
                               '%s exited with %d after a result %r without a reason code' % (
                                   self.command[0], self.rc, self.result.get('result')))
        return QuavFailure(self.result.get('reason', ''), self.result.get('message', ''),
                           self.result.get('detail', ''), self.result.get('retry', False))


def _deadline(module):
    """When the quav_timeout option's time is up, for every quav the task runs."""
    if module.params.get('quav_timeout') is None:
        return None
    if getattr(module, '_quav_deadline', None) is None:
        module._quav_deadline = time.monotonic() + max(module.params['quav_timeout'], 0)
    return module._quav_deadline


def _run_until(command, deadline):
    """Runs `command`; when `deadline` passes, stops it with SIGTERM (and
    kills it when it has not ended TERM_GRACE_SECONDS later). Returns the
    exit code, stdout, stderr and whether it was stopped."""
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, close_fds=True)
    try:
        out, err = process.communicate(timeout=max(deadline - time.monotonic(), 0))
        return process.returncode, out, err, False
    except subprocess.TimeoutExpired:
        pass
    process.send_signal(signal.SIGTERM)
    try:
        out, err = process.communicate(timeout=TERM_GRACE_SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        out, err = process.communicate()
    return process.returncode, out, err, True


def run_quav(module, arguments):
    """Runs quav with --json and the module's global options before `arguments`."""
    command = [quav_program(module)] + global_options(module.params) + list(arguments)
    deadline = _deadline(module)
    if deadline is None:
        rc, out, err = module.run_command(command, check_rc=False)
        return QuavRun(command, rc, json_lines(out), err)
    rc, out, err, stopped = _run_until(command, deadline)
    return QuavRun(command, rc, json_lines(out.decode('utf-8', 'replace')), err.decode('utf-8', 'replace'),
                   timed_out=stopped)


def read_report(path):
    """A job report quav wrote, or None when it wrote none (the job was refused)."""
    try:
        with open(path, 'rb') as report:
            return json.loads(report.read().decode('utf-8', 'replace'))
    except (IOError, OSError, ValueError):
        return None


def step_wire_bytes(report):
    """Every byte any step of a job report handed to a printer."""
    total = 0
    for printer in (report or {}).get('printers', []):
        for step in printer.get('steps', []):
            total += int(step.get('wire_bytes', 0) or 0)
    return total
