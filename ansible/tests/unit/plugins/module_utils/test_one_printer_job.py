# -*- coding: utf-8 -*-
# Copyright: (c) 2026, The QUAV Download Tool developers
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import tomllib

import pytest

from ansible_collections.quav.printers.plugins.module_utils.one_printer_job import (
    JobTextError, job_text, normalized_sha256)

SHA = 'ab' * 32


# Whatever a port, path or font name holds reaches quav as it was given: the
# job text is valid TOML and reads back to the same values.
@pytest.mark.parametrize('text', [
    'tcp:127.0.0.1:9100',
    'C:\\odd\\"quoted"\\path',
    'tab\there, newline\nthere, bell\x07, escape\x1b, delete\x7f',
    'Schrift Ü (TrueType) 😀',
    '\'single\' and """triple"""',
])
def test_values_read_back_unchanged(text):
    job = tomllib.loads(job_text('firmware', text, src=text, sha256=SHA))
    assert job['printer'][0]['port'] == text
    assert job['file'][0]['path'] == text
    font = tomllib.loads(job_text('font', 'USB', font=text, letter='E'))
    assert font['step'] == [{'font': text, 'letter': 'E'}]


@pytest.mark.parametrize('action, step', [
    ('firmware', {'firmware': 'src'}),
    ('dl_firmware', {'dl_firmware': 'src'}),
    ('binary', {'binary': 'src'}),
    ('init', {'init': True}),
    ('change_mode', {'change_mode': True}),
])
def test_each_action_is_one_step_to_one_printer(action, step):
    job = tomllib.loads(job_text(action, 'COM3', src='/srv/fw.bin', sha256=SHA))
    assert job['version'] == 1
    assert job['step'] == [step]
    assert [p['port'] for p in job['printer']] == ['COM3']
    if action in ('init', 'change_mode'):
        assert 'file' not in job
    else:
        assert job['file'] == [{'id': 'src', 'path': '/srv/fw.bin', 'sha256': SHA}]


def test_a_font_is_pinned_only_when_a_hash_is_given():
    assert 'sha256' not in tomllib.loads(job_text('font', 'USB', font='F', letter='A'))['step'][0]
    assert tomllib.loads(job_text('font', 'USB', font='F', sha256=SHA))['step'][0]['sha256'] == SHA


def test_text_that_is_not_utf8_is_refused():
    # A path with undecodable bytes, as Python hands it over.
    with pytest.raises(JobTextError, match='src is not valid UTF-8'):
        job_text('binary', 'USB', src=b'/srv/\xff.bin'.decode('utf-8', 'surrogateescape'), sha256=SHA)


@pytest.mark.parametrize('given, expected', [
    (SHA.upper(), SHA),
    (' %s\n' % SHA, SHA),
    (SHA[:-1], None),
    (SHA[:-1] + 'g', None),
    ('', None),
])
def test_sha256_is_64_hexadecimal_digits(given, expected):
    assert normalized_sha256(given) == expected
