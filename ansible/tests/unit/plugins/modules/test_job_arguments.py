# -*- coding: utf-8 -*-
# Copyright: (c) 2026, The QUAV Download Tool developers
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)
"""What the job module asks quav for each set of options: the run's options
reach `quav job run` alone, never the check or the probe."""

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import json
import sys

import pytest

from ansible.module_utils import basic
from ansible.module_utils.common.text.converters import to_bytes
from ansible_collections.quav.printers.plugins.modules import job

OK = {'result': 'ok', 'exit_code': 0, 'job': 'line',
      'summary': {'printers': {'ok': 1, 'failed': 0, 'cancelled': 0, 'not_started': 0}}}
STEP = {'event': 'step', 'printer': 'dock-1', 'port': 'tcp:10.0.3.21', 'step': 0, 'kind': 'firmware',
        'outcome': 'ok', 'reason': '', 'file_bytes': 4096, 'wire_bytes': 4150}
PLAN = {'event': 'plan', 'job': 'line', 'files': [], 'steps': [], 'printers': []}


def fake_quav(tmp_path):
    """A quav that keeps its arguments as a JSON list and reports one step."""
    program = tmp_path / 'quav'
    program.write_text('#!%s\nimport json, sys\njson.dump(sys.argv[1:], open(%r, "w"))\n'
                       'lines = [%r] if "check" in sys.argv else [%r, %r]\n'
                       'sys.stdout.write("".join(line + "\\n" for line in lines))\n'
                       % (sys.executable, str(tmp_path / 'args'), json.dumps(PLAN) + '\n' + json.dumps(OK),
                          json.dumps(STEP), json.dumps(OK)))
    program.chmod(0o755)
    return str(program)


def arguments_for(tmp_path, capsys, monkeypatch, check_mode=False, **args):
    args.update(path='/srv/line3.toml', quav=fake_quav(tmp_path))
    if check_mode:
        args['_ansible_check_mode'] = True
    monkeypatch.setattr(basic, '_ANSIBLE_ARGS', to_bytes(json.dumps({'ANSIBLE_MODULE_ARGS': args})))
    with pytest.raises(SystemExit):
        job.main()
    result = json.loads(capsys.readouterr().out)
    return json.loads((tmp_path / 'args').read_text()), result


def option_value(arguments, option):
    return arguments[arguments.index(option) + 1] if option in arguments else None


@pytest.mark.parametrize('args, expected', [
    (dict(into='/var/tmp/rehearsal'), {'--into': '/var/tmp/rehearsal'}),
    (dict(into='/var/tmp/rehearsal', only=['dock-1', 'dock-2'], parallel=2, junit='/srv/j.xml'),
     {'--into': '/var/tmp/rehearsal', '--only': 'dock-1,dock-2', '--parallel': '2', '--junit': '/srv/j.xml'}),
    (dict(report='/srv/r.json'), {'--into': None, '--report': '/srv/r.json'}),
])
def test_a_run_passes_each_option_once_with_its_value(tmp_path, capsys, monkeypatch, args, expected):
    arguments, result = arguments_for(tmp_path, capsys, monkeypatch, **args)
    assert arguments[arguments.index('job'):arguments.index('job') + 3] == ['job', 'run', '/srv/line3.toml']
    for option, value in expected.items():
        assert option_value(arguments, option) == value
        assert arguments.count(option) == (1 if value is not None else 0)
    assert not result.get('failed') and result['changed'] and result['wire_bytes'] == 4150


@pytest.mark.parametrize('check_mode, probe, command', [
    (True, False, ['job', 'check', '/srv/line3.toml']),
    (False, True, ['job', 'check', '--probe', '/srv/line3.toml']),
])
def test_into_is_not_given_to_a_check_or_a_probe(tmp_path, capsys, monkeypatch, check_mode, probe, command):
    arguments, result = arguments_for(tmp_path, capsys, monkeypatch, check_mode=check_mode, probe=probe,
                                      into='/var/tmp/rehearsal')
    assert arguments[-len(command):] == command and '--into' not in arguments
    assert not result.get('failed')
