# -*- coding: utf-8 -*-
# Copyright: (c) 2026, The QUAV Download Tool developers
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import pytest

from ansible_collections.quav.printers.plugins.module_utils.quav_cli import (
    QuavRun, format_seconds, global_options, json_lines)


def test_only_json_objects_are_read_and_the_last_is_the_result():
    text = ('quav: a warning on the wrong stream\n'
            '{"event": "progress", "percent": 50}\n'
            '[1, 2]\n{"broken": \n\n'
            '{"result": "failed", "exit_code": 1, "reason": "stalled", "retry": true, "message": "Send timed out", '
            '"detail": "tcp:127.0.0.1:9100 took no data"}\n')
    run = QuavRun(['quav'], 1, json_lines(text), '')
    assert [item.get('event') for item in run.objects] == ['progress', None]
    assert not run.ok
    failure = run.failure()
    assert (failure.reason, failure.message, failure.retry) == ('stalled', 'Send timed out', True)
    assert failure.text() == 'Send timed out (stalled): tcp:127.0.0.1:9100 took no data'


# Only quav's own true says that a retry may help: a result without it, or
# with anything else there, is not retried.
@pytest.mark.parametrize('retry, expected', [('true', True), ('false', False), ('"true"', False), (None, False)])
def test_a_failure_may_be_retried_only_when_quav_says_so(retry, expected):
    fields = '"result": "failed", "exit_code": 1, "reason": "connection-refused"'
    if retry is not None:
        fields += ', "retry": ' + retry
    assert QuavRun(['quav'], 1, json_lines('{%s}\n' % fields), '').failure().retry is expected


@pytest.mark.parametrize('rc, out', [
    (139, '{"event": "progress", "percent": 10}\n'),
    (0, ''),
    # A result that says ok from a program that failed is no success.
    (1, '{"result": "ok", "exit_code": 0}\n'),
])
def test_a_run_without_a_true_result_is_a_failure(rc, out):
    run = QuavRun(['/opt/quav'], rc, json_lines(out), 'Segmentation fault\n')
    assert not run.ok
    if run.result is None:
        failure = run.failure()
        assert failure.reason == 'quav-unusable' and not failure.retry
        assert '/opt/quav exited with %d' % rc in failure.detail
        assert 'Segmentation fault' in failure.detail


@pytest.mark.parametrize('seconds, text', [(2.0, '2'), (0.5, '0.5'), (60.25, '60.25'), (0.001, '0.001')])
def test_seconds_are_written_as_quav_reads_them(seconds, text):
    assert format_seconds(seconds) == text


def test_options_come_before_the_subcommand_only_when_given():
    assert global_options({'config': None, 'stall_timeout': None}) == ['--json']
    assert global_options({'config': '/etc/q.toml', 'stall_timeout': 1.5, 'cts_timeout': None, 'net_timeout': 3.0}) == [
        '--json', '--config', '/etc/q.toml', '--stall-timeout', '1.5', '--net-timeout', '3']
