# -*- coding: utf-8 -*-
# Copyright: (c) 2026, The QUAV Download Tool developers
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)
"""The modules' answers when quav itself misbehaves: it dies part of the way,
it is not there, or a refused job leaves an earlier report in place; and
what they make of quav's word on retrying. The playbook tests cover
everything the real quav does."""

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import json
import sys

import pytest

from ansible.module_utils import basic
from ansible.module_utils.common.text.converters import to_bytes
from ansible_collections.quav.printers.plugins.module_utils import quav_cli
from ansible_collections.quav.printers.plugins.modules import job, send

PLAN = {'event': 'plan', 'job': 'quav.printers.send', 'files': [], 'steps': [],
        'printers': [{'name': 'printer', 'port': 'COM3', 'label': 'COM3', 'device': '/dev/ttyS2'}]}


def fake_quav(tmp_path, check_lines, run_lines, run_exit, report=None):
    """A quav that answers `job check` and `job run` with the given lines,
    and writes `report` (text) where `job run` is told to."""
    program = tmp_path / 'quav'
    program.write_text('#!%s\nimport sys\nargs = sys.argv[1:]\n'
                       'lines, code = (%r, 0) if "check" in args else (%r, %d)\n'
                       'if %r is not None and "run" in args:\n'
                       '    open(args[args.index("--report") + 1], "w").write(%r)\n'
                       'sys.stdout.write("".join(line + "\\n" for line in lines))\n'
                       'sys.exit(code)\n' % (sys.executable, check_lines, run_lines, run_exit, report, report))
    program.chmod(0o755)
    return str(program)


def run_module(module, capsys, monkeypatch, **args):
    monkeypatch.setattr(basic, '_ANSIBLE_ARGS', to_bytes(json.dumps({'ANSIBLE_MODULE_ARGS': args})))
    with pytest.raises(SystemExit):
        module.main()
    return json.loads(capsys.readouterr().out)


def test_a_send_whose_quav_dies_is_failed_and_counted_as_touching_the_printer(tmp_path, capsys, monkeypatch):
    quav = fake_quav(tmp_path, [json.dumps(PLAN), '{"result": "ok", "exit_code": 0}'],
                     ['{"event": "progress", "file_bytes": 4096, "wire_bytes": 4150}'], 139)
    record = tmp_path / 'sends.json'
    result = run_module(send, capsys, monkeypatch, action='init', port='COM3', quav=quav, record=str(record))
    assert result['failed'] and result['changed']
    assert (result['outcome'], result['reason']) == ('failed', 'quav-unusable')
    assert 'exited with 139' in result['msg']
    assert not record.exists()


def test_a_refused_job_does_not_report_an_earlier_run(tmp_path, capsys, monkeypatch):
    report = tmp_path / 'report.json'
    report.write_text(json.dumps({'job': 'line', 'printers': [
        {'name': 'a', 'outcome': 'ok', 'steps': [{'outcome': 'ok', 'wire_bytes': 70188}]}]}))
    refused = {'result': 'failed', 'exit_code': 2, 'reason': 'checksum-mismatch', 'retry': False,
               'message': 'Job refused (1 problem); nothing was sent', 'detail': 'fw.bin: the SHA-256 is not the pinned one'}
    quav = fake_quav(tmp_path, [], [json.dumps(refused)], 2)
    result = run_module(job, capsys, monkeypatch, path=str(tmp_path / 'job.toml'), report=str(report), quav=quav)
    assert result['failed'] and not result['changed']
    assert result['reason'] == 'checksum-mismatch' and result['retry'] is False
    assert 'printers' not in result and result['wire_bytes'] == 0
    assert result['msg'] == 'Job refused (1 problem); nothing was sent (checksum-mismatch): fw.bin: the SHA-256 is not the pinned one'


@pytest.mark.parametrize('args, reason, text', [
    (dict(action='init', quav='/nonexistent/quav'), 'quav-unusable', '/nonexistent/quav: not an executable program'),
    (dict(action='init', src='/srv/fw.bin', quav='/bin/true'), 'usage', 'src: not used by action init'),
    (dict(action='firmware', src='/nonexistent/fw.bin', quav='/bin/true'), 'file-unreadable',
     "Can't read /nonexistent/fw.bin: No such file or directory"),
    (dict(action='firmware', src='/dev/null', quav='/bin/true'), 'file-unreadable', 'is not a plain file'),
    (dict(action='firmware', src='/dev/null', sha256='12ab', quav='/bin/true'), 'usage', 'is not a SHA-256'),
])
def test_what_quav_is_never_asked_is_refused_with_a_reason(capsys, monkeypatch, args, reason, text):
    result = run_module(send, capsys, monkeypatch, **args)
    assert result['failed'] and not result['changed']
    assert (result['outcome'], result['reason']) == ('refused', reason)
    assert result['retry'] is False
    assert text in result['msg'] + result['detail']


