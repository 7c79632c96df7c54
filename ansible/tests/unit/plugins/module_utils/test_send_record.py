# -*- coding: utf-8 -*-
# Copyright: (c) 2026, The QUAV Download Tool developers
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import json

import pytest

from ansible_collections.quav.printers.plugins.module_utils.send_record import (
    RecordError, action_key, read_record, record_send, recorded_sha256)


def test_no_file_is_an_empty_record(tmp_path):
    assert read_record(str(tmp_path / 'sends.json')) == {}


@pytest.mark.parametrize('text', [
    '{"COM3": ',
    '["COM3"]',
    '{"COM3": "firmware"}',
    '{"COM3": {"firmware": 7}}',
])
def test_a_file_that_is_no_record_is_refused_with_its_name(tmp_path, text):
    path = tmp_path / 'sends.json'
    path.write_text(text)
    with pytest.raises(RecordError, match=str(path)):
        read_record(str(path))


def test_a_send_is_added_beside_what_others_recorded(tmp_path):
    path = str(tmp_path / 'sends.json')
    record_send(path, 'COM3', 'firmware', 'a' * 64)
    # Another task on the host recorded its printer meanwhile.
    record = read_record(path)
    record['tcp:10.0.3.21'] = {'font:E': 'b' * 64}
    with open(path, 'w') as stream:
        json.dump(record, stream)
    record_send(path, 'COM3', 'font:E', 'c' * 64)
    record_send(path, 'COM3', 'firmware', 'd' * 64)
    assert read_record(path) == {'COM3': {'firmware': 'd' * 64, 'font:E': 'c' * 64},
                                 'tcp:10.0.3.21': {'font:E': 'b' * 64}}
    assert recorded_sha256(read_record(path), 'COM3', 'init') is None
    assert [p.name for p in tmp_path.iterdir() if p.name.startswith('.record-')] == []


def test_fonts_are_keyed_by_their_letter():
    assert action_key('font', 'e') == 'font:E'
    assert action_key('font', None) == 'font:A'
    assert action_key('firmware', 'E') == 'firmware'


def test_an_unwritable_record_is_told_with_its_name(tmp_path):
    # A folder that is a file: refused whoever runs the tests, root included.
    (tmp_path / 'plain').write_text('')
    with pytest.raises(RecordError, match='plain/sends.json'):
        record_send(str(tmp_path / 'plain' / 'sends.json'), 'COM3', 'init', 'a' * 64)
