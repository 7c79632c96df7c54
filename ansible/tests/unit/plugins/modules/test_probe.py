# -*- coding: utf-8 -*-
# Copyright: (c) 2026, The QUAV Download Tool developers
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)
"""probe: what the job and ports modules ask quav, and what they make of
its answer. The playbook tests run the real quav against loopback printers."""

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import json
import sys

import pytest

from ansible.module_utils import basic
from ansible.module_utils.common.text.converters import to_bytes
from ansible_collections.quav.printers.plugins.modules import job, ports

PLAN = {'event': 'plan', 'job': 'line', 'files': [], 'steps': [], 'printers': []}


def probe_line(printer, reason=''):
    return json.dumps({'kind': 'probe', 'printer': printer, 'port': 'tcp:10.0.3.%d' % len(printer),
                       'answers': not reason, 'reason': reason, 'detail': reason and printer + ': ' + reason})


def fake_quav(tmp_path, lines, code):
    """A quav that prints `lines`, exits with `code` and keeps its arguments."""
    program = tmp_path / 'quav'
    program.write_text('#!%s\nimport sys\nopen(%r, "w").write(" ".join(sys.argv[1:]))\n'
                       'sys.stdout.write("".join(line + "\\n" for line in %r))\nsys.exit(%d)\n'
                       % (sys.executable, str(tmp_path / 'args'), lines, code))
    program.chmod(0o755)
    return str(program)


def run_module(module, capsys, monkeypatch, check_mode=False, **args):
    if check_mode:
        args['_ansible_check_mode'] = True
    monkeypatch.setattr(basic, '_ANSIBLE_ARGS', to_bytes(json.dumps({'ANSIBLE_MODULE_ARGS': args})))
    with pytest.raises(SystemExit):
        module.main()
    return json.loads(capsys.readouterr().out)


@pytest.mark.parametrize('check_mode', [False, True])
def test_a_probe_names_each_printer_that_does_not_answer_and_sends_nothing(tmp_path, capsys, monkeypatch,
                                                                           check_mode):
    failed = {'result': 'failed', 'exit_code': 1, 'reason': 'connection-refused', 'retry': True,
              'message': '2 of 3 printers do not answer', 'detail': 'b: connection-refused\ncc: network-timeout',
              'answering': 1, 'printers': 3}
    quav = fake_quav(tmp_path, [json.dumps(PLAN), probe_line('a'), probe_line('b', 'connection-refused'),
                                probe_line('cc', 'network-timeout'), json.dumps(failed)], 1)
    result = run_module(job, capsys, monkeypatch, check_mode=check_mode, path='/srv/line.toml', probe=True,
                        net_timeout=2, report='/srv/report.json', quav=quav)
    arguments = (tmp_path / 'args').read_text()
    assert arguments.endswith('job check --probe /srv/line.toml') and '--net-timeout 2' in arguments
    assert result['failed'] and not result['changed'] and result['wire_bytes'] == 0
    assert result['not_answering'] == ['b', 'cc']
    assert result['reason'] == 'connection-refused' and result['retry'] is True
    assert result['msg'] == ('2 of 3 printers do not answer: b (connection-refused), cc (network-timeout) '
                             '(connection-refused)')
    assert [p['printer'] for p in result['probes']] == ['a', 'b', 'cc']
    assert 'kind' not in result['probes'][0] and result['probes'][1]['answers'] is False
    assert result['plan'] == PLAN


def test_a_probe_every_printer_answers_is_ok_and_unchanged(tmp_path, capsys, monkeypatch):
    ok = {'result': 'ok', 'exit_code': 0, 'answering': 1, 'printers': 1}
    quav = fake_quav(tmp_path, [json.dumps(PLAN), probe_line('a'), json.dumps(ok)], 0)
    result = run_module(job, capsys, monkeypatch, path='/srv/line.toml', probe=True, quav=quav)
    assert not result.get('failed') and not result['changed']
    assert result['not_answering'] == [] and result['probes'][0]['printer'] == 'a'


def test_a_job_that_fails_its_check_is_failed_with_no_printer_named(tmp_path, capsys, monkeypatch):
    refused = {'result': 'failed', 'exit_code': 2, 'reason': 'job-invalid', 'retry': False,
               'message': 'Job refused (1 problem); nothing was sent', 'detail': 'printer a: no port'}
    quav = fake_quav(tmp_path, [json.dumps(refused)], 2)
    result = run_module(job, capsys, monkeypatch, path='/srv/line.toml', probe=True, quav=quav)
    assert result['failed'] and result['reason'] == 'job-invalid'
    assert result['probes'] == [] and result['not_answering'] == []
    assert result['msg'] == 'Job refused (1 problem); nothing was sent (job-invalid): printer a: no port'


@pytest.mark.parametrize('args, asked, items', [
    (dict(), 'ports', [{'kind': 'connection', 'name': 'COM1', 'state': 'ok'}]),
    (dict(net_timeout=1.5), '--net-timeout 1.5 ports', [{'kind': 'connection', 'name': 'COM1', 'state': 'ok'}]),
    (dict(probe=False), 'ports --names', [{'kind': 'name', 'name': 'COM1'}, {'kind': 'name', 'name': 'Lager'}]),
])
def test_ports_probes_unless_told_not_to(tmp_path, capsys, monkeypatch, args, asked, items):
    listing = ([json.dumps({'name': 'COM1'}), json.dumps({'name': 'Lager'})] if args.get('probe') is False
               else [json.dumps({'kind': 'connection', 'name': 'COM1', 'state': 'ok'})])
    quav = fake_quav(tmp_path, listing + ['{"result": "ok", "exit_code": 0}'], 0)
    result = run_module(ports, capsys, monkeypatch, quav=quav, **args)
    assert (tmp_path / 'args').read_text().endswith(asked)
    assert result['ansible_facts']['quav_connections'] == items