# The failed step's retry is the send's, and the job's result's the job's.
@pytest.mark.parametrize('reason, retry', [('connection-refused', True), ('permission-denied', False)])
def test_a_failed_send_or_job_may_be_retried_as_quav_says(tmp_path, capsys, monkeypatch, reason, retry):
    step = {'index': 0, 'kind': 'init', 'outcome': 'failed', 'reason': reason, 'retry': retry,
            'message': 'Open port failed', 'detail': 'tcp:10.0.0.9:9100: refused', 'file_bytes': 0, 'wire_bytes': 0}
    report = {'job': 'quav.printers.send', 'files': [], 'summary': {},
              'printers': [{'name': 'printer', 'outcome': 'failed', 'steps': [step]}]}
    failed = {'result': 'failed', 'exit_code': 1, 'reason': reason, 'retry': retry, 'summary': {},
              'message': '1 of 1 printers did not complete every step', 'detail': 'printer: ' + reason}
    quav = fake_quav(tmp_path, [], [json.dumps(failed)], 1, report=json.dumps(report))
    sent = run_module(send, capsys, monkeypatch, action='init', port='tcp:10.0.0.9', quav=quav)
    assert sent['failed'] and (sent['outcome'], sent['reason'], sent['retry']) == ('failed', reason, retry)
    ran = run_module(job, capsys, monkeypatch, path=str(tmp_path / 'job.toml'), quav=quav)
    assert ran['failed'] and (ran['reason'], ran['retry']) == (reason, retry)
    assert ran['printers'][0]['steps'][0]['retry'] is retry


def step_event(outcome, file_bytes, wire_bytes, reason=''):
    return json.dumps({'event': 'step', 'printer': 'printer', 'step': {'index': 0, 'kind': 'firmware'},
                       'outcome': outcome, 'reason': reason, 'retry': False,
                       'file_bytes': file_bytes, 'wire_bytes': wire_bytes})


UNWRITABLE = json.dumps({'result': 'failed', 'exit_code': 1, 'reason': 'report-unwritable', 'retry': False,
                         'message': "Can't write the report", 'detail': 'report.json: No space left on device',
                         'job': 'x', 'summary': {'printers': {'ok': 1, 'failed': 0, 'cancelled': 0, 'not_started': 0}}})


# quav could not write its report after the printer took the whole file:
# what went out is read from the step events, and the send is recorded.
def test_a_send_whose_report_cannot_be_written_counts_and_records_what_went_out(tmp_path, capsys, monkeypatch):
    quav = fake_quav(tmp_path, [json.dumps(PLAN), '{"result": "ok", "exit_code": 0}'],
                     [step_event('ok', 5000, 5188), UNWRITABLE], 1)
    record = tmp_path / 'sends.json'
    args = dict(action='init', port='COM3', quav=quav, record=str(record))
    result = run_module(send, capsys, monkeypatch, **args)
    assert not result.get('failed') and result['changed']
    assert (result['outcome'], result['file_bytes'], result['wire_bytes']) == ('ok', 5000, 5188)
    assert 'report-unwritable' in ' '.join(result['warnings'])
    again = run_module(send, capsys, monkeypatch, **args)
    assert (again['outcome'], again['changed']) == ('skipped', False)


def test_a_job_whose_report_cannot_be_written_is_changed_with_its_counts(tmp_path, capsys, monkeypatch):
    quav = fake_quav(tmp_path, [], [step_event('ok', 5000, 5188), UNWRITABLE], 1)
    result = run_module(job, capsys, monkeypatch, path=str(tmp_path / 'job.toml'), quav=quav,
                        report='/nonexistent/report.json')
    assert result['failed'] and result['changed'] and result['wire_bytes'] == 5188
    assert result['reason'] == 'report-unwritable' and result['failed_printers'] == []
    assert result['summary']['printers']['ok'] == 1
    assert result['printers'][0]['steps'][0]['outcome'] == 'ok'
    assert 'No space left on device' in result['msg']


def test_an_ok_result_without_report_or_steps_says_what_happened(tmp_path, capsys, monkeypatch):
    quav = fake_quav(tmp_path, [], ['{"result": "ok", "exit_code": 0, "summary": {}}'], 0)
    result = run_module(send, capsys, monkeypatch, action='init', port='COM3', quav=quav)
    assert result['failed'] and result['changed'] and result['reason'] == 'quav-unusable'
    assert 'left no report and no step event' in result['msg'] and not result['msg'].startswith(' ()')


# The record is keyed by what quav resolved the label to.
def test_a_label_pointed_at_another_printer_is_sent_again(tmp_path, capsys, monkeypatch):
    record = tmp_path / 'sends.json'
    ok = [step_event('ok', 0, 12), '{"result": "ok", "exit_code": 0, "summary": {}}']
    sent = []
    for device in ('tcp tcp:10.0.0.9:9100', 'tcp tcp:10.0.0.9:9100', 'tcp tcp:10.0.0.10:9100'):
        plan = dict(PLAN, printers=[{'name': 'printer', 'port': 'label-a', 'label': 'label-a', 'device': device}])
        quav = fake_quav(tmp_path, [json.dumps(plan), '{"result": "ok", "exit_code": 0}'], ok, 0)
        result = run_module(send, capsys, monkeypatch, action='init', port='label-a', quav=quav, record=str(record))
        sent.append((result['outcome'], result['target']))
    assert sent == [('ok', 'tcp tcp:10.0.0.9:9100'), ('skipped', 'tcp tcp:10.0.0.9:9100'),
                    ('ok', 'tcp tcp:10.0.0.10:9100')]


def test_a_planted_record_link_is_refused_before_sending(tmp_path, capsys, monkeypatch):
    target = tmp_path / 'target'
    target.write_text('untouched')
    (tmp_path / 'sends.json.lock').symlink_to(target)
    quav = fake_quav(tmp_path, [json.dumps(PLAN), '{"result": "ok", "exit_code": 0}'],
                     [step_event('ok', 0, 12), '{"result": "ok", "exit_code": 0, "summary": {}}'], 0)
    result = run_module(send, capsys, monkeypatch, action='init', port='COM3', quav=quav,
                        record=str(tmp_path / 'sends.json'))
    assert result['failed'] and not result['changed'] and result['reason'] == 'record-unusable'
    assert 'a link, not followed' in result['msg'] and target.read_text() == 'untouched'


def hanging_quav(tmp_path, on_term):
    """A quav that hangs in `job run` until SIGTERM, then prints `on_term`
    (None: it ignores SIGTERM)."""
    program = tmp_path / 'quav'
    program.write_text(
        '#!%s\nimport signal, sys, time\n'
        'if "check" in sys.argv:\n'
        '    print(%r); print(\'{"result": "ok", "exit_code": 0}\'); sys.exit(0)\n'
        'lines = %r\n'
        'def term(*_):\n'
        '    sys.stdout.write("".join(line + "\\n" for line in lines)); sys.exit(1)\n'
        'signal.signal(signal.SIGTERM, term if lines is not None else signal.SIG_IGN)\n'
        'while True:\n    time.sleep(0.05)\n' % (sys.executable, json.dumps(PLAN), on_term))
    program.chmod(0o755)
    return str(program)


CANCELLED = json.dumps({'result': 'failed', 'exit_code': 1, 'reason': 'cancelled', 'retry': False,
                        'message': '1 of 1 printers did not complete every step', 'detail': 'printer: cancelled',
                        'job': 'x', 'summary': {}})


def test_quav_timeout_stops_quav_and_reports_it_cancelled_with_its_counts(tmp_path, capsys, monkeypatch):
    quav = hanging_quav(tmp_path, [step_event('cancelled', 3000, 3100, 'cancelled'), CANCELLED])
    result = run_module(send, capsys, monkeypatch, action='init', port='COM3', quav=quav, quav_timeout=0.5,
                        record=str(tmp_path / 'sends.json'))
    assert result['failed'] and result['changed']
    assert (result['outcome'], result['reason'], result['wire_bytes']) == ('cancelled', 'cancelled', 3100)
    assert not (tmp_path / 'sends.json').exists()


def test_a_quav_deaf_to_sigterm_is_killed_and_told(tmp_path, capsys, monkeypatch):
    monkeypatch.setattr(quav_cli, 'TERM_GRACE_SECONDS', 0.2)
    result = run_module(job, capsys, monkeypatch, path=str(tmp_path / 'job.toml'),
                        quav=hanging_quav(tmp_path, None), quav_timeout=0.2)
    assert result['failed'] and result['changed'] and result['reason'] == 'quav-timeout'
